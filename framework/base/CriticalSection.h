/*
 * Wraps the Win32 critical section so that its lifetime follows the object, and pairs entering
 * with leaving through a scope. Each successful Enter or TryEnter needs its own Leave on the same
 * thread.
 */
#pragma once
// A critical section (recursive: the owning thread may enter again) and its scoped lock.

#include "platform/win32/Sync.h"

namespace Dovra {

class CriticalSection {
public:
    // Windows does not allow an initialised section to be moved or copied, hence the deleted
    // copies below.
    CriticalSection() { win32::InitializeCriticalSection(&section); }
    ~CriticalSection() { win32::DeleteCriticalSection(&section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { win32::EnterCriticalSection(&section); }
    void Leave() { win32::LeaveCriticalSection(&section); }
    bool TryEnter() { return win32::TryEnterCriticalSection(&section) != 0; }

    win32::CRITICAL_SECTION section;
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection* section) : section(section) { section->Enter(); }
    explicit CriticalSectionLock(CriticalSection& section) : CriticalSectionLock(&section) {}
    ~CriticalSectionLock() { section->Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    // Not owned: the section must outlive the lock, whose destructor leaves it.
    CriticalSection* section;
};

} // namespace Dovra
