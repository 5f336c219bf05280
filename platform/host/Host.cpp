/*
 * Picks one backend for the whole process and keeps a log that works before any backend exists.
 * The first call that needs the host runs MakeHost through Instance(), and TheHost, Headless and
 * ShouldFail answer from that same object. The log must not ask for the host, because MakeHost
 * logs while the host is still being made. Its state sits behind one mutex, which is released
 * before a sink is called.
 */
#include "platform/host/Host.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/host/HeadlessHost.h"
#include "platform/host/SdlHost.h"

namespace host {

namespace {

struct HostLog {
    std::mutex lock;
    LogSink sink;
    std::deque<std::string> lines;   // the last kMaxLines, for tests
    std::deque<std::string> pending; // not yet handed to a sink
};

constexpr size_t kMaxLines = 1000;

HostLog& TheLog() {
    static HostLog* log = new HostLog; // outlives every static that might log while exiting
    return *log;
}

// Any value but "headless" leaves the decision to the display variables. An empty variable counts
// as unset, and either one being filled is enough to try SDL.
bool WantHeadless() {
    const char* choice = std::getenv("TOVINA_HOST");
    if (choice != nullptr && std::strcmp(choice, "headless") == 0) {
        return true;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
}

std::unique_ptr<Host> MakeHost() {
    if (!WantHeadless()) {
        if (std::unique_ptr<SdlHost> sdl = SdlHost::Create()) {
            return sdl;
        }
        Log("no display could be reached: running on the headless host");
    }
    return std::make_unique<HeadlessHost>();
}

Host& Instance() {
    // Thread-safe first use; never destroyed, so threads still running at exit can ask it.
    static Host* instance = MakeHost().release();
    return *instance;
}

} // namespace

Host& TheHost() { return Instance(); }

HeadlessHost* Headless() {
    Host& h = Instance();
    return h.IsHeadless() ? static_cast<HeadlessHost*>(&h) : nullptr;
}

bool ShouldFail(const std::string& operation) { return Instance().ShouldFail(operation); }

// An empty sink leaves the backlog in place. Otherwise the backlog is swapped out under the lock
// and delivered after it, so a sink that itself calls Log does not block on a mutex its own thread
// holds.
void SetLogSink(LogSink sink) {
    HostLog& log = TheLog();
    std::deque<std::string> pending;
    {
        std::lock_guard<std::mutex> g(log.lock);
        log.sink = sink;
        if (sink) {
            pending.swap(log.pending);
        }
    }
    for (const std::string& line : pending) {
        sink(line);
    }
}

void Log(const std::string& line) {
    HostLog& log = TheLog();
    LogSink sink;
    {
        std::lock_guard<std::mutex> g(log.lock);
        log.lines.push_back(line);
        if (log.lines.size() > kMaxLines) {
            log.lines.pop_front();
        }
        if (log.sink) {
            sink = log.sink;
        } else {
            log.pending.push_back(line);
            if (log.pending.size() > kMaxLines) {
                log.pending.pop_front();
            }
        }
    }
    if (sink) {
        sink(line);
    }
}

std::vector<std::string> LogLines() {
    HostLog& log = TheLog();
    std::lock_guard<std::mutex> g(log.lock);
    return {log.lines.begin(), log.lines.end()};
}

void Host::CopyAndPresent(const uint32_t* from, int fromPitchBytes, uint32_t* into,
                          int intoPitchBytes, int width, int height) {
    if (from == nullptr || into == nullptr || width <= 0 || height <= 0) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        // memmove lets `from` and `into` overlap. With a width of 640 and a pitch of 2600, 2560
        // bytes are copied per row and the 40 bytes of padding stay as they were.
        std::memmove(reinterpret_cast<char*>(into) + static_cast<size_t>(y) * intoPitchBytes,
                     reinterpret_cast<const char*>(from) + static_cast<size_t>(y) * fromPitchBytes,
                     static_cast<size_t>(width) * sizeof(uint32_t));
    }
    Present(into, width, height, intoPitchBytes);
}

} // namespace host
