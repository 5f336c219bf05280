#include "framework/diag/CrashCatcher.h"

#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashReportUpload.h"
#include "framework/diag/CrashReportWindows.h"
#include "framework/diag/MapFileSymbols.h"
#include "platform/dbghelp/DbgHelp.h"
#include "platform/win32/Library.h"
#include "platform/win32/Module.h"
#include "platform/win32/OsVersion.h"
#include "platform/win32/Threads.h"

namespace Dovra {

bool CrashCatcher::showReportWindow = true;
bool CrashCatcher::allowReportUpload = true;
std::string CrashCatcher::reportServer;
bool CrashCatcher::passToSystem = false;
std::string CrashCatcher::errorTitle;
std::string CrashCatcher::errorText;
std::string CrashCatcher::userText;
bool CrashCatcher::attachDemo = false;
std::string CrashCatcher::attachmentPath;
bool CrashCatcher::closeRequested = false;

namespace {

struct ExceptionNameEntry {
    uint32_t code;
    const char* name;
};

const ExceptionNameEntry ExceptionNameTable[] = {
        {0x40000005, "Segment Notification"},
        {0x80000003, "Breakpoint"},
        {0x80000004, "Single step"},
        {0x00000000, "Wait 0"},
        {0x00000080, "Abandoned Wait 0"},
        {0x000000C0, "User APC"},
        {0x00000102, "Timeout"},
        {0x00000103, "Pending"},
        {0x80000001, "Guard Page Violation"},
        {0x80000002, "Data Type Misalignment"},
        {0xC0000005, "Access Violation"},
        {0xC0000006, "In Page Error"},
        {0xC0000017, "No Memory"},
        {0xC000001D, "Illegal Instruction"},
        {0xC0000025, "Noncontinuable Exception"},
        {0xC0000026, "Invalid Disposition"},
        {0xC000008C, "Array Bounds Exceeded"},
        {0xC000008D, "Float Denormal Operand"},
        {0xC000008E, "Divide by Zero"},
        {0xC000008F, "Float Inexact Result"},
        {0xC0000090, "Float Invalid Operation"},
        {0xC0000091, "Float Overflow"},
        {0xC0000092, "Float Stack Check"},
        {0xC0000093, "Float Underflow"},
        {0xC0000094, "Integer Divide by Zero"},
        {0xC0000095, "Integer Overflow"},
        {0xC0000096, "Privileged Instruction"},
        {0xC00000FD, "Stack Overflow"},
        {0xC000013A, "Ctrl+C Exit"},
        {0xFFFFFFFF, nullptr},
};

// The code an abort stands for: not in the table, so it takes the "Unknown exception" form.
constexpr uint32_t AbortCode = 0x40000015;

const int CaughtSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr int CaughtCount = sizeof CaughtSignals / sizeof CaughtSignals[0];
struct sigaction PreviousActions[CaughtCount];
bool Installed = false;

// The thread that is making the report; 0 while there is none.
std::atomic<long> ReportingThread{0};

constexpr size_t AltStackSize = 128 * 1024;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

void RestorePreviousHandlers() {
    if (!Installed) {
        return;
    }
    for (int i = 0; i < CaughtCount; ++i) {
        sigaction(CaughtSignals[i], &PreviousActions[i], nullptr);
    }
    Installed = false;
}

// "Module:" and "Logical Address:" of an address; section and offset stay 0 when no module
// section holds it.
void LogicalAddress(uintptr_t address, std::string& module, int& section, uintptr_t& offset) {
    char path[2048] = {};
    uintptr_t base = 0;
    section = 0;
    offset = 0;
    if (dbghelp::ModuleOfAddress(address, path, sizeof path, &base)) {
        module = path;
        dbghelp::SectionOfAddress(path, base, address, &section, &offset);
    }
}

std::string WalkStackWithDebugHelp(uintptr_t pc) {
    dbghelp::STACKFRAME frames[64];
    const int count = dbghelp::StackWalk(pc, frames, 64);
    std::string text;
    for (int i = 0; i < count; ++i) {
        const dbghelp::STACKFRAME& f = frames[i];
        if (f.AddrFrame == 0 || f.AddrPC == 0) {
            break;
        }
        char name[512];
        char readable[256];
        uintptr_t displacement = 0;
        if (dbghelp::SymGetSymFromAddr(f.AddrPC, name, sizeof name, &displacement)) {
            const char* shown = dbghelp::UnDecorateSymbolName(name, readable, sizeof readable)
                                        ? readable
                                        : name;
            text += Format("%08lX %08lX %s+%lX\r\n", static_cast<unsigned long>(f.AddrFrame),
                           static_cast<unsigned long>(f.AddrPC), shown,
                           static_cast<unsigned long>(displacement));
        } else {
            std::string module;
            int section = 0;
            uintptr_t offset = 0;
            LogicalAddress(f.AddrPC, module, section, offset);
            text += Format("%08lX %08lX %04X:%08lX %s\r\n", static_cast<unsigned long>(f.AddrFrame),
                           static_cast<unsigned long>(f.AddrPC), section,
                           static_cast<unsigned long>(offset), FileNamePart(module).c_str());
        }
        // The first four words the caller left on the stack above the frame.
        uint64_t words[4] = {};
        if (!dbghelp::ReadProcessMemory(reinterpret_cast<const void*>(f.AddrFrame), words,
                                        sizeof words)) {
            std::memset(words, 0, sizeof words);
        }
        text += Format("Params: %08lX %08lX %08lX %08lX\r\n", static_cast<unsigned long>(words[0]),
                       static_cast<unsigned long>(words[1]), static_cast<unsigned long>(words[2]),
                       static_cast<unsigned long>(words[3]));
        text += "\r\n";
    }
    return text;
}

std::string WalkFramePointers(uintptr_t pc, uintptr_t frame) {
    std::string text;
    for (int depth = 0; depth < 64; ++depth) {
        std::string module;
        int section = 0;
        uintptr_t offset = 0;
        LogicalAddress(pc, module, section, offset);
        text += Format("%08lX  %08lX  %04X:%08lX %s\r\n", static_cast<unsigned long>(pc),
                       static_cast<unsigned long>(frame), section,
                       static_cast<unsigned long>(offset), FileNamePart(module).c_str());
        // Every frame pointer is checked before its words are read, the first one included.
        uintptr_t words[2];
        if (frame % sizeof(uintptr_t) != 0 ||
            !dbghelp::ReadProcessMemory(reinterpret_cast<const void*>(frame), words,
                                        sizeof words)) {
            break;
        }
        const uintptr_t next = words[0];
        pc = words[1];
        if (next % sizeof(uintptr_t) != 0 || next <= frame ||
            !dbghelp::IsReadable(reinterpret_cast<const void*>(next), sizeof words)) {
            break;
        }
        frame = next;
    }
    return text;
}

std::string DescribeRegisters(const void* context) {
    unsigned long r[NGREG] = {};
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        for (int i = 0; i < NGREG; ++i) {
            r[i] = static_cast<unsigned long>(uc->uc_mcontext.gregs[i]);
        }
    }
    const unsigned long segments = r[REG_CSGSFS];
    std::string text;
    text += Format("EAX:%08lX EBX:%08lX ECX:%08lX EDX:%08lX ESI:%08lX EDI:%08lX\r\n", r[REG_RAX],
                   r[REG_RBX], r[REG_RCX], r[REG_RDX], r[REG_RSI], r[REG_RDI]);
    text += Format("EIP:%08lX ESP:%08lX  EBP:%08lX\r\n", r[REG_RIP], r[REG_RSP], r[REG_RBP]);
    text += Format("CS:%04lX SS:%04X DS:%04X ES:%04X FS:%04lX GS:%04lX\r\n", segments & 0xFFFF, 0,
                   0, 0, (segments >> 32) & 0xFFFF, (segments >> 16) & 0xFFFF);
    text += Format("Flags:%08lX\r\n", r[REG_EFL]);
    return text;
}

std::string DescribeSystem() {
    win32::OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    std::string text;
    if (win32::GetVersionExA(&version)) {
        text += "Windows Ver: ";
        text += version.dwPlatformId == win32::VER_PLATFORM_WIN32_NT ? "NT " : "9x ";
        text += Format("%u.%u", static_cast<unsigned>(version.dwMajorVersion),
                       static_cast<unsigned>(version.dwMinorVersion));
        text += " ";
        text += version.szCSDVersion;
        text += " Build " + std::to_string(version.dwBuildNumber) + "\r\n";
    }
    if (CrashCatcherApp) {
        const char* libraries[2][2] = {{"ddraw.dll", "DDraw Ver: "},
                                       {"dsound.dll", "DSound Ver: "}};
        for (const auto& lib : libraries) {
            win32::HMODULE module = win32::LoadLibraryA(lib[0]);
            if (!module) {
                continue;
            }
            char path[256] = {};
            win32::GetModuleFileNameA(module, path, sizeof path);
            text += std::string(lib[1]) + CrashCatcherApp->ReadVersionResource(path) + "\r\n";
            win32::FreeLibrary(module);
        }
    }
    return text;
}

bool IsStackOverflow(int signal, const void* faultAddress, const void* context) {
    if (signal != SIGSEGV || !context) {
        return false;
    }
    // A fault just below the stack pointer is the stack running into its guard.
    const auto* uc = static_cast<const ucontext_t*>(context);
    const auto sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    const auto address = reinterpret_cast<uintptr_t>(faultAddress);
    return address + 65536 >= sp && address <= sp + 4096;
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    const long self = syscall(SYS_gettid);
    long expected = 0;
    if (!ReportingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            _exit(128 + signal); // a fault inside the report: no second report, no hang
        }
        for (;;) {
            pause(); // the report under way ends the process
        }
    }
    if (CrashCatcherApp) {
        CrashCatcherApp->OnCrash();
    }
    CrashCatcher::HandleCrash(signal, info ? info->si_code : 0, info ? info->si_addr : nullptr,
                              context);
    RestorePreviousHandlers();
    // A signal that was sent (abort, raise) or a trap that has passed is raised again; a fault
    // happens again when the instruction runs once more.
    if (!info || info->si_code <= 0 || signal == SIGTRAP || signal == SIGABRT) {
        raise(signal);
    }
}

