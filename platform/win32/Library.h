#pragma once
// Library loading for the names the program asks for. Nothing is loaded from disk: each known name
// stands for a part of this platform layer that is either present (with the entry points it offers)
// or absent, as the rest of the system expects:
//   present: "version.dll" (GetFileVersionInfoSizeA, GetFileVersionInfoA, VerQueryValueA),
//            "ddraw.dll", "dsound.dll" (the software DirectX of platform/), "user32.dll",
//            "shell32.dll" and "shfolder.dll" (SHGetFolderPathA);
//   absent:  "d3d8.dll", "fmod.dll", "PASSWORD.CPL", and every name nobody registered.
// Other parts of the layer add names or entry points with RegisterLibrary (the JPEG 2000 codec when
// its library is found, for example). Names compare without regard to case, with or without a folder.
// The executable's own exports (GetProcAddress on GetModuleHandleA(nullptr)) are a table the program
// fills with RegisterExport.
//
// Tests can make a present library fail to load through the host: ShouldFail("LoadLibraryA:<name>")
// with the name in lower case.

#include <string>

#include "platform/win32/Types.h"

namespace win32 {

HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
// A loaded module's handle, or the executable's for a null name; null when not loaded.
HMODULE GetModuleHandleA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// Makes the name present (adding the entry point when one is given).
void RegisterLibrary(const std::string& name);
void RegisterLibraryProc(const std::string& name, const std::string& procName, FARPROC proc);
// Makes the name absent again; handles already given out stay valid but find no entry points.
void UnregisterLibrary(const std::string& name);

// The executable's export table.
void RegisterExport(const std::string& procName, FARPROC proc);

// The lower-case file name of a library name ("C:\x\DDRAW.DLL" -> "ddraw.dll").
std::string LibraryKey(const std::string& name);

} // namespace win32
