#include "platform/win32/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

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

bool ToStderr() {
    static const bool wanted = [] {
        const char* value = std::getenv("TOVINA_LOG_STDERR");
        return value != nullptr && value[0] != '\0';
    }();
    return wanted;
}

void Append(const std::string& text) {
    std::lock_guard<std::mutex> lock(LogMutex());
    std::string& log = Log();
    log += text;
    if (log.size() > logLimit) {
        log.erase(0, log.size() - logLimit);
    }
    if (ToStderr()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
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