CrashCatcher TheCrashCatcher;

} // namespace

const char* ExceptionName(uint32_t code) {
    for (const ExceptionNameEntry& entry : ExceptionNameTable) {
        if (entry.code == 0xFFFFFFFF) {
            break;
        }
        if (entry.code == code) {
            return entry.name;
        }
    }
    return nullptr;
}

uint32_t ExceptionCodeOfSignal(int signal, int code, bool stackOverflow) {
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        default:
            return 0xC0000090;
        }
    case SIGILL:
        return code == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    default:
        return AbortCode;
    }
}

std::string FormatExceptionLine(uint32_t code, uint64_t address, uint32_t threadId) {
    const char* name = ExceptionName(code);
    if (name) {
        return Format("Exception: %s (code 0x%x) at address %08lX in thread %X\r\n", name, code,
                      static_cast<unsigned long>(address), threadId);
    }
    return Format("Unknown exception: (code 0x%x) at address %08lX in thread %X\r\n", code,
                  static_cast<unsigned long>(address), threadId);
}

bool WriteCrashFile(const std::string& report) {
    std::FILE* file = std::fopen("crash.txt", "wb");
    if (!file) {
        return false;
    }
    const size_t length = std::strlen(report.c_str());
    bool ok = std::fwrite(report.data(), 1, length, file) == length;
    ok = std::fwrite("\r\n", 1, 2, file) == 2 && ok;
    return std::fclose(file) == 0 && ok;
}

