/*
 * Rebuilds a Windows-style command line from /proc/self/cmdline, once per process, and maps the
 * current-directory calls onto chdir and getcwd.
 */
#include "platform/win32/Process.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace win32 {

namespace {

std::string Quote(const std::string& arg, bool always) {
    if (!always && !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled and one more escapes the quote itself: one
            // backslash becomes three, read back as a backslash and a literal quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // A run at the end is doubled too, or its last backslash would escape the closing quote.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

} // namespace

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += Quote(args[i], i == 0);
    }
    return line;
}

LPSTR GetCommandLineA() {
    static std::once_flag once;
    // Never freed, so the returned pointer stays valid; later calls hand out this same writable
    // buffer.
    static std::string* line = new std::string;
    std::call_once(once, [] {
        std::vector<std::string> args;
        if (FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
            std::string arg;
            int c;
            while ((c = std::fgetc(file)) != EOF) {
                if (c == '\0') {
                    args.push_back(arg);
                    arg.clear();
                } else {
                    arg += static_cast<char>(c);
                }
            }
            std::fclose(file);
        }
        *line = JoinCommandLine(args);
    });
    return line->data();
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string disk = path;
    for (char& c : disk) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (::chdir(disk.c_str()) != 0) {
        // Whatever made chdir fail, the caller sees this one error.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    char path[4096];
    if (::getcwd(path, sizeof(path)) == nullptr) {
        return 0;
    }
    size_t n = std::strlen(path);
    // A missing or short buffer yields the size needed with the terminator, success the length
    // without it: for /tmp, 5 and 4.
    if (buffer == nullptr || n + 1 > size) {
        return static_cast<DWORD>(n + 1);
    }
    std::memcpy(buffer, path, n + 1);
    return static_cast<DWORD>(n);
}

} // namespace win32
