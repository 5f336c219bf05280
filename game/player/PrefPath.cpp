#include "game/player/PrefPath.h"

#include "framework/base/StringHelpers.h"
#include "platform/win32/DiskFiles.h"
#include "platform/win32/Library.h"
#include "platform/win32/Shell.h"

namespace {

// Makes one folder; one that is there already counts as made.
bool MakeFolder(const std::string& path) {
    if (win32::CreateDirectoryA(path.c_str(), nullptr)) {
        return true;
    }
    return win32::GetLastError() == win32::ERROR_ALREADY_EXISTS;
}

} // namespace

bool GetUserAppDataPath(std::string& path) {
    using FolderPathProc = win32::HRESULT (*)(win32::HWND, int, win32::HANDLE, win32::DWORD, char*);
    win32::HMODULE library = win32::LoadLibraryA("shfolder.dll");
    if (!library) {
        return false;
    }
    auto proc =
            reinterpret_cast<FolderPathProc>(win32::GetProcAddress(library, "SHGetFolderPathA"));
    bool found = false;
    if (proc) {
        char folder[win32::MAX_PATH] = {};
        found = proc(nullptr, win32::CSIDL_APPDATA | win32::CSIDL_FLAG_CREATE, nullptr,
                     win32::SHGFP_TYPE_DEFAULT, folder) >= 0;
        if (found) {
            path = folder;
        }
    }
    win32::FreeLibrary(library);
    return found;
}

bool BuildPrefFilePath(std::string& path, const char* companyFolder, const char* productFolder,
                       const char* fileName) {
    std::string built;
    if (!GetUserAppDataPath(built)) {
        built.clear();
    }
    built += Dovra::FormatText("\\%s\\", companyFolder);
    bool made = MakeFolder(built);
    if (made) {
        built += Dovra::FormatText("%s\\", productFolder);
        made = MakeFolder(built);
    }
    if (!made) {
        path.clear();
        return false;
    }
    path = built + fileName;
    return true;
}
