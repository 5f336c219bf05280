/*
 * Exercises the Win32-style service calls on the headless host, which supplies a virtual clock, a
 * settable desktop, queued dialog answers and failures on demand. A test sets the host up through
 * Headless(), calls a win32 function, then checks the result, the last error or what the host
 * recorded. The host, the library registry, the debug log and the URL opener outlive a single
 * test, so tests that depend on a clean state clear it first, and several undo their own changes
 * before they end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/host/HeadlessHost.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Shell.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

using namespace win32;

// ProductVersionOfTheExecutable reads this text back out of the running program, so the two
// literals must agree. Its 12 characters plus the terminator are the 13 checked there as the value
// length.
TOVINA_PRODUCT_VERSION("9.8.7.6-test");
// Filed under table 040904E4, while the product version is found under 040904B0. The test uses the
// difference to show that a lookup stays within the table it names.
TOVINA_VERSION_RESOURCE("\\StringFileInfo\\040904E4\\CompanyName", "Qeldar Games");

namespace {

// Needs the headless host to be in place already, since the pointer is dereferenced straight away.
host::HeadlessHost& Headless() { return *host::Headless(); }

TEST(Win32Time, ClocksFollowTheHostAndSleepAdvancesIt) {
    DWORD before = GetTickCount();
    LARGE_INTEGER c0 = 0;
    LARGE_INTEGER frequency = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A million counts a second makes one count a microsecond, so the 250 + 1000 ms that pass
    // below must show as 1,250,000 counts.
    EXPECT_EQ(frequency, 1000000);
    ASSERT_TRUE(QueryPerformanceCounter(&c0));
    Headless().AdvanceMs(250);
    EXPECT_EQ(GetTickCount() - before, 250u);
    // Exact equality can be asked for because the virtual clock stands still between the two
    // calls.
    EXPECT_EQ(timeGetTime(), GetTickCount());
    Sleep(1000); // the main thread: the virtual clock moves at once
    EXPECT_EQ(GetTickCount() - before, 1250u);
    LARGE_INTEGER c1 = 0;
    QueryPerformanceCounter(&c1);
    EXPECT_EQ(c1 - c0, 1250000);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}

// Thread body; arg must point to a std::atomic<DWORD>. The id is stored last, so a non-zero value
// tells the waiting test that the checks above it have run. The library tests use only this
// function's address, as a value to compare.
void CountThread(void* arg) {
    auto* ids = static_cast<std::atomic<DWORD>*>(arg);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    ids->store(GetCurrentThreadId());
}

TEST(Win32Threads, BeginThreadRunsWithItsOwnId) {
    std::atomic<DWORD> otherId{0};
    // A failed start is reported as -1, not 0, both here and for the null procedure at the end.
    ASSERT_NE(_beginthread(CountThread, 0, &otherId), static_cast<uintptr_t>(-1));
    EXPECT_TRUE(tovina::test::WaitUntil([&] { return otherId.load() != 0; }, 60));
    EXPECT_NE(otherId.load(), GetCurrentThreadId());
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL)
            << "priorities are per thread";
    EXPECT_EQ(_beginthread(nullptr, 0, nullptr), static_cast<uintptr_t>(-1));
}

TEST(Win32MessageBox, ButtonsAndAnswersThroughTheHost) {
    // Exactly four recorded boxes are expected further down, so the test starts from a reset host.
    Headless().Reset();
    EXPECT_EQ(MessageBoxW(nullptr, u"Keep it?", u"Qeldar Hardware", MB_YESNO | MB_ICONQUESTION),
              IDYES);
    // A queued answer is a zero-based button index: 1 picks No from Yes/No, and Cancel from
    // OK/Cancel below. With nothing queued, the first box was answered with its first button.
    Headless().QueueMessageBoxAnswer(1);
    EXPECT_EQ(MessageBoxW(nullptr, u"Keep it?", u"Qeldar Hardware", MB_YESNO | MB_ICONQUESTION),
              IDNO);
    // The byte E9 is not valid UTF-8 here and is read as Latin-1, and the null caption turns into
    // "Error"; both show up in boxes[2].
    EXPECT_EQ(MessageBoxA(nullptr, "caf\xE9", nullptr, MB_OK | MB_ICONERROR), IDOK);
    Headless().QueueMessageBoxAnswer(1);
    EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_OKCANCEL), IDCANCEL);
    auto boxes = Headless().MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::u16string>{u"Yes", u"No"}));
    EXPECT_FALSE(boxes[0].error);
    EXPECT_EQ(boxes[2].text, u"caf\u00E9");
    EXPECT_EQ(boxes[2].caption, u"Error");
    EXPECT_TRUE(boxes[2].error);
}

TEST(Win32SystemMetrics, FollowTheDesktop) {
    Headless().SetDesktop({800, 600, 32, 60}, false);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 800);
    EXPECT_LT(GetSystemMetrics(SM_CYFULLSCREEN), 600)
            << "an 800 x 600 game cannot fit in a window here";
    EXPECT_EQ(GetSystemMetrics(SM_TABLETPC), 0);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 800);
    EXPECT_LE(work.bottom, 600);
    // Starts as TRUE so that the FALSE found afterwards must have been written by the call.
    BOOL active = TRUE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
    // The 800 x 600 desktop is host state that later tests would otherwise see.
    Headless().Reset();
}

TEST(Win32DebugOutput, LogKeepsTextAndHostNotes) {
    // The log builds up across calls, so it has to be emptied before its whole text can be
    // compared.
    ClearDebugOutputLog();
    OutputDebugStringA("Seconds       = 1.5\r\n");
    OutputDebugStringW(u"wide \u00E9\r\n");
    OutputDebugStringA(nullptr);
    host::Log("host note");
    // Debug strings are kept exactly as passed, wide text is stored as UTF-8, null adds nothing,
    // and a host note gains a newline.
    EXPECT_EQ(DebugOutputLog(), "Seconds       = 1.5\r\nwide \xC3\xA9\r\nhost note\n");
}

// These signatures must match the exported functions exactly: the casts from FARPROC check
// nothing, and a mismatch would only show when the pointer is called.
typedef DWORD (*SizeFn)(LPCSTR, LPDWORD);
typedef BOOL (*InfoFn)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL (*QueryFn)(LPCVOID, LPCSTR, LPVOID*, UINT*);
typedef HRESULT (*FolderFn)(HWND, int, HANDLE, DWORD, LPSTR);

TEST(Win32Library, KnownNamesArePresentOrAbsent) {
    for (const char* present :
         {"version.dll", "DDRAW.DLL", "dsound.dll", "user32.dll", "shell32.dll", "shfolder.dll"}) {
        HMODULE module = LoadLibraryA(present);
        EXPECT_NE(module, nullptr) << present;
        EXPECT_TRUE(FreeLibrary(module));
    }
    for (const char* absent :
         {"d3d8.dll", "fmod.dll", "PASSWORD.CPL", "j2k-codec.dll", "nothing.dll", ""}) {
        EXPECT_EQ(LoadLibraryA(absent), nullptr) << absent;
    }
    HMODULE user32 = LoadLibraryA("user32.dll");
    EXPECT_EQ(GetProcAddress(user32, "GetLastInputInfo"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // The address of a local is a handle that no load returned, so the lookup has to answer null
    // for it.
    int bogus = 0;
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&bogus), "x"), nullptr);

    // A test can make DirectX look missing.
    Headless().FailOperation("LoadLibraryA:ddraw.dll", 1);
    // The failure was ordered for one call: this load uses it up and the next one succeeds.
    EXPECT_EQ(LoadLibraryA("ddraw.dll"), nullptr);
    EXPECT_NE(LoadLibraryA("ddraw.dll"), nullptr);

    // The name is among the absent ones above; registering a procedure under it is what makes it
    // loadable.
    RegisterLibraryProc("j2k-codec.dll", "J2K_Open", reinterpret_cast<FARPROC>(&CountThread));
    // Directory and letter case are ignored, so this full path finds the name registered in lower
    // case.
    HMODULE codec = LoadLibraryA("C:\\Program Files\\J2K-CODEC.DLL");
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(GetProcAddress(codec, "J2K_Open"), reinterpret_cast<FARPROC>(&CountThread));
    // Without this, repeating the test in one process would find the name present where it is
    // expected to be absent.
    UnregisterLibrary("j2k-codec.dll");
    EXPECT_EQ(LoadLibraryA("j2k-codec.dll"), nullptr);

    RegisterExport("SparkleEffect", reinterpret_cast<FARPROC>(&CountThread));
    EXPECT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "SparkleEffect"),
              reinterpret_cast<FARPROC>(&CountThread));
    EXPECT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "Missing"), nullptr);
}

// The product version is read the way the application does it: through "version.dll".
TEST(Win32Module, ProductVersionOfTheExecutable) {
    char path[256];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(length, 0u);
    EXPECT_TRUE(std::string(path).find("platform_tests") != std::string::npos) << path;

    HMODULE version = LoadLibraryA("version.dll");
    auto size = reinterpret_cast<SizeFn>(GetProcAddress(version, "GetFileVersionInfoSizeA"));
    auto info = reinterpret_cast<InfoFn>(GetProcAddress(version, "GetFileVersionInfoA"));
    auto query = reinterpret_cast<QueryFn>(GetProcAddress(version, "VerQueryValueA"));
    ASSERT_TRUE(size && info && query);
    DWORD handle = 0;
    // The order is fixed: the size call tells how big the block must be, the info call fills it,
    // and the queries read from the filled block.
    DWORD bytes = size(path, &handle);
    ASSERT_GT(bytes, 0u);
    std::vector<char> block(bytes);
    ASSERT_TRUE(info(path, handle, bytes, block.data()));
    void* value = nullptr;
    UINT valueLength = 0;
    ASSERT_TRUE(query(block.data(), "\\StringFileInfo\\040904B0\\ProductVersion", &value,
                      &valueLength));
    EXPECT_STREQ(static_cast<char*>(value), "9.8.7.6-test");
    EXPECT_EQ(valueLength, 13u);
    // Key paths ignore letter case, so this finds the company name declared at the top.
    EXPECT_TRUE(
            query(block.data(), "\\stringfileinfo\\040904e4\\CompanyName", &value, &valueLength));
    EXPECT_FALSE(query(block.data(), "\\StringFileInfo\\040904E4\\ProductVersion", &value,
                       &valueLength));

    char small[8];
    // On truncation the result equals the buffer size, 8, with 7 characters and a terminator
    // written. A result below the size therefore means that the whole path fitted.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST(Win32Module, FilesWithoutAResourceHaveNone) {
    std::string dir = tovina::test::ScratchDir();
    std::string text = dir + "/plain.txt";
    std::ofstream(text) << "not an executable";
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA(text.c_str(), &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA((dir + "/missing").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A damaged ELF header (section table far outside the file) is refused, not read.
    std::string elf(64, '\0');
    std::memcpy(elf.data(),
                "\x7F"
                "ELF\x02\x01",
                6);
    // In a 64-bit little-endian ELF header the section table offset fills bytes 0x28 to 0x2F, so
    // these two bytes make it 0x7F0000000000007F. With 0xFFFF entries of 64 bytes, the table would
    // lie far beyond this 64-byte file.
    elf[0x28] = '\x7F';
    elf[0x2F] = '\x7F';
    elf[0x3A] = 64;
    elf[0x3C] = '\xFF';
    elf[0x3D] = '\xFF';
    std::ofstream(dir + "/bad.elf", std::ios::binary) << elf;
    EXPECT_EQ(GetFileVersionInfoSizeA((dir + "/bad.elf").c_str(), &handle), 0u);
}

TEST(Win32Shell, OnlyWebAndMailAddressesLaunch) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
            {"http://example.com/", true},
            {"HTTPS://example.com/a?b=c", true},
            {"mailto:someone@example.com", true},
            {"file:///etc/passwd", false},
            {"javascript:alert(1)", false},
            {"/usr/bin/xterm", false},
            {"http://", false},
            {"http://a b", false},
            {"http://a\nb", false},
            {"-http://x", false},
            {"ftp://example.com", false},
            {"", false},
    };
    for (const auto& c : cases) {
        HINSTANCE result = ShellExecuteA(nullptr, "open", c.url, nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecuteA returns a number in the form of a handle, and values above 32 mean
        // success.
        EXPECT_EQ(reinterpret_cast<intptr_t>(result) > 32, c.ok) << c.url;
    }
    EXPECT_LE(reinterpret_cast<intptr_t>(
                      ShellExecuteA(nullptr, "runas", "http://x.com", nullptr, nullptr, 1)),
              32);
    auto launched = LaunchedUrls();
    // Three of the cases launch, and the list may already hold addresses from other tests, so the
    // check counts back from the end to the first of the three.
    ASSERT_GE(launched.size(), 3u);
    EXPECT_EQ(launched[launched.size() - 3], "http://example.com/");
}

// The opener gets the address as one argument; no shell ever sees it.
TEST(Win32Shell, OpenerGetsTheAddressAsOneArgument) {
    std::string dir = tovina::test::ScratchDir();
    std::string script = dir + "/opener.sh";
    std::string out = dir + "/opener.out";
    {
        std::ofstream s(script);
        // The script writes its argument count, a bar and the first argument, so "1|" followed by
        // the address proves that nothing was split.
        s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out << "'\n";
    }
    ::chmod(script.c_str(), 0700);
    SetUrlOpener(script);
    // A shell would run the parts in $() and backquotes and create the file "pwned", whose absence
    // is checked at the end. The space is written as %20 because a plain one is refused.
    std::string url = "http://example.com/$(touch%20" + dir + "/pwned);`id`";
    HINSTANCE result = ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Cleared before the assertion, which leaves the function on failure and would keep this
    // opener set for later tests.
    SetUrlOpener("");
    ASSERT_GT(reinterpret_cast<intptr_t>(result), 32);
    // The opener runs as a process of its own: its line may come late on a busy machine.
    std::string got;
    tovina::test::WaitUntil(
            [&] {
                // Reopened on each try: the file may not exist yet, or may have been created by
                // the redirection but still be empty.
                std::ifstream in(out);
                return std::getline(in, got) && !got.empty();
            },
            60);
    EXPECT_EQ(got, "1|" + url);
    struct stat info {};
    EXPECT_NE(::stat((dir + "/pwned").c_str(), &info), 0);
}

TEST(Win32Shell, ApplicationDataFolders) {
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), 0);
    EXPECT_EQ(std::string(path), tovina::test::ScratchDir() + "/data");
    auto fn = reinterpret_cast<FolderFn>(
            GetProcAddress(LoadLibraryA("shfolder.dll"), "SHGetFolderPathA"));
    ASSERT_NE(fn, nullptr);
    // The create flag is combined with the folder id and must not disturb its lookup; the per-user
    // folder is the same directory as the common one.
    ASSERT_EQ(fn(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_DEFAULT, path), 0);
    EXPECT_EQ(std::string(path), tovina::test::ScratchDir() + "/data");
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
}

TEST(Win32Process, CommandLineQuotesLikeWindows) {
    // Only arguments with a space or a quote are wrapped in quotes, so -play stays bare, and an
    // inner quote gets a backslash.
    EXPECT_EQ(JoinCommandLine({"/opt/tovina cafe/game", "-play", "a b", "q\"t"}),
              "\"/opt/tovina cafe/game\" -play \"a b\" \"q\\\"t\"");
    std::string line = GetCommandLineA();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0], '"');
}

} // namespace
