// Every test process runs on the headless host with a scratch home of its own, so settings,
// data folders, locks and sockets never touch the user's or another test's.
// The settings and data folders are made afresh before each test, so no test depends on the
// tests that ran before it in the same process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestEnv.h"

namespace {

// A folder of this process's own in the temporary folder (TMPDIR, else /tmp). One that cannot be
// made ends the run and says why: the temporary folder itself never stands in for it, as the run
// would then fill it (and empty it at the end).
std::string MakeScratch() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    std::string pattern = (temporary / "tovina-test-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) {
        const std::string why = error ? error.message() : std::strerror(errno);
        std::fprintf(stderr, "the test's scratch folder cannot be made in %s: %s\n",
                     error ? "the temporary folder" : temporary.c_str(), why.c_str());
        std::exit(2);
    }
    return pattern;
}

// The scratch folder goes when the process ends, by the end of main or by exit() in a test (as
// the batch runner's probe does on purpose), unless TOVINA_KEEP_SCRATCH is set. Only the process
// that made it removes it: a child forked without exec (a death test of the "fast" style) that
// calls exit() leaves it to its parent.
void RemoveScratchAtExit() {
    static const pid_t maker = getpid();
    std::atexit([] {
        if (getpid() == maker && !std::getenv("TOVINA_KEEP_SCRATCH")) {
            std::error_code ignored;
            std::filesystem::remove_all(tovina::test::ScratchDir(), ignored);
        }
    });
}

// Whether text matches a pattern of the test filter's kind ('*' any run of characters, '?' any
// one character).
bool MatchesPattern(const char* pattern, const char* text) {
    // The last '*' seen and the text it stands for so far: a mismatch lets it take one more
    // character.
    const char* star = nullptr;
    const char* taken = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            taken = text;
        } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            pattern = star + 1;
            text = ++taken;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

// Whether a name matches any of the ':'-separated patterns.
bool MatchesAnyPattern(const std::string& patterns, const std::string& name) {
    size_t from = 0;
    for (;;) {
        const size_t end = patterns.find(':', from);
        const std::string one = patterns.substr(from, end - from);
        if (MatchesPattern(one.c_str(), name.c_str())) {
            return true;
        }
        if (end == std::string::npos) {
            return false;
        }
        from = end + 1;
    }
}

// Whether the test framework will run the test of that full name ("Suite.Name") under the filter
// it was given ("positive patterns[-negative patterns]", GTEST_FILTER or --gtest_filter): a
// disabled test (suite or name beginning with "DISABLED_") runs only when asked for.
bool WillRun(const std::string& suite, const std::string& test, const std::string& filter) {
    const bool disabled = suite.rfind("DISABLED_", 0) == 0 || test.rfind("DISABLED_", 0) == 0;
    if (disabled && !GTEST_FLAG_GET(also_run_disabled_tests)) {
        return false;
    }
    const std::string name = suite + "." + test;
    const size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const std::string negative =
            dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    return MatchesAnyPattern(positive.empty() ? "*" : positive, name) &&
           (negative.empty() || !MatchesAnyPattern(negative, name));
}

// A batch of the program's tests run in this one process: TOVINA_TEST_BATCH="i/n" (1 <= i <= n)
// keeps every n-th test from the i-th, in the order the program lists them, of the tests the test
// framework will run (a disabled test, or one the filter leaves out, is never in a batch). The
// checked builds' ctest runs the unit folders so (cmake/Tovina.cmake): under the sanitizers a
// process's start costs far more than most tests. The variable is cleared here, so that the
// programs a test starts (its own child roles, death tests) run exactly what they are told. False
// when the variable is malformed; `held` is the number of tests the batch holds, each of which
// starts (-1 without a batch).
bool SelectBatch(int& held) {
    held = -1;
    const char* batch = std::getenv("TOVINA_TEST_BATCH");
    if (!batch) {
        return true;
    }
    int index = 0;
    int count = 0;
    char end = 0;
    const bool valid = std::sscanf(batch, "%d/%d%c", &index, &count, &end) == 2 && count >= 1 &&
                       index >= 1 && index <= count;
    unsetenv("TOVINA_TEST_BATCH");
    if (!valid) {
        return false;
    }
    held = 0;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    const std::string given = GTEST_FLAG_GET(filter);
    std::string filter;
    int position = 0;
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const std::string name = suite.GetTestInfo(t)->name();
            if (!WillRun(suite.name(), name, given)) {
                continue;
            }
            if (position++ % count != index - 1) {
                continue;
            }
            filter += filter.empty() ? "" : ":";
            filter += std::string(suite.name()) + "." + name;
            ++held;
        }
    }
    // An empty batch runs nothing rather than everything.
    GTEST_FLAG_SET(filter, filter.empty() ? "-*" : filter);
    return true;
}

