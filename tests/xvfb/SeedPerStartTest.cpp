// Each start of the built game in a real window draws its own seed: the run's seed (which both
// random generators follow, so it decides the café's clients and orders) is the tick count, and
// the tick count runs from the machine's start, not from the program's. The game is started twice
// on a private X server (Xvfb) as scripts/run starts it, each start recording a demo, and closed
// with Alt+F4 as a player would; each demo's header holds the seed its run drew.
// Skips itself, saying why, where Xvfb or the X libraries are missing.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/platform/XTestInput.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/xvfb/GameWindow.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr unsigned long kAltKeysym = 0xFFE9; // XK_Alt_L
constexpr unsigned long kF4Keysym = 0xFFC1;  // XK_F4
constexpr uint32_t kDemoMagic = 0x42BEEF78;

// Milliseconds since the machine started, time asleep included, wrapped to 32 bits as a tick
// count is.
uint32_t MachineTicks() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

class SeedPerStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.Start(1024, 768)) {
            GTEST_SKIP() << "real-window starts skipped: " << xvfb.Why();
        }
        if (!window.Open(xvfb.Display(), "Tovina Cafe") || !keys.Open(xvfb.Display())) {
            GTEST_SKIP() << "real-window starts skipped: " << window.Why();
        }
    }

    void TearDown() override {
        if (game > 0) {
            tovina::test::KillChild(game);
        }
    }

    // Starts the game recording into `demo`, waits for its window, closes it with Alt+F4 and
    // answers the seed the demo holds, with the machine's tick count just before the start and
    // just after the end.
    void RunOnce(const std::string& demo, uint32_t& seed, uint32_t& before, uint32_t& after) {
        tovina::test::ChildProgram program;
        program.program = tovina::test::BuildPath("bin/tovina-cafe");
        program.dropEnv = {"TOVINA_HOST", "DISPLAY", "TOVINA_DEMO"};
        program.addEnv = {"DISPLAY=" + xvfb.Display(), "SDL_AUDIODRIVER=dummy",
                          "TOVINA_DEMO=-record -demofile " + demo};
        program.outputPath = demo + ".out";
        before = MachineTicks();
        game = tovina::test::StartChild(program);
        ASSERT_GT(game, 0) << "the game could not be started";
        // Sanitizer builds start several times slower than a plain one.
        ASSERT_TRUE(window.WaitForWindow(seconds(90)))
                << "no game window: " << tovina::test::ReadFile(program.outputPath);
        window.WaitForStill(seconds(20));
        // Alt+F4 again now and then: a press that lands while the game still loads may be lost.
        int ended = -1;
        for (int tries = 0; tries < 12 && ended < 0; ++tries) {
            keys.Key(kAltKeysym, true);
            keys.Key(kF4Keysym, true);
            keys.Key(kF4Keysym, false);
            keys.Key(kAltKeysym, false);
            keys.Flush();
            ended = ExitWithin(seconds(10));
        }
        if (ended >= 0) {
            game = -1; // collected
        }
        after = MachineTicks();
        ASSERT_EQ(ended, 0) << tovina::test::ReadFile(program.outputPath);

        std::ifstream in(demo, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 12u) << "no demo was written";
        ASSERT_EQ(LittleEndian32(bytes, 0), kDemoMagic);
        seed = LittleEndian32(bytes, 8);
    }

    // The game's exit status once it has ended within `limit`; -1 while it runs on.
    int ExitWithin(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            if (waitpid(game, &status, WNOHANG) == game) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

    tovina::test::XvfbServer xvfb;
    tovina::test::GameWindow window;
    tovina::test::XTestInput keys;
    pid_t game = -1;
};

TEST_F(SeedPerStart, TwoStartsDrawDifferentSeedsFromTheMachinesTickCount) {
    const std::string folder = tovina::test::ScratchDir() + "/seed-per-start";
    fs::create_directories(folder);
    uint32_t seeds[2] = {}, before[2] = {}, after[2] = {};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("start " + std::to_string(run + 1));
        RunOnce(folder + "/start" + std::to_string(run) + ".dmo", seeds[run], before[run],
                after[run]);
        if (HasFatalFailure()) return;
        // The seed is the machine's tick count at the start (unsigned differences keep this
        // right across the count's wrap), not the few milliseconds the program has run.
        EXPECT_LE(static_cast<uint32_t>(seeds[run] - before[run]),
                  static_cast<uint32_t>(after[run] - before[run]))
                << "seed " << seeds[run] << " outside the machine's ticks " << before[run] << ".."
                << after[run];
    }
    EXPECT_NE(seeds[0], seeds[1]);
}

} // namespace
