#include "platform/win32/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/host/Host.h"
#include "platform/win32/UserFolders.h"

extern char** environ;

namespace win32 {

namespace {

struct ShellState {
    std::mutex lock;
    std::string opener;
    std::vector<std::string> launched;
};

ShellState& State() {
    static ShellState* state = new ShellState;
    return *state;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code)); }

} // namespace

bool IsLaunchableUrl(const std::string& url) {
    if (url.empty() || url.size() > 2048) {
        return false;
    }
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            return false; // no spaces or control characters: one plain address
        }
    }
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        if (StartsWithNoCase(url, scheme) && url.size() > std::strlen(scheme)) {
            return true;
        }
    }
    return false;
}

void SetUrlOpener(const std::string& program) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().opener = program;
}

std::vector<std::string> LaunchedUrls() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().launched;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int) {
    if (operation != nullptr && std::strcmp(operation, "open") != 0) {
        return Result(SE_ERR_NOASSOC);
    }
    if (file == nullptr || !IsLaunchableUrl(file)) {
        return Result(SE_ERR_ACCESSDENIED);
    }
    std::string url = file;
    std::string opener;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        opener = State().opener;
    }
    if (opener.empty() && host::TheHost().IsHeadless()) {
        std::lock_guard<std::mutex> guard(State().lock);
        State().launched.push_back(url);
        return Result(42);
    }
    std::string program = opener.empty() ? "xdg-open" : opener;
    // The address is one argument of its own; nothing is interpreted by a shell.
    char* argv[] = {program.data(), url.data(), nullptr};
    pid_t pid = 0;
    int error = opener.empty()
                        ? ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ)
                        : ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        return Result(SE_ERR_FNF);
    }
    // Reap the opener when it ends so that no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().launched.push_back(url);
    }
    return Result(42);
}

namespace {

// The data folder as a base the user names and the folders below it: $XDG_DATA_HOME itself, or the
// home folder with ".local/share". False (with reason) without a home folder.
bool DataHomeParts(std::string& base, std::string& below, std::string* reason) {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        base = data;
        while (base.size() > 1 && base.back() == '/') {
            base.pop_back();
        }
        below.clear();
        return true;
    }
    // Never a shared folder: without a home folder there is no data folder.
    base = HomeFolder(reason);
    below = ".local/share";
    return !base.empty();
}

} // namespace

bool DataHomeFollowsHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return data == nullptr || data[0] != '/';
}

std::string DataHomeFolder(std::string* reason) {
    std::string base;
    std::string below;
    if (!DataHomeParts(base, below, reason)) {
        return {};
    }
    return below.empty() ? base : base + "/" + below;
}

namespace {

// The data folder's whole path walked, its missing folders made or (without make) left to come.
std::string WalkDataHomeFolder(bool make, std::string& folder) {
    std::string base;
    std::string below;
    std::string reason;
    folder.clear();
    if (!DataHomeParts(base, below, &reason)) {
        return reason;
    }
    std::string checked;
    reason = make ? MakeOwnFolderPath(base, below, OwnFolder::NotWritableByOthers, true, checked)
                  : CheckOwnFolderPathSoFar(base, below, OwnFolder::NotWritableByOthers, checked);
    folder = reason.empty() ? checked : (below.empty() ? base : base + "/" + below);
    return reason;
}

} // namespace

std::string MakeDataHomeFolder(std::string& folder) { return WalkDataHomeFolder(true, folder); }

std::string CheckDataHomeFolder(std::string& folder) { return WalkDataHomeFolder(false, folder); }

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
    if (path == nullptr) {
        return E_INVALIDARG;
    }
    path[0] = '\0';
    std::string result;
    switch (folder & ~CSIDL_FLAG_MASK) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
        // Never handed out unchecked: made and checked with the create flag, else the part that
        // exists checked.
        if (!((folder & CSIDL_FLAG_CREATE) != 0 ? MakeDataHomeFolder(result)
                                                : CheckDataHomeFolder(result))
                     .empty()) {
            return E_FAIL;
        }
        break;
    case CSIDL_PERSONAL:
        result = HomeFolder();
        break;
    default:
        return E_INVALIDARG;
    }
    // A folder that cannot be named, or whose path does not fit, fails whole: never cut short.
    if (result.empty() || result.size() >= MAX_PATH) {
        return E_FAIL;
    }
    std::memcpy(path, result.c_str(), result.size() + 1);
    return 0;
}

} // namespace win32
