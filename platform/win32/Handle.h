#pragma once
// Kernel handles. Every HANDLE this layer gives out points at a KernelObject; CloseHandle deletes it.

#include "platform/win32/Types.h"

namespace win32 {

struct KernelObject {
    virtual ~KernelObject() = default;
};

inline HANDLE MakeHandle(KernelObject* object) { return static_cast<HANDLE>(object); }

// The object behind a handle, or null for a null or invalid handle.
inline KernelObject* HandleObject(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return static_cast<KernelObject*>(handle);
}

// Releases what the handle owns (a mutex lock, a thread's join state); false for a null handle.
BOOL CloseHandle(HANDLE handle);

} // namespace win32
