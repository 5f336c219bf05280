#pragma once
// The crash catcher: a fault that nothing handles, on any thread, becomes a readable report that
// is copied to the clipboard, written to "crash.txt" and shown in the report windows, from which
// the user may send it (CrashReportWindows.h, CrashReportUpload.h).
//
// Rules kept here:
// - Installed by a static initialiser before main: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGTRAP and SIGABRT run on an alternate signal stack, so a stack overflow is reported too (on
//   the threads that have one: the main thread, and every thread that calls
//   InstallThreadStack). The previous handlers are kept and put back when the report is done.
// - The handler makes only async-signal-safe calls: it never touches the heap, a lock or the
//   host, so a fault inside the allocator (a damaged heap, glibc aborting with its malloc lock
//   held) is reported like any other. It fills the raw record set aside at start-up
//   (CrashRecord.h: signal, address, registers, the stack's words, the memory map with the
//   modules' load addresses, the application's facts), ends a demo being recorded (its file
//   written with system calls), starts the crash reporter (the program "crashreport", by a bare
//   clone and exec) and hands it the record through a pipe. The reporter formats the report in
//   the Part's shapes, copies it to the clipboard, writes "crash.txt", says so through a second
//   pipe, and then shows the report windows and uploads on its own (CrashReporter.h).
// - The reporter is "crashreport" beside the running program (its whole path) or the absolute
//   path TOVINA_CRASH_REPORTER names; nothing else (a relative setting is refused).
// - The handler waits at most 8 s for the reporter's word; without it (no reporter, or one that
//   failed) it writes a minimal "crash.txt" itself (first line, module, registers) and says why
//   on standard error.
// - One report per process: the first fault wins. A fault inside the handler writes the minimal
//   report and ends the process at once; a fault on another thread meanwhile waits until the
//   first report ends the process.
// - The application's facts that need its code (its upload fields, its attachment path) are
//   taken when the application starts (NoteApplication); the description is made by the
//   reporter from the application's fields copied at the fault.
// - After the report the previous handler is put back and the signal raised again, so the
//   process ends as it would have without the catcher (its exit status names the signal).

#include <cstdint>
#include <string>

namespace Dovra {

class DovraAppBase;

class CrashCatcher {
public:
    CrashCatcher();
    ~CrashCatcher();
    CrashCatcher(const CrashCatcher&) = delete;
    CrashCatcher& operator=(const CrashCatcher&) = delete;

    // The configuration: nothing in the program changes it; the upload is offered only when a
    // report server is set (docs/diagnostics.md).
    static bool showReportWindow;
    static bool allowReportUpload;
    static std::string reportServer;
    static bool passToSystem;

    // The last report and what the upload sends with it.
    static std::string errorTitle;
    static std::string errorText;
    static std::string userText;
    static bool attachDemo;
    static std::string attachmentPath;
    static bool closeRequested;

    // Gives the calling thread an alternate signal stack, so its stack overflow can be reported.
    static void InstallThreadStack();

    // Takes the application's facts that need its code, when it starts (the option step).
    static void NoteApplication(DovraAppBase& app);
    // Hands the configuration above to the record the handler sends (call after changing it).
    static void SyncConfiguration();
    // Puts the previous handlers back (the reporter itself reports no crash of its own).
    static void Uninstall();
    // The reporter program the handler starts; empty when none was found.
    static const char* ReporterPath();

    // For tests: the handler faults after gathering the record, as a fault inside the report.
    static bool faultWhileReporting;
};

// The name of an exception code in the report's first line; null when the table lacks it.
const char* ExceptionName(uint32_t code);

// The exception code a signal and its si_code stand for. stackOverflow: a SIGSEGV at the stack's
// guard.
uint32_t ExceptionCodeOfSignal(int signal, int code, bool stackOverflow);

// The report's first line.
std::string FormatExceptionLine(uint32_t code, uint64_t address, uint32_t threadId);

// Writes the report to "crash.txt" in the current folder, bytes unchanged, then "\r\n". False when
// the file cannot be written.
bool WriteCrashFile(const std::string& report);

} // namespace Dovra
