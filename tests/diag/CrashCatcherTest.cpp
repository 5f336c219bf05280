// Faults of every kind, each in a child process: the crash catcher writes "crash.txt" in its
// shapes (CR LF kept), names the faulting function, ends a demo being recorded with its crash
// command, and a fault inside the report ends the process instead of hanging it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/DemoCommand.h"
#include "framework/diag/DemoFile.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/dbghelp/DbgHelp.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;
namespace fs = std::filesystem;

// The faults, kept out of line so that each is a frame of its own with its own name. They do on
// purpose what the compiler warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) void CrashWriteThroughBadPointer() {
    *reinterpret_cast<volatile int*>(static_cast<uintptr_t>(0x10)) = 1;
}

__attribute__((noinline)) void CrashDivideByZero() {
    asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::
                         : "eax", "ecx", "edx");
}

__attribute__((noinline)) void CrashIllegalInstruction() { __builtin_trap(); }

__attribute__((noinline)) void CrashBusError() {
    const std::string path = tovina::test::ScratchDir() + "/bus-error-file";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, 4096) != 0) std::_Exit(90);
    auto* bytes = static_cast<volatile char*>(
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (ftruncate(fd, 0) != 0) std::_Exit(91);
    bytes[0] = 1; // the page has no file behind it any more
}

__attribute__((noinline)) void CrashAbort() { std::abort(); }

__attribute__((noinline)) int CrashRecurse(int depth) {
    volatile char frame[2048];
    frame[0] = static_cast<char>(depth);
    return CrashRecurse(depth + 1) + frame[0];
}

// Not a tail call: this frame stays below the recursion's first one.
__attribute__((noinline)) void CrashStackOverflow() {
    volatile int result = CrashRecurse(0);
    (void)result;
}
#pragma GCC diagnostic pop

struct FaultCase {
    const char* name;
    void (*fault)();
    const char* firstLine; // regular expression of the first line without its CR
    const char* function;  // the faulting function as the stack names it
    int functionFrames;    // at least this many stack lines name it (a recursion's frames)
    const char* caller;    // a caller the stack names too
};

const FaultCase Faults[] = {
        {"segv", CrashWriteThroughBadPointer,
         R"(Exception: Access Violation \(code 0xc0000005\) at address [0-9A-F]{8,} in thread [0-9A-F]+)",
         "CrashWriteThroughBadPointer", 1, "FaultIn"},
        {"fpe", CrashDivideByZero,
         R"(Exception: Integer Divide by Zero \(code 0xc0000094\) at address [0-9A-F]{8,} in thread [0-9A-F]+)",
         "CrashDivideByZero", 1, "FaultIn"},
        {"ill", CrashIllegalInstruction,
         R"(Exception: Illegal Instruction \(code 0xc000001d\) at address [0-9A-F]{8,} in thread [0-9A-F]+)",
         "CrashIllegalInstruction", 1, "FaultIn"},
        {"bus", CrashBusError,
         R"(Exception: In Page Error \(code 0xc0000006\) at address [0-9A-F]{8,} in thread [0-9A-F]+)",
         "CrashBusError", 1, "FaultIn"},
        {"abort", CrashAbort,
         R"(Unknown exception: \(code 0x40000015\) at address [0-9A-F]{8,} in thread [0-9A-F]+)",
         "abort", 1, "FaultIn"},
        {"stack", CrashStackOverflow,
         R"(Exception: Stack Overflow \(code 0xc00000fd\) at address [0-9A-F]{8,} in thread [0-9A-F]+)",
         "CrashRecurse", 16, "CrashStackOverflow"},
};

