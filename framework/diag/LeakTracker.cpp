/*
 * Keeps a table of allocations keyed by address and writes out the entries that remain. Add enters
 * one, Remove takes it out again, and WriteReport lists the rest in address order. The destructor
 * can trigger that report, then disables the tracker and empties the table.
 */
#include "framework/diag/LeakTracker.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/win32/DebugOutput.h"

namespace Dovra {

LeakTracker TheLeakTracker;

LeakTracker::LeakTracker() : enabled(true) {}

LeakTracker::~LeakTracker() {
    // The report must come before enabled is cleared and the records go, since WriteReport returns
    // at once when disabled.
    if (reportAtExit) {
        WriteReport();
    }
    CriticalSectionLock hold(lock);
    enabled = false;
    records.clear();
}

void LeakTracker::Add(const void* address, int size, const char* file, int line) {
    CriticalSectionLock hold(lock);
    if (!enabled) return;
    // A second Add for the same address overwrites the earlier record, so an address is counted
    // once.
    LeakRecord& r = records[reinterpret_cast<uintptr_t>(address)];
    r.size = size;
    // strncpy leaves a long name without a terminator; the next line adds it.
    std::strncpy(r.file, file ? file : "", sizeof r.file - 1);
    r.file[sizeof r.file - 1] = '\0';
    r.line = line;
}

void LeakTracker::Remove(const void* address) {
    CriticalSectionLock hold(lock);
    if (enabled) records.erase(reinterpret_cast<uintptr_t>(address));
}

void LeakTracker::WriteReport(const std::string& path) {
    if (!enabled) return;
    CriticalSectionLock hold(lock);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return;
    char line[512];
    const std::time_t now = std::time(nullptr);
    std::snprintf(line, sizeof line, "Memory Leak Report for %s\n",
                  std::asctime(std::localtime(&now)));
    std::fputs(line, file);
    win32::OutputDebugStringA("\n");
    win32::OutputDebugStringA(line);
    long total = 0;
    for (const auto& [address, r] : records) {
        std::snprintf(line, sizeof line, "%s(%d) : Leak %d byte%s\n", r.file, r.line, r.size,
                      r.size > 1 ? "s" : "");
        win32::OutputDebugStringA(line);
        std::fputs(line, file);
        total += r.size;
    }
    const char* dashes = "-----------------------------------------------------------\n";
    std::fputs(dashes, file);
    win32::OutputDebugStringA(dashes);
    std::snprintf(line, sizeof line, "Total Unfreed: %ld bytes (%ldKB)\n\n", total, total / 1024);
    win32::OutputDebugStringA(line);
    std::fputs(line, file);
    std::fclose(file);
}

} // namespace Dovra
