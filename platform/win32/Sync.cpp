#include "platform/win32/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/TextCodec.h"
#include "platform/win32/FileName.h"

namespace win32 {

void InitializeCriticalSection(CRITICAL_SECTION*) {
    // The recursive mutex inside the record is ready from its construction.
}

void DeleteCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return section->mutex.try_lock() ? TRUE : FALSE;
}

namespace {

struct NamedMutex : KernelObject {
    int fd = -1;
    ~NamedMutex() override {
        if (fd >= 0) {
            ::close(fd); // drops the lock if this handle held it
        }
    }
};

} // namespace

std::string RuntimeFolder() {
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(var);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "/tmp";
}

std::string SafeFileName(const std::u16string& name) {
    return EncodeFileName(host::TextCodec::ToUtf8(name));
}

std::string NamedMutexPath(const std::u16string& name) {
    return RuntimeFolder() + "/" + SafeFileName(name) + ".lock";
}

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL, LPCWSTR name) {
    if (name == nullptr || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = NamedMutexPath(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto* mutex = new NamedMutex;
    mutex->fd = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        SetLastError(ERROR_SUCCESS);
        return MakeHandle(mutex);
    }
    if (errno == EWOULDBLOCK) {
        // Held elsewhere: the mutex exists. The handle stays usable, as Windows gives one too.
        SetLastError(ERROR_ALREADY_EXISTS);
        return MakeHandle(mutex);
    }
    delete mutex;
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCSTR name) {
    if (name == nullptr) {
        return CreateMutexW(attributes, initialOwner, nullptr);
    }
    std::u16string wide;
    for (const char* p = name; *p != '\0'; ++p) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return CreateMutexW(attributes, initialOwner, wide.c_str());
}

BOOL ReleaseMutex(HANDLE mutex) {
    if (dynamic_cast<NamedMutex*>(HandleObject(mutex)) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Ownership and existence are one here: the lock stays until the handle is closed.
    return TRUE;
}

} // namespace win32