bool EndedAbnormally(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

std::string FolderFor(const std::string& name) {
    const std::string dir = tovina::test::ScratchDir() + "/crash-" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The child's side: no window, the fault, in its own folder.
__attribute__((noinline)) void FaultIn(const std::string& dir, void (*fault)()) {
    if (chdir(dir.c_str()) != 0) std::_Exit(92);
    CrashCatcher::showReportWindow = false;
    fault();
    std::_Exit(0);
}

class CrashCatcherDeath : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CrashCatcherDeath, WritesTheReportInItsShapes) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const FaultCase& c = GetParam();
    const std::string dir = FolderFor(c.name);
    EXPECT_EXIT(FaultIn(dir, c.fault), EndedAbnormally, "");
    const std::string text = ReadText(dir + "/crash.txt");
    ASSERT_FALSE(text.empty()) << "no crash.txt";
    // Every line ends in CR LF, none in CR CR LF, and the file ends with CR LF.
    EXPECT_EQ(text.find("\r\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    const std::vector<std::string> lines = SplitCrLf(text);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.firstLine))) << lines[0];
    // An abort faults inside the C library; everything else in this program.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Module: (diag_tests|libc\\.so\\.6)")))
            << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("Logical Address: [0-9A-F]{4}:[0-9A-F]{8,}")))
            << lines[2];
    EXPECT_EQ(lines[3], "");
    EXPECT_NE(text.find(c.function), std::string::npos) << text;
    // The stack lines: the fault's own frames, then its callers' (an overflowed stack's too,
    // whose pointer lies in the guard below the stack).
    const std::regex stackLine("[0-9A-F]{8,} [0-9A-F]{8,} .*");
    int functionFrames = 0;
    bool callerFound = false;
    for (const std::string& line : lines) {
        if (!std::regex_match(line, stackLine)) continue;
        if (line.find(c.function) != std::string::npos) ++functionFrames;
        if (line.find(c.caller) != std::string::npos) callerFound = true;
    }
    EXPECT_GE(functionFrames, c.functionFrames) << text;
    EXPECT_TRUE(callerFound) << c.caller << " missing:\n" << text;
    const std::regex registers[] = {
            std::regex("EAX:[0-9A-F]{8,} EBX:[0-9A-F]{8,} ECX:[0-9A-F]{8,} EDX:[0-9A-F]{8,} "
                       "ESI:[0-9A-F]{8,} EDI:[0-9A-F]{8,}"),
            std::regex("EIP:[0-9A-F]{8,} ESP:[0-9A-F]{8,}  EBP:[0-9A-F]{8,}"),
            std::regex("CS:[0-9A-F]{4} SS:[0-9A-F]{4} DS:[0-9A-F]{4} ES:[0-9A-F]{4} "
                       "FS:[0-9A-F]{4} GS:[0-9A-F]{4}"),
            std::regex("Flags:[0-9A-F]{8,}")};
    size_t at = 0;
    while (at < lines.size() && !std::regex_match(lines[at], registers[0])) ++at;
    ASSERT_LT(at + 4, lines.size()) << text;
    for (int k = 1; k < 4; ++k) {
        EXPECT_TRUE(std::regex_match(lines[at + k], registers[k])) << lines[at + k];
    }
    EXPECT_EQ(lines[at + 4], "");
    EXPECT_TRUE(std::regex_match(lines[at + 5],
                                 std::regex("Windows Ver: NT \\d+\\.\\d+ .* Build \\d+")))
            << lines[at + 5];
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashCatcherDeath, ::testing::ValuesIn(Faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashCatcher, MemoryIsReadOnlyWhereTheKernelCanReadIt) {
    ASSERT_TRUE(dbghelp::SymInitialize());
    const uint64_t source[4] = {1, 2, 3, 0xFEEDFACECAFEBEEFull};
    uint64_t copy[4] = {};
    ASSERT_TRUE(dbghelp::ReadProcessMemory(source, copy, sizeof copy));
    EXPECT_EQ(copy[3], source[3]);
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    EXPECT_FALSE(dbghelp::ReadProcessMemory(page, copy, sizeof copy));
    EXPECT_FALSE(dbghelp::IsReadable(page, 8));
    EXPECT_FALSE(dbghelp::ReadProcessMemory(nullptr, copy, sizeof copy));
    munmap(page, 4096);
    // What a failed probe left in the pipe never reaches the next read.
    ASSERT_TRUE(dbghelp::ReadProcessMemory(source + 1, copy, 8));
    EXPECT_EQ(copy[0], 2u);
}

// ---- the faults a report must survive: each writes crash.txt and ends within 10 s ----

#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
// Another thread makes the allocator take its arena lock, so glibc's abort on the damage comes
// with that lock held: a report that needed the heap would wait for it forever.
void BecomeMultiThreaded() {
    static std::thread idle([] { std::this_thread::sleep_for(std::chrono::hours(1)); });
    idle.detach();
}

// A freed block written and freed again (larger than the per-thread caches hold).
__attribute__((noinline)) void CrashFreedBlockFreedAgain() {
    BecomeMultiThreaded();
    char* volatile block = static_cast<char*>(std::malloc(8192));
    char* volatile guard = static_cast<char*>(std::malloc(64));
    std::free(block);
    std::memset(block, 0x5A, 64);
    std::free(block);
    std::free(guard);
}

// A malloc header overwritten: the next block's size becomes nonsense.
__attribute__((noinline)) void CrashMallocHeaderOverwritten() {
    BecomeMultiThreaded();
    char* volatile first = static_cast<char*>(std::malloc(8192));
    char* volatile second = static_cast<char*>(std::malloc(8192));
    volatile size_t* volatile header = reinterpret_cast<size_t*>(second) - 1;
    *header = 0x10;
    std::free(first);
    std::free(second);
}
#pragma GCC diagnostic pop

__attribute__((noinline)) void CrashOnASecondThread() {
    std::thread([] { CrashWriteThroughBadPointer(); }).join();
}

__attribute__((noinline)) void CrashInsideTheHandler() {
    CrashCatcher::faultWhileReporting = true;
    CrashWriteThroughBadPointer();
}

__attribute__((noinline)) void CrashInsideTheReporter() {
    setenv("TOVINA_CRASH_REPORTER_TEST_FAULT", "1", 1);
    CrashWriteThroughBadPointer();
}

struct HardCase {
    const char* name;
    void (*fault)();
    const char* firstLine;
};

const HardCase HardFaults[] = {
        {"heap-freed-twice", CrashFreedBlockFreedAgain, "Unknown exception: (code 0x40000015)"},
        {"heap-header", CrashMallocHeaderOverwritten, "Unknown exception: (code 0x40000015)"},
        {"stack-overflow", CrashStackOverflow, "Exception: Stack Overflow (code 0xc00000fd)"},
        {"second-thread", CrashOnASecondThread, "Exception: Access Violation (code 0xc0000005)"},
        {"in-handler", CrashInsideTheHandler, "Exception: Access Violation (code 0xc0000005)"},
        {"in-reporter", CrashInsideTheReporter, "Exception: Access Violation (code 0xc0000005)"},
};

class CrashCatcherHard : public ::testing::TestWithParam<HardCase> {};

TEST_P(CrashCatcherHard, WritesCrashTxtAndEndsWithinTenSeconds) {
    const HardCase& c = GetParam();
    const std::string name = c.name;
#if defined(__SANITIZE_THREAD__)
    if (name.rfind("heap", 0) == 0 || name == "in-handler") {
        GTEST_SKIP() << "ThreadSanitizer keeps its own heap (a damage is its report, not an "
                        "abort) and takes a fault inside a signal handler itself";
    }
#endif
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator finds the damage; with abort_on_error (CI's setting) it
    // aborts, and that abort is reported. Without it the process only exits.
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (name.rfind("heap", 0) == 0 &&
        (!asan || std::string(asan).find("abort_on_error=1") == std::string::npos)) {
        GTEST_SKIP() << "AddressSanitizer ends a damaged heap by exit unless abort_on_error=1";
    }
#endif
    // A fresh process runs the fault: some of these start a thread, which a fork of a process
    // with threads (the test program's) may not do under ThreadSanitizer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fresh process has a scratch folder of its own: the parent's folder travels in the
    // environment.
    std::string variable = "TOVINA_CRASH_DIR_" + name;
    for (char& ch : variable) {
        if (ch == '-') ch = '_';
    }
    const char* inherited = std::getenv(variable.c_str());
    const std::string dir = inherited ? std::string(inherited) : FolderFor(name);
    setenv(variable.c_str(), dir.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(FaultIn(dir, c.fault), EndedAbnormally, "");
    const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    const std::string text = ReadText(dir + "/crash.txt");
    ASSERT_FALSE(text.empty()) << "no crash.txt";
    EXPECT_EQ(text.rfind(c.firstLine, 0), 0u) << text;
    EXPECT_NE(text.find("EIP:"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The figures for the record (ctest's output keeps them).
    std::printf("%s: crash.txt after %.2f s\n%s\n", c.name, seconds, text.c_str());
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashCatcherHard, ::testing::ValuesIn(HardFaults),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (ch == '-') ch = '_';
                             }
                             return n;
                         });

TEST(CrashCatcher, ADemoBeingRecordedEndsWithTheCrashCommandAndReadsBack) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = FolderFor("demo");
    const std::string demo = dir + "/crashed.dmo";
    EXPECT_EXIT(
            {
                auto* app = new DovraAppBase();
                app->productVersion = "1.0";
                app->productName = "CrashProbe";
                app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
                app->recordingDemo = true;
                app->demoPath = demo;
                app->updatesRun = 3;
                app->diagnostics->DemoWriteCommand(7);
                app->updatesRun = 5;
                FaultIn(dir, CrashWriteThroughBadPointer);
            },
            EndedAbnormally, "");
    DemoFile file;
    std::string error;
    ASSERT_TRUE(ReadDemoFileFrom(demo, "1.0", file, error)) << error;
    EXPECT_EQ(file.lastUpdate, 5u);
    // Command 7 at update 3 (10 bits), then the crash command at update 5: delta 2, flag 0, 31.
    ASSERT_EQ(file.stream.size(), 3u);
    const uint32_t bits = file.stream[0] | file.stream[1] << 8 | file.stream[2] << 16;
    EXPECT_EQ(bits & 0x3FF, 3u | 7u << 5);
    EXPECT_EQ((bits >> 10) & 0x3FF, 2u | 31u << 5);
    const std::string report = ReadText(dir + "/crash.txt");
    EXPECT_NE(report.find("\r\n\r\nProduct: CrashProbe\r\n"), std::string::npos) << report;
}

// A crash long after the last command: the fillers of the whole gap, then the crash command at
// the crash's update, whatever the gap (a long one outgrows any fixed tail).
class CrashCatcherDemoGap : public ::testing::TestWithParam<int> {};

TEST_P(CrashCatcherDemoGap, TheDemoEndsWithTheCrashCommandAtTheCrashsUpdate) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const int gap = GetParam();
    const std::string dir = FolderFor("demo-gap-" + std::to_string(gap));
    const std::string demo = dir + "/crashed.dmo";
    // Commands before the gap, so the stream's last byte is a partial one the tail continues.
    constexpr int Recorded = 3;
    EXPECT_EXIT(
            {
                auto* app = new DovraAppBase();
                app->productVersion = "1.0";
                app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
                app->recordingDemo = true;
                app->demoPath = demo;
                for (int i = 0; i < Recorded; ++i) {
                    app->updatesRun = 1 + i;
                    app->diagnostics->DemoWriteCommand(DEMO_MOUSE_ENTERED);
                }
                app->updatesRun = Recorded + gap;
                FaultIn(dir, CrashWriteThroughBadPointer);
            },
            EndedAbnormally, "");
    DemoFile file;
    std::string error;
    ASSERT_TRUE(ReadDemoFileFrom(demo, "1.0", file, error)) << error;
    EXPECT_EQ(file.lastUpdate, static_cast<uint32_t>(Recorded + gap));
    // Every command of the stream: (update, code); the last must be 31 at the crash's update.
    size_t bit = 0;
    auto take = [&](int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= file.stream.size()) return ~0u;
            value |= static_cast<uint32_t>(file.stream[bit / 8] >> (bit % 8) & 1) << i;
        }
        return value;
    };
    std::vector<std::pair<int, uint32_t>> commands;
    int update = 0;
    while (bit + 10 <= 8 * file.stream.size()) {
        update += static_cast<int>(take(DemoDeltaBits));
        ASSERT_EQ(take(1), 0u) << "a mouse command at bit " << bit;
        commands.emplace_back(update, take(DemoCodeBits));
    }
    const size_t fillers = static_cast<size_t>((gap - 1) / DemoMaxDelta);
    ASSERT_EQ(commands.size(), Recorded + fillers + 1);
    for (int i = 0; i < Recorded; ++i) {
        EXPECT_EQ(commands[static_cast<size_t>(i)],
                  std::make_pair(1 + i, uint32_t(DEMO_MOUSE_ENTERED)));
    }
    for (size_t i = Recorded; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].second, uint32_t(DEMO_NOTHING)) << i;
    }
    EXPECT_EQ(commands.back().first, Recorded + gap);
    // Nothing after the crash command but the zero bits of its last byte.
    EXPECT_EQ(file.stream.size(), (bit + 7) / 8);
}

