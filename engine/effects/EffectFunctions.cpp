/*
 * Maps effect function names to function pointers, each stored with the kind of argument it takes.
 * Registration, clearing and look-up all lock the one mutex around the one map.
 */
#include "engine/effects/EffectFunctions.h"

#include <map>
#include <mutex>

#include "platform/win32/DebugOutput.h"

namespace {

struct Entry {
    EffectFunction function;
    EffectArg argument;
};

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

// A function-local static is built on first use, so a registration made during another file's
// static initialisation still finds a constructed map.
std::map<std::string, Entry>& Table() {
    static std::map<std::string, Entry> table;
    return table;
}

} // namespace

void RegisterEffectFunction(const std::string& name, EffectFunction function, EffectArg argument) {
    std::lock_guard<std::mutex> hold(TableLock());
    Table()[name] = Entry{function, argument};
}

void ClearEffectFunctions() {
    std::lock_guard<std::mutex> hold(TableLock());
    Table().clear();
}

EffectFunction FindEffectFunction(const std::string& name, EffectArg argument) {
    std::lock_guard<std::mutex> hold(TableLock());
    auto found = Table().find(name);
    if (found == Table().end()) {
        return nullptr;
    }
    const Entry& entry = found->second;
    // An entry made for Frame and asked for as Effect yields null and a debug line; an Either
    // entry passes for both.
    if (entry.argument != EffectArg::Either && entry.argument != argument) {
        std::string line = "Effects: function '" + name + "' is not called with " +
                           (argument == EffectArg::Frame ? "a timer frame" : "its effect") +
                           "; ignored\r\n";
        win32::OutputDebugStringA(line.c_str());
        return nullptr;
    }
    return entry.function;
}
