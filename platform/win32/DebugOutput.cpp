#include "platform/win32/DebugOutput.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/TextCodec.h"

namespace win32 {

namespace {

constexpr size_t logLimit = 4u << 20;

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& Log() {
    static std::string log;
    return log;
}

enum class StderrShare { Nothing, Problems, Everything };

StderrShare ToStderr() {
    static const StderrShare share = [] {
        const char* value = std::getenv("TOVINA_LOG_STDERR");
        if (value == nullptr || value[0] == '\0') {
            return StderrShare::Problems;
        }
        return std::string(value) == "0" ? StderrShare::Nothing : StderrShare::Everything;
    }();
    return share;
}

// The part of a line written so far, held until its end decides whether it goes to stderr.
std::string& PendingLine() {
    static std::string line;
    return line;
}

void WriteStderr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void Append(const std::string& text) {
    std::lock_guard<std::mutex> lock(LogMutex());
    std::string& log = Log();
    log += text;
    if (log.size() > logLimit) {
        log.erase(0, log.size() - logLimit);
    }
    switch (ToStderr()) {
    case StderrShare::Nothing:
        break;
    case StderrShare::Everything:
        WriteStderr(text);
        break;
    case StderrShare::Problems: {
        std::string& pending = PendingLine();
        pending += text;
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            if (IsProblemLine(line)) {
                WriteStderr(line);
            }
        }
        // A line that never ends is not held without bound.
        if (pending.size() > 4096) {
            pending.clear();
        }
        break;
    }
    }
}

// The host's own notes (no audio device, message boxes answered headless, ...) join this log from
// the first use of the debugger output on; the host keeps earlier notes until then.
void ConnectHostLog() {
    static std::once_flag once;
    std::call_once(once,
                   [] { host::SetLogSink([](const std::string& line) { Append(line + "\n"); }); });
}

} // namespace

bool IsProblemLine(const std::string& line) {
    std::string lower(line);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* word :
         {"error", "warning", "fail", "fatal", "cannot", "could not", "can't", "not found",
          "missing", "damaged", "not saved", "unreadable", "invalid"}) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void OutputDebugStringA(LPCSTR text) {
    ConnectHostLog();
    if (text != nullptr) {
        Append(text);
    }
}

void OutputDebugStringW(LPCWSTR text) {
    ConnectHostLog();
    if (text != nullptr) {
        Append(host::TextCodec::ToUtf8(text));
    }
}

std::string DebugOutputLog() {
    ConnectHostLog();
    std::lock_guard<std::mutex> lock(LogMutex());
    return Log();
}

void ClearDebugOutputLog() {
    ConnectHostLog();
    std::lock_guard<std::mutex> lock(LogMutex());
    Log().clear();
}

} // namespace win32
