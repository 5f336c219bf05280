#include "framework/diag/CrashCatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashRecord.h"
#include "framework/diag/CrashReportUpload.h"
#include "framework/diag/DemoCommand.h"
#include "framework/diag/DemoFile.h"
#include "platform/dbghelp/DbgHelp.h"

extern char** environ;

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

// ---- set aside at start-up: everything the handler writes into or reads ----

CrashRecord TheRecord;
// The reporter's whole path (a longer one is refused, never cut), or empty with the reason in
// NoReporterNote, which the handler writes to standard error beside the minimal report.
char ReporterPath[4096] = {};
char NoReporterNote[512] = {};
char RecordFdText[16] = {};
char StatusFdText[16] = {};
char NotedAttachment[1024] = {};
// The application's facts that need the heap to make, made when the application starts.
struct timespec AppStarted = {};
std::atomic<bool> RecordFilled{false};
std::atomic<bool> MinimalReportWritten{false};
// An address nothing is mapped at, for the tests' fault inside the report.
volatile uintptr_t TestFaultAddress = 0x18;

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

// ---- async-signal-safe helpers: system calls, plain stores and memcpy only ----

long Sys(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
    return syscall(number, a, b, c, d, e);
}

void CopyText(char* out, size_t room, const char* text, size_t length) {
    if (room == 0) return;
    const size_t n = length < room - 1 ? length : room - 1;
    if (text && n) std::memcpy(out, text, n);
    out[n] = '\0';
}