INSTANTIATE_TEST_SUITE_P(Gaps, CrashCatcherDemoGap, ::testing::Values(15, 16, 10000),
                         [](const auto& info) { return "updates" + std::to_string(info.param); });

TEST(CrashReportText, UnknownCodesTakeTheUnknownForm) {
    EXPECT_EQ(FormatExceptionLine(0xC0000005, 0x401000, 0x1A),
              "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread 1A\r\n");
    EXPECT_EQ(FormatExceptionLine(0x12345678, 0x10, 0x2),
              "Unknown exception: (code 0x12345678) at address 00000010 in thread 2\r\n");
    EXPECT_STREQ(ExceptionName(0x00000000), "Wait 0");
    EXPECT_EQ(ExceptionName(0xFFFFFFFF), nullptr);
    EXPECT_EQ(ExceptionCodeOfSignal(SIGFPE, FPE_FLTDIV, false), 0xC000008Eu);
    EXPECT_EQ(ExceptionCodeOfSignal(SIGBUS, BUS_ADRALN, false), 0x80000002u);
    EXPECT_EQ(ExceptionCodeOfSignal(SIGSEGV, SEGV_MAPERR, true), 0xC00000FDu);
    EXPECT_EQ(ExceptionCodeOfSignal(SIGTRAP, TRAP_BRKPT, false), 0x80000003u);
}

} // namespace
