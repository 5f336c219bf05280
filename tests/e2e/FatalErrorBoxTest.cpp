// The fatal-error box on a real X server (Xvfb) without a window manager, as a new user without
// game data meets it: the box shows the error and waits, takes the keyboard itself, and a click on
// OK, Enter or Escape ends the program with exit status 1.
// Skips itself, saying why, where Xvfb or the X libraries are missing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/XScreenProbe.h"
#include "tests/platform/XTestInput.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tovina::test::XScreenProbe;

// The program started on `display` with the real host, its output in `outPath`.
pid_t StartProgram(const std::string& exe, const std::string& display, const std::string& outPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TOVINA_HOST=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("TOVINA_LOG_STDERR=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = exe;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status once the program has ended by itself within `seconds`; -1 while it runs on.
int WaitForExit(pid_t pid, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    do {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return -1;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// How the user answers the box.
enum class Answer { ClickOk, Enter, Escape };

struct AnswerCase {
    const char* name;
    Answer answer;
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class FatalErrorBox : public testing::TestWithParam<AnswerCase> {};

// The default button's place in the box: its frame is the only long run of black pixels (text
// strokes are short). The middle of the button, or false when there is none.
bool FindDefaultButton(const std::vector<uint32_t>& screen, int screenWidth,
                       const XScreenProbe::Place& box, int& x, int& y) {
    int bestRun = 0;
    for (int row = box.y; row < box.y + box.height; ++row) {
        int run = 0;
        for (int col = box.x; col < box.x + box.width && col < screenWidth; ++col) {
            run = screen[static_cast<size_t>(row) * screenWidth + col] == 0 ? run + 1 : 0;
            if (run >= bestRun && run >= 60) {
                // The frame's top and bottom rows are alike: the lower one wins, and the button's
                // middle lies above it.
                bestRun = run;
                x = col - run / 2;
                y = row - 11;
            }
        }
    }
    return bestRun > 0;
}

TEST_P(FatalErrorBox, ShowsOnARealDesktopAndItsAnswerEndsTheProgramWithOne) {
    tovina::test::XvfbServer xvfb;
    if (!xvfb.Start(1024, 768)) {
        GTEST_SKIP() << "real-window test skipped: " << xvfb.Why();
    }
    XScreenProbe screen;
    tovina::test::XTestInput input;
    if (!screen.Open(xvfb.Display()) || !input.Open(xvfb.Display())) {
        GTEST_SKIP() << "real-window test skipped: the X libraries are missing";
    }
    const XScreenProbe::Place whole{0, 0, 1024, 768};
    const std::vector<uint32_t> empty = screen.Capture(whole);

    // A copy of the program in a folder of its own: no archives and no loose data next to it.
    const std::string folder = tovina::test::ScratchDir() + "/bare-desktop";
    fs::create_directories(folder);
    const std::string exe = folder + "/tovina-cafe";
    fs::copy_file(tovina::test::BuildPath("bin/tovina-cafe"), exe,
                  fs::copy_options::overwrite_existing);
    const std::string outPath = folder + "/output.txt";
    const pid_t pid = StartProgram(exe, xvfb.Display(), outPath);
    ASSERT_GT(pid, 0);

    // The box comes up with the error's caption and stays until it is answered.
    XScreenProbe::Place box;
    bool shown = false;
    int early = -1;
    // A sanitizer build of the whole program starts slowly on a busy machine.
    for (auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until && !shown;) {
        early = WaitForExit(pid, 0.05);
        if (early >= 0) break;
        shown = screen.FindWindow("FATAL ERROR", box);
    }
    if (!shown) {
        if (early < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        FAIL() << "no fatal-error box appeared (exit status " << early << ")\n"
               << ReadText(outPath);
    }
    // The box is drawn in the program's own time once its window shows: the screen is looked at
    // until most of the box's place changed (a busy machine may take seconds).
    std::vector<uint32_t> now;
    size_t changed = 0;
    tovina::test::WaitUntil(
            [&] {
                now = screen.Capture(whole);
                if (now.size() != empty.size()) {
                    return false;
                }
                changed = 0;
                for (int y = box.y; y < box.y + box.height && y < whole.height; ++y) {
                    for (int x = box.x; x < box.x + box.width && x < whole.width; ++x) {
                        const size_t i = static_cast<size_t>(y) * whole.width + x;
                        changed += now[i] != empty[i];
                    }
                }
                return changed > static_cast<size_t>(box.width * box.height / 2);
            },
            60);
    EXPECT_EQ(WaitForExit(pid, 0), -1) << "the program did not wait for OK";
    ASSERT_EQ(now.size(), empty.size());
    EXPECT_GT(changed, static_cast<size_t>(box.width * box.height / 2)) << "the box was not drawn";

    int okX = 0, okY = 0;
    ASSERT_TRUE(FindDefaultButton(now, whole.width, box, okX, okY)) << "no OK button in the box";
    switch (GetParam().answer) {
    case Answer::ClickOk:
        input.MovePointer(okX, okY);
        input.Button(1, true);
        input.Button(1, false);
        break;
    case Answer::Enter:
    case Answer::Escape: {
        // The pointer stays off the box: the keys reach it because it took the focus.
        input.MovePointer(2, 2);
        const unsigned long key = GetParam().answer == Answer::Enter ? 0xFF0D : 0xFF1B;
        input.Key(key, true);
        input.Key(key, false);
        break;
    }
    }
    input.Flush();
    // The program ends after its clean-up and the sanitizers' checks: slow on a busy machine.
    const int status = WaitForExit(pid, 90);
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 1) << ReadText(outPath);
    EXPECT_NE(ReadText(outPath).find("Resource file not found: properties\\resources.xml"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Answers, FatalErrorBox,
                         testing::Values(AnswerCase{"ClickOk", Answer::ClickOk},
                                         AnswerCase{"Enter", Answer::Enter},
                                         AnswerCase{"Escape", Answer::Escape}),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.name);
                         });
