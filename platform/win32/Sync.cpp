#include "platform/win32/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/TextCodec.h"
#include "platform/win32/FileName.h"
#include "platform/win32/UserFolders.h"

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
    std::vector<int> fds;
    ~NamedMutex() override {
        for (int fd : fds) {
            ::close(fd); // drops the lock if this handle held it
        }
    }
};

} // namespace

namespace {

// Adds why one place was refused to the reasons given so far.
void Refuse(RuntimeFolderChoice& choice, const std::string& why) {
    choice.reason += (choice.reason.empty() ? "" : "; ") + why;
}

} // namespace

RuntimeFolderChoice ChooseRuntimeFolder() {
    RuntimeFolderChoice choice;
    auto refuse = [&](const std::string& why) { Refuse(choice, why); };
    // The session's own folder, when it is the user's and closed to others.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        const std::string problem = CheckOwnFolder(runtime, OwnFolder::Private);
        if (problem.empty()) {
            choice.folder = runtime;
            return choice;
        }
        refuse("XDG_RUNTIME_DIR: " + problem);
    }
    const RuntimeFolderChoice own = UserRuntimeFolder();
    choice.folder = own.folder;
    if (own.folder.empty()) {
        refuse(own.reason);
    }
    return choice;
}

RuntimeFolderChoice UserRuntimeFolder() {
    RuntimeFolderChoice choice;
    auto refuse = [&](const std::string& why) { Refuse(choice, why); };
    // A folder of this user's below the temporary folder.
    const std::string uid = std::to_string(::geteuid());
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string problem = MakeOwnFolder(base + "/tovina-" + uid, OwnFolder::Private);
    if (problem.empty()) {
        choice.folder = base + "/tovina-" + uid;
        return choice;
    }
    refuse(problem);
    // Another user holding that name cannot keep the game from its lock: the home folder, which
    // only this user writes, has a folder per machine (a home shared between machines keeps their
    // sessions apart).
    std::string homeProblem;
    const std::string home = HomeFolder(&homeProblem);
    if (home.empty()) {
        refuse(homeProblem);
        return choice;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        std::strcpy(host, "localhost");
    }
    const std::string cache = home + "/.cache";
    problem = MakeOwnFolder(cache, OwnFolder::NotWritableByOthers);
    const std::string folder = cache + "/tovina-" + EncodeFileName(host) + "-" + uid;
    if (problem.empty()) {
        problem = MakeOwnFolder(folder, OwnFolder::Private);
    }
    if (problem.empty()) {
        choice.folder = folder;
        return choice;
    }
    refuse(problem);
    return choice;
}

std::string RuntimeFolder() { return ChooseRuntimeFolder().folder; }

std::string DisplayKey(const std::string& display) {
    // [host]:display[.screen]: the screen is the same session's, and "unix" or "localhost" name
    // this machine as no host does.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) {
        return display;
    }
    std::string host = display.substr(0, colon);
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (host == "unix" || host == "localhost") {
        host.clear();
    }
    const std::string rest = display.substr(colon + 1);
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
        ++digits;
    }
    if (digits == 0) {
        return display; // not a display number: kept as written
    }
    std::string number = rest.substr(0, digits);
    while (number.size() > 1 && number[0] == '0') {
        number.erase(0, 1);
    }
    return host + ":" + number;
}

namespace {

std::string SessionName() {
    const char* x = std::getenv("DISPLAY");
    if (x != nullptr && x[0] != '\0') {
        return DisplayKey(x);
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && wayland[0] != '\0') {
        return wayland;
    }
    return {};
}

std::string& MutexFailure() {
    static thread_local std::string text;
    return text;
}

HANDLE RefuseMutex(const std::string& why) {
    MutexFailure() = why;
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

} // namespace

std::string NamedMutexFailure() { return MutexFailure(); }

std::string SafeFileName(const std::u16string& name) {
    return EncodeFileName(host::TextCodec::ToUtf8(name));
}

std::string NamedMutexFile(const std::u16string& name) {
    // Named objects belong to the user's session: the runtime folder is the user's, and the
    // display tells two sessions of one user apart.
    std::string file = SafeFileName(name);
    const std::string session = SessionName();
    if (!session.empty()) {
        file += '@';
        file += SafeFileName(host::TextCodec::FromUtf8(session));
    }
    return file + ".lock";
}

std::string NamedMutexPath(const std::u16string& name) {
    const std::string folder = RuntimeFolder();
    return folder.empty() ? folder : folder + "/" + NamedMutexFile(name);
}

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL, LPCWSTR name) {
    MutexFailure().clear();
    if (name == nullptr || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The lock is taken in the session's folder and in the user's own folder of the machine, so a
    // start that lacks the session's folder (another shell, XDG_RUNTIME_DIR unset or wrong) still
    // meets a copy that has it. A lock in a place another user controls, or none, could let a
    // second copy run beside the first: then no handle.
    const RuntimeFolderChoice session = ChooseRuntimeFolder();
    const RuntimeFolderChoice own = UserRuntimeFolder();
    if (session.folder.empty()) {
        return RefuseMutex("no folder of this user's own for the lock (" + session.reason + ")");
    }
    std::vector<std::string> folders = {session.folder};
    if (!own.folder.empty() && own.folder != session.folder) {
        folders.push_back(own.folder);
    }
    auto mutex = std::make_unique<NamedMutex>();
    bool held = false;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + NamedMutexFile(name);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return RefuseMutex("cannot open the lock " + path + ": " + std::strerror(errno));
        }
        mutex->fds.push_back(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                return RefuseMutex("cannot take the lock " + path + ": " + std::strerror(errno));
            }
            held = true; // held elsewhere: the mutex exists
        }
    }
    // The handle stays usable when the mutex exists, as Windows gives one too.
    SetLastError(held ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return MakeHandle(mutex.release());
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