CrashCatcher::CrashCatcher() {
    // The report server is configuration: none unless the environment names one.
    if (const char* server = std::getenv("TOVINA_REPORT_SERVER")) {
        reportServer = server;
    }
    ConnectCrashUpload();
    dbghelp::SymInitialize();
    InstallThreadStack();
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < CaughtCount; ++i) {
        sigaction(CaughtSignals[i], &action, &PreviousActions[i]);
    }
    Installed = true;
}

CrashCatcher::~CrashCatcher() { RestorePreviousHandlers(); }

namespace {

// The alternate stack a thread installed, owned by the thread: at its end the stack is switched
// off before its memory goes, so no handler can run on freed memory.
struct ThreadAltStack {
    void* memory = nullptr;
    ~ThreadAltStack() {
        if (!memory) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local ThreadAltStack OwnAltStack;

} // namespace

void CrashCatcher::InstallThreadStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= AltStackSize) {
        return; // the thread has one already
    }
    stack_t stack{};
    stack.ss_sp = std::malloc(AltStackSize);
    stack.ss_size = AltStackSize;
    if (stack.ss_sp && sigaltstack(&stack, nullptr) == 0) {
        std::free(OwnAltStack.memory);
        OwnAltStack.memory = stack.ss_sp;
    } else {
        std::free(stack.ss_sp);
    }
}

