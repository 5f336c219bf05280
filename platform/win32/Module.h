#pragma once
// The executable's path and version resource.
//
// An executable built here carries its version strings in the ELF section ".tovina.version", as
// "key\0value\0" pairs, written with TOVINA_VERSION_RESOURCE at file scope in any of its sources:
//     TOVINA_PRODUCT_VERSION("1.0.3");
// GetFileVersionInfoA reads that section from any file; VerQueryValueA looks a key up in the block
// (for example "\StringFileInfo\040904B0\ProductVersion"). A file without the section has no
// version resource (size 0).

#include "platform/win32/Types.h"

#define TOVINA_VR_JOIN2(a, b) a##b
#define TOVINA_VR_JOIN(a, b) TOVINA_VR_JOIN2(a, b)
#define TOVINA_VERSION_RESOURCE(key, value)                                                        \
    __attribute__((used, section(".tovina.version"), aligned(1))) static const char                \
    TOVINA_VR_JOIN(tovinaVersionResource, __COUNTER__)[] = key "\0" value
#define TOVINA_PRODUCT_VERSION(value)                                                              \
    TOVINA_VERSION_RESOURCE("\\StringFileInfo\\040904B0\\ProductVersion", value)

namespace win32 {

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;

// The executable's path for a null module or the executable's handle. A buffer too small gets the
// path cut (and terminated) and the result is the buffer size, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD length, LPVOID data);
// buffer receives a pointer into the block, length the value's length in characters with its zero.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

} // namespace win32
