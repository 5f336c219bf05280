#include "platform/win32/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        return runtime;
    }
    // Without the session's own folder: a folder of this user's below the temporary folder,
    // which no other user can own or write (another user's file there could block or take our
    // locks and messages).
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    const uid_t uid = ::getuid();
    const std::string folder = base + "/tovina-" + std::to_string(uid);
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
        (info.st_mode & 0077) == 0) {
        return folder;
    }
    return folder + "-unsafe"; // not ours: locks there fail instead of being shared
}

std::string SessionName() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(var);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return {};
}

std::string SafeFileName(const std::u16string& name) {
    return EncodeFileName(host::TextCodec::ToUtf8(name));
}

std::string NamedMutexPath(const std::u16string& name) {
    // Named objects belong to the user's session: the runtime folder is the user's, and the
    // display tells two sessions of one user apart.
    std::string file = SafeFileName(name);
    const std::string session = SessionName();
    if (!session.empty()) {
        file += '@';
        file += SafeFileName(host::TextCodec::FromUtf8(session));
    }
    return RuntimeFolder() + "/" + file + ".lock";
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