size_t TextLength(const char* text) { return text ? std::strlen(text) : 0; }

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const long n = Sys(SYS_write, fd, reinterpret_cast<long>(bytes), static_cast<long>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A small text being built without the heap.
struct FixedText {
    char text[8192];
    size_t length = 0;
    void Add(const char* s) { AddBytes(s, TextLength(s)); }
    void AddBytes(const char* s, size_t n) {
        for (size_t i = 0; i < n && length + 1 < sizeof text; ++i) text[length++] = s[i];
        text[length] = '\0';
    }
    void Hex(uint64_t value, int minDigits, bool upper = true) {
        char digits[17];
        int n = 0;
        do {
            const int d = static_cast<int>(value & 0xF);
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
            value >>= 4;
        } while (value != 0 && n < 16);
        while (n < minDigits && n < 16) digits[n++] = '0';
        while (n > 0) AddBytes(&digits[--n], 1);
    }
};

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

// The line of the copied memory map whose range holds an address: the range, and where the line
// lies in the copy.
struct MapsLine {
    uint64_t low = 0;
    uint64_t high = 0;
    size_t start = 0;
    size_t end = 0;
};

bool FindMapsLine(const CrashRecord& r, uint64_t address, MapsLine& line) {
    for (size_t at = 0; at < r.mapsBytes;) {
        size_t end = at;
        while (end < r.mapsBytes && r.maps[end] != '\n') ++end;
        uint64_t low = 0, high = 0;
        size_t i = at;
        auto hex = [&](uint64_t& v) {
            while (i < end && ((r.maps[i] >= '0' && r.maps[i] <= '9') ||
                               (r.maps[i] >= 'a' && r.maps[i] <= 'f'))) {
                v = v * 16 + static_cast<uint64_t>(r.maps[i] <= '9' ? r.maps[i] - '0'
                                                                    : r.maps[i] - 'a' + 10);
                ++i;
            }
        };
        hex(low);
        if (i < end && r.maps[i] == '-') ++i;
        hex(high);
        if (address >= low && address < high) {
            line = {low, high, at, end};
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The last resort when no reporter can format the report: "crash.txt" from the record with
// what can be formatted without the heap (the first line, the module, the program counter, the
// registers).
void WriteMinimalReport() {
    if (MinimalReportWritten.exchange(true)) return;
    const CrashRecord& r = TheRecord;
    FixedText t;
    const char* name = ExceptionName(r.exceptionCode);
    if (name) {
        t.Add("Exception: ");
        t.Add(name);
        t.Add(" (code 0x");
    } else {
        t.Add("Unknown exception: (code 0x");
    }
    t.Hex(r.exceptionCode, 1, false);
    t.Add(") at address ");
    const uint64_t pc = r.registers[REG_RIP];
    t.Hex(pc, 8);
    t.Add(" in thread ");
    t.Hex(r.threadId, 1);
    t.Add("\r\nModule: ");
    // The module: the file of the maps line whose range holds the address.
    if (MapsLine line; FindMapsLine(r, pc, line)) {
        size_t slash = line.end;
        while (slash > line.start && r.maps[slash - 1] != '/' && r.maps[slash - 1] != ' ') --slash;
        t.AddBytes(r.maps + slash, line.end - slash);
    }
    t.Add("\r\nLogical Address: 0000:00000000\r\n\r\n");
    t.Hex(pc, 8);
    t.Add("  ");
    t.Hex(r.registers[REG_RBP], 8);
    t.Add("  0000:00000000 \r\n\r\n");
    const struct {
        const char* label;
        int reg;
    } lines[] = {{"EAX:", REG_RAX},     {" EBX:", REG_RBX}, {" ECX:", REG_RCX},
                 {" EDX:", REG_RDX},    {" ESI:", REG_RSI}, {" EDI:", REG_RDI},
                 {"\r\nEIP:", REG_RIP}, {" ESP:", REG_RSP}, {"  EBP:", REG_RBP}};
    for (const auto& l : lines) {
        t.Add(l.label);
        t.Hex(r.registers[l.reg], 8);
    }
    const uint64_t segments = r.registers[REG_CSGSFS];
    t.Add("\r\nCS:");
    t.Hex(segments & 0xFFFF, 4);
    t.Add(" SS:0000 DS:0000 ES:0000 FS:");
    t.Hex((segments >> 32) & 0xFFFF, 4);
    t.Add(" GS:");
    t.Hex((segments >> 16) & 0xFFFF, 4);
    t.Add("\r\nFlags:");
    t.Hex(r.registers[REG_EFL], 8);
    t.Add("\r\n\r\n");
    const int fd = static_cast<int>(Sys(SYS_openat, AT_FDCWD, reinterpret_cast<long>("crash.txt"),
                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd >= 0) {
        WriteAll(fd, t.text, t.length);
        Sys(SYS_close, fd);
    }
}

// Bits written to a file through a small buffer of the handler's own: a run's closing fillers
// and its crash command, however long the gap since the last command, without the heap.
struct DemoTailWriter {
    int fd = -1;
    uint8_t bytes[512] = {};
    size_t bit = 0;
    void Put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit == 8 * sizeof bytes) {
                WriteAll(fd, bytes, sizeof bytes);
                std::memset(bytes, 0, sizeof bytes);
                bit = 0;
            }
            if (value >> i & 1) bytes[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
    void Finish() { WriteAll(fd, bytes, (bit + 7) / 8); }
};

// Ends a demo being recorded: its stream with the crash command (code 31) at the crash's update,
// after the fillers of the gap since the last command, and the file, written with system calls
// from the application's own memory. The stream's last partial byte takes the first new bits.
void EndRecordedDemo(DovraAppBase& app) {
    const Buffer& stream = app.demoStream;
    const uint8_t* bytes = stream.Bytes();
    const size_t byteCount = bytes ? static_cast<size_t>(stream.ByteCount()) : 0;
    size_t bitPosition = static_cast<size_t>(stream.writePos);
    if (bitPosition > 8 * byteCount) bitPosition = 8 * byteCount;
    const size_t tailStart = bitPosition / 8;

    const int fd =
            static_cast<int>(Sys(SYS_openat, AT_FDCWD, reinterpret_cast<long>(app.demoPath.c_str()),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd < 0) return;
    auto u32 = [&](uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        WriteAll(fd, b, 4);
    };
    u32(DemoMagic);
    u32(DemoVersion);
    u32(app.randomSeed);
    const size_t versionLength =
            app.productVersion.size() > 0xFFFF ? 0xFFFF : app.productVersion.size();
    const uint8_t lengthBytes[2] = {static_cast<uint8_t>(versionLength),
                                    static_cast<uint8_t>(versionLength >> 8)};
    WriteAll(fd, lengthBytes, 2);
    WriteAll(fd, app.productVersion.data(), versionLength);
    // The marker block: u32 count, then per marker u16 length, the name and u32 update (its own
    // bit buffer from bit 0, whole bytes here).
    uint32_t markerBytes = 4;
    for (const auto& marker : app.demoMarkers) {
        markerBytes += 2 + static_cast<uint32_t>(marker.first.size() & 0xFFFF) + 4;
    }
    u32(markerBytes);
    u32(static_cast<uint32_t>(app.demoMarkers.size()));
    for (const auto& marker : app.demoMarkers) {
        const size_t n = marker.first.size() & 0xFFFF;
        const uint8_t nb[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
        WriteAll(fd, nb, 2);
        WriteAll(fd, marker.first.data(), n);
        u32(marker.second);
    }
    u32(static_cast<uint32_t>(app.updatesRun));
    WriteAll(fd, bytes, tailStart);
    DemoTailWriter tail;
    tail.fd = fd;
    tail.bit = bitPosition - 8 * tailStart;
    if (tailStart < byteCount) {
        tail.bytes[0] = static_cast<uint8_t>(bytes[tailStart] & ((1u << tail.bit) - 1));
    }
    PutDemoDelta(app.updatesRun - app.demoCommandUpdate,
                 [&tail](uint32_t value, int bits) { tail.Put(value, bits); });
    tail.Put(0, 1);
    tail.Put(DEMO_NOTHING, DemoCodeBits);
    tail.Finish();
    Sys(SYS_close, fd);
}

// Copies up to limit bytes of the stack from an address up, a page at a time, as far as the kernel
// can read them.
void CopyStackPart(CrashRecord::StackPart& part, uint64_t from, uint64_t limit) {
    part.start = from;
    part.bytes = 0;
    if (limit > CrashRecord::StackCopy) limit = CrashRecord::StackCopy;
    while (part.bytes < limit) {
        const uint64_t at = from + part.bytes;
        const size_t chunk = 4096 - static_cast<size_t>(at % 4096);
        const size_t n = chunk < limit - part.bytes ? chunk : limit - part.bytes;
        if (!dbghelp::ReadProcessMemory(reinterpret_cast<const void*>(at), part.data + part.bytes,
                                        n)) {
            break;
        }
        part.bytes += static_cast<uint32_t>(n);
    }
}

// Copies the interrupted stack: its innermost part from the first readable address at or above
// the stack pointer (an overflowed stack's pointer lies in the guard below the stack, so the copy
// starts at the first readable page above it), and, when that does not reach the stack's base
// (the end of the memory map's range that holds it), the outermost part too, where the callers of
// a deep recursion are. Needs the memory map copied first.
void CopyStack(CrashRecord& r) {
    r.stack[0].bytes = 0;
    r.stack[1].bytes = 0;
    uint64_t from = r.registers[REG_RSP] & ~uint64_t(15);
    if (from == 0) return;
    constexpr int GuardPagesSearched = 256;
    for (int page = 0;
         page < GuardPagesSearched && !dbghelp::IsReadable(reinterpret_cast<const void*>(from), 8);
         ++page) {
        from = (from | 4095) + 1;
    }
    CopyStackPart(r.stack[0], from, CrashRecord::StackCopy);
    const uint64_t innerEnd = from + r.stack[0].bytes;
    MapsLine line;
    if (r.stack[0].bytes == 0 || !FindMapsLine(r, from, line) || line.high <= innerEnd) return;
    const uint64_t outerFrom = line.high - innerEnd > CrashRecord::StackCopy
                                       ? line.high - CrashRecord::StackCopy
                                       : innerEnd;
    CopyStackPart(r.stack[1], outerFrom, line.high - outerFrom);
}

void CopyMaps(CrashRecord& r) {
    const int fd = static_cast<int>(Sys(
            SYS_openat, AT_FDCWD, reinterpret_cast<long>("/proc/self/maps"), O_RDONLY | O_CLOEXEC));
    r.mapsBytes = 0;
    if (fd < 0) return;
    while (r.mapsBytes + 1 < CrashRecord::MapsCopy) {
        const long n = Sys(SYS_read, fd, reinterpret_cast<long>(r.maps + r.mapsBytes),
                           static_cast<long>(CrashRecord::MapsCopy - 1 - r.mapsBytes));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.mapsBytes += static_cast<uint32_t>(n);
    }
    r.maps[r.mapsBytes] = '\0';
    Sys(SYS_close, fd);
}

// Starts the reporter with the record's pipe and the status pipe, hands the record over and
// waits until the reporter says "crash.txt" is written (or gives up). A fresh process by a bare
// clone: no fork handlers run, so no lock of the crashed process (the allocator's) is touched.
bool HandToReporter() {
    if (ReporterPath[0] == '\0') return false;
    int recordPipe[2];
    int statusPipe[2];
    if (Sys(SYS_pipe2, reinterpret_cast<long>(recordPipe), O_CLOEXEC) != 0) return false;
    if (Sys(SYS_pipe2, reinterpret_cast<long>(statusPipe), O_CLOEXEC) != 0) {
        Sys(SYS_close, recordPipe[0]);
        Sys(SYS_close, recordPipe[1]);
        return false;
    }
    // The descriptors' numbers as text for the reporter's arguments.
    auto number = [](char* out, int value) {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        int i = 0;
        while (n > 0) out[i++] = digits[--n];
        out[i] = '\0';
    };
    number(RecordFdText, recordPipe[0]);
    number(StatusFdText, statusPipe[1]);
    const long child = Sys(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (child == 0) {
        // The reporter keeps its two ends across exec.
        Sys(SYS_fcntl, recordPipe[0], F_SETFD, 0);
        Sys(SYS_fcntl, statusPipe[1], F_SETFD, 0);
        char flag[] = "--crash-record";
        char* argv[] = {ReporterPath, flag, RecordFdText, StatusFdText, nullptr};
        Sys(SYS_execve, reinterpret_cast<long>(ReporterPath), reinterpret_cast<long>(argv),
            reinterpret_cast<long>(environ));
        Sys(SYS_exit_group, 127);
    }
    Sys(SYS_close, recordPipe[0]);
    Sys(SYS_close, statusPipe[1]);
    bool written = false;
    if (child > 0) {
        // A reporter that dies makes the write fail with EPIPE instead of a SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
        const bool sent = WriteAll(recordPipe[1], &TheRecord, sizeof TheRecord);
        Sys(SYS_close, recordPipe[1]);
        recordPipe[1] = -1;
        if (sent) {
            struct pollfd wait = {statusPipe[0], POLLIN, 0};
            for (int round = 0; round < 80 && !written; ++round) {
                const int ready =
                        static_cast<int>(Sys(SYS_poll, reinterpret_cast<long>(&wait), 1, 100));
                if (ready < 0 && errno == EINTR) continue;
                if (ready > 0) {
                    char answer = 0;
                    written =
                            Sys(SYS_read, statusPipe[0], reinterpret_cast<long>(&answer), 1) == 1 &&
                            answer == 'W';
                    break; // a closed pipe without the answer: the reporter failed
                }
            }
        }
        if (!written) Sys(SYS_kill, child, SIGKILL);
    }
    if (recordPipe[1] >= 0) Sys(SYS_close, recordPipe[1]);
    Sys(SYS_close, statusPipe[0]);
    return written;
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    // The interrupted code's errno comes back as it was (the handler's system calls set it).
    const int savedErrno = errno;
    const long self = Sys(SYS_gettid);
    long expected = 0;
    if (!ReportingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault inside the report: what was gathered goes out as the minimal report, and
            // the process ends at once.
            if (RecordFilled) WriteMinimalReport();
            Sys(SYS_exit_group, 128 + signal);
        }
        for (;;) {
            pause(); // the report under way ends the process
        }
    }
    CrashRecord& r = TheRecord;
    const void* faultAddress = info ? info->si_addr : nullptr;
    r.signal = signal;
    r.code = info ? info->si_code : 0;
    r.faultAddress = reinterpret_cast<uint64_t>(faultAddress);
    r.threadId = static_cast<uint32_t>(self);
    r.pid = static_cast<int32_t>(Sys(SYS_getpid));
    r.exceptionCode =
            ExceptionCodeOfSignal(signal, r.code, IsStackOverflow(signal, faultAddress, context));
    r.haveContext = context != nullptr;
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        for (int i = 0; i < NGREG && i < 23; ++i) {
            r.registers[i] = static_cast<uint64_t>(uc->uc_mcontext.gregs[i]);
        }
    }
    RecordFilled = true;
    CopyMaps(r);
    CopyStack(r);

    r.showReportWindow = CrashCatcher::showReportWindow;
    r.allowReportUpload = CrashCatcher::allowReportUpload;
    CopyText(r.reportServer, sizeof r.reportServer, CrashCatcher::reportServer.data(),
             CrashCatcher::reportServer.size());
    DovraAppBase* app = CrashCatcherApp;
    r.haveApp = app != nullptr;
    if (app) {
        CopyText(r.productName, sizeof r.productName, app->productName.data(),
                 app->productName.size());
        CopyText(r.productVersion, sizeof r.productVersion, app->productVersion.data(),
                 app->productVersion.size());
        struct timespec now = {};
        Sys(SYS_clock_gettime, CLOCK_MONOTONIC, reinterpret_cast<long>(&now));
        r.secondsLoaded =
                AppStarted.tv_sec ? static_cast<uint32_t>(now.tv_sec - AppStarted.tv_sec) : 0;
        r.windowed = app->windowedMode;
        r.mainThreadId = static_cast<uint32_t>(app->mainThreadId);
        // A demo being recorded ends here with its crash command, complete and readable.
        if (app->recordingDemo) {
            EndRecordedDemo(*app);
            CopyText(r.attachmentPath, sizeof r.attachmentPath, app->demoPath.data(),
                     app->demoPath.size());
        }
        // The application's own attachment (noted at its start) replaces the demo.
        r.attachDemo = app->recordingDemo || NotedAttachment[0] != '\0';
        if (NotedAttachment[0] != '\0') {
            CopyText(r.attachmentPath, sizeof r.attachmentPath, NotedAttachment,
                     TextLength(NotedAttachment));
        }
        app->recordingDemo = false;
        app->playingDemo = false;
    }
    if (CrashCatcher::faultWhileReporting) {
        *reinterpret_cast<volatile int*>(TestFaultAddress) = 1; // the test's fault
    }
    if (!HandToReporter()) {
        WriteMinimalReport();
        const char* note = NoReporterNote[0] != '\0'
                                   ? NoReporterNote
                                   : "The crash reporter did not answer: crash.txt holds a "
                                     "minimal report.\n";
        WriteAll(2, note, TextLength(note));
    }
    RestorePreviousHandlers();
    // A signal that was sent (abort, raise) or a trap that has passed is raised again; a fault
    // happens again when the instruction runs once more.
    errno = savedErrno;
    if (!info || info->si_code <= 0 || signal == SIGTRAP || signal == SIGABRT) {
        raise(signal);
    }
}

// The running program's whole path; empty when it cannot be read whole (no /proc mounted).
std::string ExecutablePath() {
    std::string path(1024, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n <= 0) return std::string();
        if (static_cast<size_t>(n) < path.size()) return path.substr(0, static_cast<size_t>(n));
        if (path.size() >= 65536) return std::string();
        path.resize(path.size() * 2); // possibly cut: read again with more room
    }
}

// The reporter: the absolute path TOVINA_CRASH_REPORTER names, else "crashreport" beside the
// running program. Nothing else: a relative setting would run whatever the working folder holds at
// the crash, and a program path that cannot be read whole could name another folder's.
void FindReporter() {
    std::string path;
    std::string why;
    if (const char* named = std::getenv("TOVINA_CRASH_REPORTER"); named && *named) {
        if (named[0] == '/') {
            path = named;
        } else {
            why = std::string("TOVINA_CRASH_REPORTER must be an absolute path, not \"") + named +
                  "\"";
        }
    } else {
        const std::string executable = ExecutablePath();
        if (executable.empty() || executable[0] != '/') {
            why = "the running program's path cannot be read, so no crashreport beside it";
        } else {
            path = executable.substr(0, executable.rfind('/') + 1) + "crashreport";
        }
    }
    if (!path.empty() && path.size() >= sizeof ReporterPath) {
        why = "the path of " + path + " is too long";
        path.clear();
    } else if (!path.empty() && access(path.c_str(), X_OK) != 0) {
        why = path + " cannot be run";
        path.clear();
    }
    CopyText(ReporterPath, sizeof ReporterPath, path.c_str(), path.size());
    const std::string note =
            why.empty() ? std::string()
                        : "No crash reporter (" + why + "): crash.txt holds a minimal report.\n";
    CopyText(NoReporterNote, sizeof NoReporterNote, note.c_str(), note.size());
}

CrashCatcher TheCrashCatcher;

} // namespace

bool CrashCatcher::faultWhileReporting = false;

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
    FindReporter();
    SyncConfiguration();
    InstallThreadStack();
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    // SA_NODEFER: a fault inside the handler reaches it again (as the nested fault it is) instead
    // of the kernel ending the process before the minimal report is written.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < CaughtCount; ++i) {
        sigaction(CaughtSignals[i], &action, &PreviousActions[i]);
    }
    Installed = true;
}

CrashCatcher::~CrashCatcher() { RestorePreviousHandlers(); }

void CrashCatcher::Uninstall() { RestorePreviousHandlers(); }

void CrashCatcher::SyncConfiguration() {
    TheRecord.showReportWindow = showReportWindow;
    TheRecord.allowReportUpload = allowReportUpload;
    CopyText(TheRecord.reportServer, sizeof TheRecord.reportServer, reportServer.data(),
             reportServer.size());
}

void CrashCatcher::NoteApplication(DovraAppBase& app) {
    clock_gettime(CLOCK_MONOTONIC, &AppStarted);
    // The application's own upload fields and attachment, asked for now: the handler cannot run
    // the application's code.
    std::map<std::string, std::string> fields;
    app.AddCrashUploadFields(fields);
    std::string packed;
    for (const auto& [name, value] : fields) packed += name + "\t" + value + "\n";
    CopyText(TheRecord.uploadFields, sizeof TheRecord.uploadFields, packed.data(), packed.size());
    const std::string extra = app.GetCrashAttachmentPath();
    CopyText(NotedAttachment, sizeof NotedAttachment, extra.data(), extra.size());
    SyncConfiguration();
}

const char* CrashCatcher::ReporterPath() { return Dovra::ReporterPath; }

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

} // namespace Dovra
