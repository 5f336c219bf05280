/*
 * Deletes the object behind a handle; the virtual destructor does each kind's own release.
 */
#include "platform/win32/Handle.h"

namespace win32 {

BOOL CloseHandle(HANDLE handle) {
    KernelObject* object = HandleObject(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete object;
    return TRUE;
}

} // namespace win32