// The test framework's premature-exit file, kept by this process alone: TEST_PREMATURE_EXIT_FILE
// names a file that stands while the tests run and is removed when the run is over, so a file
// left behind says the process ended inside a test (a test that calls exit() returns 0 and
// would silently skip the rest of its batch). The batch runner (tests/support/RunBatch.cmake)
// fails such a batch and shows the file: the test that was running and how many of the batch's
// had started. The variable is cleared, so that the programs a test starts (its child roles,
// which may end early on purpose) neither make nor remove the file.
class RunMarker : public ::testing::EmptyTestEventListener {
public:
    explicit RunMarker(int held) : held_(held) {
        if (const char* path = std::getenv("TEST_PREMATURE_EXIT_FILE")) {
            path_ = path;
            unsetenv("TEST_PREMATURE_EXIT_FILE");
            Write("no test started yet");
        }
    }

    bool Active() const { return !path_.empty(); }
    int Started() const { return started_; }

    void OnTestStart(const ::testing::TestInfo& info) override {
        ++started_;
        if (!Active()) {
            return;
        }
        Write("test " + std::to_string(started_) +
              (held_ >= 0 ? " of " + std::to_string(held_) : std::string()) + ", " +
              info.test_suite_name() + "." + info.name());
    }

    // The run is over: the file goes.
    void Finish() const {
        if (Active()) {
            std::remove(path_.c_str());
        }
    }

private:
    void Write(const std::string& text) const {
        if (FILE* file = std::fopen(path_.c_str(), "w")) {
            std::fprintf(file, "%s\n", text.c_str());
            std::fclose(file);
        }
    }

    std::string path_;
    int held_ = -1;
    int started_ = 0;
};

// The standard places of the settings and of the program's data ($XDG_CONFIG_HOME and
// $XDG_DATA_HOME), made afresh before each test: a test starts from no settings and no player data
// whatever the tests before it in the same process left there (a batch runs several), so no test
// depends on which ones ran before it.
class FreshFolders : public ::testing::EmptyTestEventListener {
public:
    explicit FreshFolders(std::vector<std::filesystem::path> folders)
        : folders_(std::move(folders)) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        for (const std::filesystem::path& folder : folders_) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            if (!error) {
                std::filesystem::create_directories(folder, error);
            }
            if (error) {
                std::fprintf(stderr, "the test folder %s cannot be made afresh: %s\n",
                             folder.c_str(), error.message().c_str());
            }
        }
    }

private:
    std::vector<std::filesystem::path> folders_;
};

} // namespace

namespace tovina::test {

const std::string& ScratchDir() {
    static const std::string dir = MakeScratch();
    return dir;
}

std::string SourcePath(const std::string& relative) {
    return std::string(TOVINA_SOURCE_DIR) + "/" + relative;
}

std::string BuildPath(const std::string& relative) {
    return std::string(TOVINA_BUILD_DIR) + "/" + relative;
}

} // namespace tovina::test

int main(int argc, char** argv) {
    // SDL loads the D-Bus library at run time and unloads it when it quits; kept loaded, the
    // library's own blocks still name it when the leak check runs at exit, so scripts/lsan.supp
    // can tell them from ours.
    dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NODELETE);
    const std::string& scratch = tovina::test::ScratchDir();
    RemoveScratchAtExit();
    namespace fs = std::filesystem;
    for (const char* sub : {"config", "data", "runtime", "tmp", "locks"}) {
        fs::create_directories(fs::path(scratch) / sub);
    }
    fs::permissions(fs::path(scratch) / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The machine's temporary folder as the single-instance lock sees it (a shared one, as /tmp):
    // test processes side by side never meet each other's locks, nor the player's.
    fs::permissions(fs::path(scratch) / "locks", fs::perms::all | fs::perms::sticky_bit,
                    fs::perm_options::replace);
    setenv("TOVINA_TEST_LOCK_ROOT", (scratch + "/locks").c_str(), 1);
    setenv("HOME", scratch.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch + "/runtime").c_str(), 1);
    setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
    // A real window in a test (on Xvfb) draws through SDL's software renderer into the X
    // server's own framebuffer. The default would load the software GL driver, an outside
    // library that keeps blocks in its statics until it is unloaded (LeakSanitizer then sees them
    // lost) and syncs its worker threads in ways ThreadSanitizer cannot see. Our code presents
    // the same way through either renderer.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    // A change of the live widget tree off the main thread ends the process at the call
    // (WidgetManager::CheckTreeThread), in this process and in the games it starts.
    setenv("TOVINA_TREE_THREAD_CHECK", "abort", 1);
    if (!std::getenv("TOVINA_HOST_KEEP")) {
        setenv("TOVINA_HOST", "headless", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int held = -1;
    if (!SelectBatch(held)) {
        std::fprintf(stderr, "TOVINA_TEST_BATCH must read i/n with 1 <= i <= n\n");
        return 2;
    }
    auto* marker = new RunMarker(held);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(marker); // owned by the framework
    listeners.Append(new FreshFolders({fs::path(scratch) / "config", fs::path(scratch) / "data"}));
    int result = RUN_ALL_TESTS();
    // A batch that started fewer tests than it holds lost some on the way (a name its filter
    // could not express): as much a failure as a test that ended the process.
    if (held >= 0 && marker->Started() < held) {
        std::fprintf(stderr, "the batch started %d of the %d tests it holds\n", marker->Started(),
                     held);
        result = 1;
    }
    marker->Finish();
    return result; // the scratch folder goes at exit (RemoveScratchAtExit)
}
