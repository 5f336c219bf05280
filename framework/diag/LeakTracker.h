#pragma once
// A table of live allocations (address, size, source file and line) that can report the ones
// still live to "mem_leaks.txt" and the debugger output.
//
// Rules kept here:
// - One process-wide tracker, made by a static initialiser and shut down at exit. Nothing in the
//   program enters allocations or asks for the report; Add and Remove are for a developer who
//   does.
// - Every access holds the tracker's lock; once shut down (enabled cleared) nothing is entered
//   or reported.
// - Lines are formatted first and written as plain text, so a '%' in a file name reaches the file
//   unchanged; a file name longer than 263 bytes is cut, as its record holds 264.

#include <cstdint>
#include <map>
#include <string>

#include "framework/base/CriticalSection.h"

namespace Dovra {

struct LeakRecord {
    int size = 0;
    char file[264] = {};
    int line = 0;
};

class LeakTracker {
public:
    LeakTracker();
    ~LeakTracker();

    void Add(const void* address, int size, const char* file, int line);
    void Remove(const void* address);
    // Writes the report to path ("mem_leaks.txt" at exit) and the debugger output.
    void WriteReport(const std::string& path = "mem_leaks.txt");

    std::map<uintptr_t, LeakRecord> records;
    CriticalSection lock;
    bool enabled = false;
    bool reportAtExit = false;
};

extern LeakTracker TheLeakTracker;

} // namespace Dovra
