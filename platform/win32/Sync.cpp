#include "platform/win32/Sync.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/TextCodec.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskLock.h"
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
    // One lock in each lock folder; going with the handle, they let go.
    std::vector<std::unique_ptr<DiskLock>> locks;
};

} // namespace

namespace {

// Adds why one place was refused to the reasons given so far.
void Refuse(LockFolders& choice, const std::string& why) {
    choice.reason += (choice.reason.empty() ? "" : "; ") + why;
}

// The machine's temporary folder by its fixed name (the tests' own stands in for it).
std::string MachineTempFolder() {
    const char* test = std::getenv("TOVINA_TEST_LOCK_ROOT");
    return test != nullptr && test[0] == '/' ? test : "/tmp";
}

} // namespace

LockFolders UserLockFolders() {
    LockFolders choice;
    // The machine's folder is named by the user's real id. Where a namespace hides it (its map
    // leaves the user out), the id shown is the overflow user's, shared by every user started so:
    // a folder of that name would let one user keep another from playing, so it is not used.
    uid_t user = 0;
    std::string problem;
    if (RealUserId(user)) {
        const std::string machine = MachineTempFolder() + "/tovina-" + std::to_string(user);
        problem = MakeOwnFolder(machine, OwnFolder::Private);
        if (problem.empty()) {
            choice.folders.push_back(machine);
        } else {
            Refuse(choice, problem);
        }
    } else {
        Refuse(choice, MachineTempFolder() +
                               "/tovina-<uid> is not used: a user namespace that maps no user id "
                               "hides the player's id");
    }
    // The home folder, which only this user writes, has a folder per machine (a home shared
    // between machines keeps their sessions apart), named without the user's id: every start with
    // this home takes it, inside a namespace or outside, whether or not it can learn its id. The
    // home the game uses is checked whole, from the root, as every folder the game keeps files in:
    // a home others may write (or one the user database names when HOME was refused) holds no
    // lock; it is never made here.
    std::string homeProblem;
    const std::string home = HomeFolder(&homeProblem);
    if (home.empty()) {
        Refuse(choice, homeProblem);
        return choice;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        std::strcpy(host, "localhost");
    }
    std::string checkedHome;
    std::string cache;
    problem = MakeOwnFolderPath(home, "", OwnFolder::NotWritableByOthers, false, checkedHome);
    if (problem.empty()) {
        problem = MakeOwnFolderPath(checkedHome, ".cache", OwnFolder::NotWritableByOthers, true,
                                    cache);
    }
    const std::string folder = cache + "/tovina-" + EncodeFileName(host);
    if (problem.empty()) {
        problem = MakeOwnFolder(folder, OwnFolder::Private);
    }
    if (problem.empty()) {
        choice.folders.push_back(folder);
    } else {
        Refuse(choice, problem);
    }
    return choice;
}

std::string RuntimeFolder() {
    const LockFolders places = UserLockFolders();
    return places.folders.empty() ? std::string() : places.folders.front();
}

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

std::string SessionFileName(const std::u16string& name) {
    // Named objects belong to the user's session: the folder is the user's, and the display tells
    // two sessions of one user apart.
    std::string file = SafeFileName(name);
    const std::string session = SessionName();
    if (!session.empty()) {
        file += '@';
        file += SafeFileName(host::TextCodec::FromUtf8(session));
    }
    return file;
}

std::string NamedMutexFile(const std::u16string& name) { return SessionFileName(name) + ".lock"; }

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
    // The lock is taken in every lock folder of the user's, always in their one order. A start
    // that finds a lock held stops there and lets go of the ones it took: had it gone on, two
    // starts at the same moment could each hold one lock the other needs, and both refuse.
    const LockFolders places = UserLockFolders();
    auto mutex = std::make_unique<NamedMutex>();
    std::string skipped;
    for (const std::string& folder : places.folders) {
        const std::string path = folder + "/" + NamedMutexFile(name);
        // The lock file follows the rule of every lock file (DiskLock): this user's alone, one
        // that others may open is replaced. It is only looked at, never waited for.
        auto lock = std::make_unique<DiskLock>();
        const DWORD result = lock->Acquire(path, 0);
        if (result == ERROR_SUCCESS) {
            mutex->locks.push_back(std::move(lock));
            continue;
        }
        if (result == ERROR_LOCK_VIOLATION) {
            // Held elsewhere: the mutex exists. The handle Windows would give holds nothing here.
            mutex = std::make_unique<NamedMutex>();
            SetLastError(ERROR_ALREADY_EXISTS);
            return MakeHandle(mutex.release());
        }
        // A lock this folder cannot give is skipped; the others still keep a second copy out.
        const std::string reason = !lock->Refusal().empty() ? lock->Refusal()
                                   : result == ERROR_NOT_SUPPORTED
                                           ? "the file system offers no locks"
                                           : DiskErrorText(result);
        skipped += (skipped.empty() ? "" : "; ") + std::string("cannot take the lock ") + path +
                   ": " + reason;
    }
    std::string why = places.reason;
    why += (why.empty() || skipped.empty() ? "" : "; ") + skipped;
    if (mutex->locks.empty()) {
        // A lock in a place another user controls, or none, could let a second copy run beside
        // the first: then no handle.
        return RefuseMutex("no folder of this user's own for the lock (" + why + ")");
    }
    if (!why.empty()) {
        // Told, never silent: a place refused (another user's folder or link in /tmp) narrows
        // where later starts can meet this one.
        OutputDebugStringA(
                ("warning: the single-instance lock is not kept everywhere (" + why + ")\n")
                        .c_str());
    }
    SetLastError(ERROR_SUCCESS);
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
