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
// - One report per process: the first fault wins. A fault inside the report ends the process at
//   once; a fault on another thread meanwhile waits until the first report ends the process.
// - The report keeps its line shapes. Signals map to the exception codes and names of
//   ExceptionNameTable; an abort (not in the table) takes the "Unknown exception" form with the
//   code 0x40000015. Addresses and registers are 64-bit values printed with at least eight
//   upper-case hexadecimal digits; the register lines keep their E.. names for RAX.. RIP, and the
//   segment line shows CS, FS and GS as the kernel keeps them (SS, DS and ES read 0).
// - "crash.txt" holds the report bytes unchanged (every line ends in 0D 0A) and ends with 0D 0A.
// - After the report the previous handler is put back and the signal raised again, so the
//   process ends as it would have without the catcher (its exit status names the signal).

#include <cstdint>
#include <string>

namespace Dovra {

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

    // Builds and handles the report of a fault: signal, its si_code, the fault address and the
    // interrupted context (a ucontext_t, or null when there is none).
    static void HandleCrash(int signal, int code, const void* faultAddress, const void* context);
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