void CrashCatcher::HandleCrash(int signal, int code, const void* faultAddress,
                               const void* context) {
    const bool debugHelpReady = dbghelp::SymInitialize();
    const auto* uc = static_cast<const ucontext_t*>(context);
    const uintptr_t pc = uc ? static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]) : 0;
    const uintptr_t frame = uc ? static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]) : 0;
    const uint32_t exceptionCode =
            ExceptionCodeOfSignal(signal, code, IsStackOverflow(signal, faultAddress, context));

    std::string report = FormatExceptionLine(exceptionCode, pc, win32::GetCurrentThreadId());
    std::string module;
    int section = 0;
    uintptr_t offset = 0;
    LogicalAddress(pc, module, section, offset);
    report += "Module: " + FileNamePart(module) + "\r\n";
    report +=
            Format("Logical Address: %04X:%08lX\r\n", section, static_cast<unsigned long>(offset));
    report += "\r\n";
    const std::string title =
            Format("Exception at %04X:%08lX", section, static_cast<unsigned long>(offset));

    std::string stack = debugHelpReady && uc ? WalkStackWithDebugHelp(pc) : std::string();
    if (stack.empty()) {
        stack = WalkFramePointers(pc, frame);
    }
    report += stack + "\r\n";
    report += DescribeRegisters(context) + "\r\n";
    report += DescribeSystem();

    DovraAppBase* app = CrashCatcherApp;
    if (app) {
        const std::string description = app->DescribeForCrashReport();
        if (!description.empty()) {
            report += "\r\n" + description;
        }
        app->WriteClipboardText(report);
    }
    if (debugHelpReady) {
        SymbolizeFromMapFile(report);
    }
    WriteCrashFile(report);

    if (app) {
        // A demo being recorded ends here with its crash command, complete and readable.
        if (app->recordingDemo) {
            app->diagnostics->DemoWriteDelta();
            app->demoStream.PutBits(0, 1);
            app->demoStream.PutBits(31, 5);
            app->diagnostics->WriteDemoFile();
            attachmentPath = app->demoPath;
        }
        attachDemo = app->recordingDemo;
        const std::string extra = app->GetCrashAttachmentPath();
        if (!extra.empty()) {
            attachmentPath = extra;
            attachDemo = true;
        }
        app->recordingDemo = false;
        app->playingDemo = false;
    }
    if (showReportWindow) {
        ShowErrorWindow(title, report);
    }
}

} // namespace Dovra
