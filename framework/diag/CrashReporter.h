#pragma once
// The crash reporter: the fresh process the crash handler starts (the program "crashreport",
// tools/crashreport.cpp). It reads the raw record (CrashRecord.h) from a pipe and does all the
// work that needs the heap, the files and the host:
// - formats the report in the Part's shapes: the exception line, "Module:" and "Logical
//   Address:" from the crashed process's memory map and the module files, the stack, the
//   registers, the system and the application's description;
// - the stack is walked over the copied stack words: the faulting frame, then every word that
//   holds an address just after a call instruction in a module's code (read from the module's
//   file), each named from the module's symbol table;
// - copies the report to the clipboard (with an application), symbolises it from a map file,
//   writes "crash.txt", and tells the crashed process so (one byte 'W' on the status pipe);
// - then shows the report windows and uploads, on its own, after the crashed process ended.

#include <string>

namespace Dovra {

struct CrashRecord;

// Formats the report and its title from a record.
void FormatCrashReport(const CrashRecord& record, std::string& title, std::string& report);

// The reporter's whole work; the exit code of the program.
int RunCrashReporter(int recordFd, int statusFd);

} // namespace Dovra
