#include "platform/win32/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/host/Host.h"
#include "platform/win32/Utf.h"

namespace win32 {

namespace {

constexpr size_t logLimit = 4u << 20;

std::mutex& LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& Log()
{
    static std::string log;
    return log;
}

bool ToStderr()
{
    static const bool wanted = [] {
        const char* value = std::getenv("TOVINA_LOG_STDERR");
        return value != nullptr && value[0] != '\0';
    }();
    return wanted;
}

void Append(const std::string& text)
{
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

// The host's own notes (no audio device, message boxes answered headless, ...) join this log.
[[maybe_unused]] const bool hostLogConnected = [] {
    host::SetLogSink([](const std::string& line) { Append(line + "\n"); });
    return true;
}();

} // namespace

void OutputDebugStringA(LPCSTR text)
{
    if (text != nullptr) {
        Append(text);
    }
}

void OutputDebugStringW(LPCWSTR text)
{
    if (text != nullptr) {
        Append(Utf16ToUtf8(text));
    }
}

std::string DebugOutputLog()
{
    std::lock_guard<std::mutex> lock(LogMutex());
    return Log();
}

void ClearDebugOutputLog()
{
    std::lock_guard<std::mutex> lock(LogMutex());
    Log().clear();
}

} // namespace win32
