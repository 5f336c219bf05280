// The animation player: names and groups, frames on the timer, the end of once animations, the
// stop-frame hold, the locked phase, and sets that cannot be read.
#include <gtest/gtest.h>

#include <set>

#include "engine/effects/GameClock.h"
#include "engine/effects/QCTimer.h"
#include "engine/scene/AnmPlayer.h"
#include "platform/win32/CRandom.h"
#include "tests/engine/scene/AnmTestFiles.h"

using namespace enginetest;

namespace {

// Counts the stop notices, so that tests can tell a stop that was reported from one that was
// silent.
class CountingOwner : public AnmPlayerOwner {
public:
    void OnAnimationStopped() override { ++stops; }
    int stops = 0;
};

class AnmPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The time one update advances. With 0.01 s, a strip of ten frames at 10 fps lasts 100
        // steps, which the step counts in these tests rely on.
        FrameSeconds = 0.01f;
        // Picks within a group are random; a fixed seed makes each run choose the same sequence.
        win32::srand(7);
    }
    // FrameSeconds is shared by the whole program, so it is put back for the tests that follow.
    void TearDown() override { FrameSeconds = 0.0f; }

    // Loads a set made of the animations and plays the named one from its start.
    void Begin(const std::vector<AnmSourceAnimation>& animations, const std::string& play) {
        // Writes the set to disk and loads it by name, so the tests go through the same path as a
        // real file. Calling Begin again replaces the file and the loaded set.
        SaveTestSet("player", animations);
        ASSERT_TRUE(player.Load("player")) << player.ErrorText();
        ASSERT_TRUE(player.Play(play, false));
    }
    // Updates `steps` times; returns how many of them reported finished.
    int Run(int steps) {
        int finished = 0;
        for (int i = 0; i < steps; ++i) finished += player.Update() ? 1 : 0;
        return finished;
    }
    // The strips place frame n at x = 10 * n, so dividing gives the frame's number back. -1 means
    // the player has no frame to show.
    int ShownFrame() {
        AnmFrame frame;
        return player.GetFrame(frame) ? frame.x / 10 : -1;
    }

    InScratchFolder folder;
    // Declared before the player, which keeps a pointer to it, so the owner is destroyed after the
    // player.
    CountingOwner owner;
    AnmPlayer player{&owner};
};

// "idle03" does not exist, so the group ends after "idle02" and index 2, "idle04", must not come
// up. Sixty picks make it practically certain that both members are seen.
TEST_F(AnmPlayerTest, AGroupTakesItsMembersUpToTheFirstNumberMissing) {
    SaveTestSet("player",
                {Strip("idle01", 2, 10, 0), Strip("idle02", 2, 10, 0), Strip("idle04", 2, 10, 0),
                 Strip("walk", 2, 10, 0), Strip("walk01", 2, 10, 0)});
    ASSERT_TRUE(player.Load("player"));
    std::set<int> picked;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(player.Play("idle", false));
        picked.insert(player.Index());
    }
    EXPECT_EQ(picked, (std::set<int>{0, 1}));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(player.Play("walk", false));
        EXPECT_EQ(player.Index(), 3) << "an exact name wins over its group";
    }
    // A name that is not found must leave the running animation as it was, index and state
    // included.
    const int before = player.Index();
    EXPECT_FALSE(player.Play("run", false));
    EXPECT_FALSE(player.Play("", false));
    EXPECT_EQ(player.Index(), before);
    EXPECT_EQ(player.State(), AnmPlayerState::Playing);
}

TEST_F(AnmPlayerTest, ALoopFollowsTheTimerAndWrapsWithoutFinishing) {
    Begin({Strip("spin", 10, 10, AnmPlayMode::Loop)}, "spin");
    // frame = trunc(9 x t) in floats: the 100th step of 0.01 s ends just below 1 s, where the
    // float product rounds up to 9; the 101st step wraps.
    struct Case {
        int steps;
        int frame;
    };
    int done = 0;
    int finished = 0;
    for (Case c :
         {Case{1, 0}, Case{50, 4}, Case{100, 9}, Case{101, 0}, Case{150, 4}, Case{250, 4}}) {
        // The cases give totals counted from the start, so only the difference is run. They have
        // to stay in ascending order.
        finished += Run(c.steps - done);
        done = c.steps;
        EXPECT_EQ(player.FrameIndex(), c.frame) << "after " << c.steps << " steps";
    }
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(player.State(), AnmPlayerState::Playing);
}

// After one step 9 x 0.01 gives 0.09, which is frame 0. Played backward the position is 9 - 0.09 =
// 8.91, which is cut to 8, so frame 9 is already gone on the first update.
TEST_F(AnmPlayerTest, OnceAnimationsReportTheirEndOnceAndKeepTheLastFrame) {
    struct Case {
        int mode;
        int firstFrame;
        int lastFrame;
    };
    for (Case c : {Case{AnmPlayMode::OnceForward, 0, 9}, Case{AnmPlayMode::OnceBackward, 8, 0}}) {
        SCOPED_TRACE(c.mode);
        Begin({Strip("once", 10, 10, c.mode)}, "once");
        EXPECT_EQ(Run(1), 0) << "not at the start of the animation";
        EXPECT_EQ(ShownFrame(), c.firstFrame);
        // Together with the first step this makes 100, which still falls just short of the end;
        // the next one passes it.
        EXPECT_EQ(Run(99), 0);
        EXPECT_EQ(Run(1), 1) << "the step that reaches the end";
        EXPECT_EQ(ShownFrame(), c.lastFrame);
        EXPECT_EQ(Run(100), 0);
        EXPECT_EQ(ShownFrame(), c.lastFrame);
        // Reaching the end is not a stop: the state stays Playing and the last frame remains until
        // someone calls Stop or Play.
        EXPECT_EQ(player.State(), AnmPlayerState::Playing);
    }
}

// Frame 3 at 10 fps means a limit of 0.3 s. When a step passes it, the timer is set to 0.4 s, the
// start of the following frame, and held; 9 x 0.4 = 3.6 still shows frame 3. After resuming, ten
// steps lead to 0.5 s and frame 4.
TEST_F(AnmPlayerTest, AStopFrameHoldsTheAnimationAndResumingGoesOnFromOneFrameLater) {
    Begin({Strip("idle", 10, 10, AnmPlayMode::Loop)}, "idle");
    player.SetStopFrame(3);
    int finishedAt = -1;
    // The bound of 60 steps ends the loop even if the stop frame is never reached.
    for (int i = 1; i <= 60 && finishedAt < 0; ++i)
        if (player.Update()) finishedAt = i;
    EXPECT_EQ(finishedAt, 31) << "the step that passes 0.3 s";
    EXPECT_EQ(player.State(), AnmPlayerState::Held);
    EXPECT_EQ(ShownFrame(), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(player.Timer()->Time()), 0.4f);
    // The stop frame is used up once it has taken effect, so the resumed loop is not held again on
    // its next round.
    EXPECT_EQ(player.StopFrame(), -1);

    EXPECT_EQ(Run(20), 0) << "held: nothing moves";
    EXPECT_EQ(ShownFrame(), 3);
    EXPECT_TRUE(player.Resume());
    EXPECT_EQ(Run(10), 0);
    EXPECT_NEAR(player.Timer()->Time(), 0.5, 1e-6);
    EXPECT_EQ(ShownFrame(), 4);
}

// The limit is the frame count, not the last index: 10 is accepted for ten frames and 11 is
// ignored. Once cleared, three full loops run without a report.
TEST_F(AnmPlayerTest, StopFramesBeyondTheAnimationAreRefused) {
    Begin({Strip("idle", 10, 10, AnmPlayMode::Loop)}, "idle");
    player.SetStopFrame(11);
    EXPECT_EQ(player.StopFrame(), -1);
    player.SetStopFrame(10);
    EXPECT_EQ(player.StopFrame(), 10);
    player.ClearStopFrame();
    EXPECT_EQ(Run(300), 0);
}

// One frame has no length, whatever rate it was given, so the timer is not started. Pause and
// Resume still succeed, but Resume must not set the timer going.
TEST_F(AnmPlayerTest, ASingleFrameShowsFrameZeroAndNeverRuns) {
    Begin({Strip("still", 1, 25, AnmPlayMode::OnceForward)}, "still");
    EXPECT_EQ(player.GetLength(), 0.0f);
    EXPECT_FALSE(player.Timer()->IsRunning());
    EXPECT_EQ(Run(100), 0);
    EXPECT_EQ(ShownFrame(), 0);
    EXPECT_TRUE(player.Pause());
    EXPECT_TRUE(player.Resume());
    EXPECT_FALSE(player.Timer()->IsRunning());
}

TEST_F(AnmPlayerTest, StopEndsTheAnimationAndTellsTheOwnerOnlyWhenItsTimerRan) {
    Begin({Strip("spin", 10, 10, AnmPlayMode::Loop), Strip("still", 1, 10, 0)}, "spin");
    Run(5);
    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(owner.stops, 1);
    EXPECT_EQ(player.State(), AnmPlayerState::Stopped);
    EXPECT_EQ(player.GetAnimation(), nullptr);
    EXPECT_FALSE(player.Stop()) << "already stopped";
    ASSERT_TRUE(player.Play("still", false));
    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(owner.stops, 1) << "a single frame's timer never runs";
    // Play on a running animation stops it first, which brings the second notice, and then begins
    // again at 0.
    ASSERT_TRUE(player.Play("spin", false));
    Run(5);
    ASSERT_TRUE(player.Play("spin", false)) << "a new start stops the old one";
    EXPECT_EQ(owner.stops, 2);
    EXPECT_EQ(player.Timer()->Time(), 0.0);
}

// A variant swaps the animation under a standing timer: neither the time nor the held state may
// change, so the picture can vary without a jump in the movement.
TEST_F(AnmPlayerTest, PausingFreezesTheTimerAndAVariantKeepsTheTime) {
    Begin({Strip("idle01", 10, 10, 0), Strip("idle02", 10, 10, 0, "images\\other.png")}, "idle");
    Run(30);
    const double at = player.Timer()->Time();
    EXPECT_TRUE(player.Pause());
    EXPECT_FALSE(player.Pause());
    Run(30);
    // Compared exactly, as a held timer must not be touched at all.
    EXPECT_EQ(player.Timer()->Time(), at);
    for (int i = 0; i < 10; ++i) {
        player.PlayRandomVariant("idle");
        EXPECT_EQ(player.Timer()->Time(), at);
        EXPECT_EQ(player.State(), AnmPlayerState::Held);
    }
    EXPECT_TRUE(player.Resume());
    Run(1);
    EXPECT_GT(player.Timer()->Time(), at);
}

// The share is a part of the length, here 1 s. From 0.5 to 0.25 the timer goes forward by 0.75 s
// to 1.25 s and wraps to 0.25 s, rather than running back. Once unlocked it goes on in ordinary
// steps.
TEST_F(AnmPlayerTest, ALockedPhaseMovesTheTimerForwardOntoThatShare) {
    Begin({Strip("work", 10, 10, AnmPlayMode::Loop)}, "work");
    player.LockPhase(true, 0.5f);
    Run(1);
    EXPECT_NEAR(player.Timer()->Time(), 0.5, 1e-6);
    EXPECT_EQ(player.FrameIndex(), 4);
    player.LockPhase(true, 0.25f);
    Run(1);
    EXPECT_NEAR(player.Timer()->Time(), 0.25, 1e-6) << "forward through the wrap";
    EXPECT_EQ(player.FrameIndex(), 2);
    player.LockPhase(false, 0.0f);
    Run(1);
    EXPECT_NEAR(player.Timer()->Time(), 0.26, 1e-6);
}

// Every case starts from a set that is loaded and playing. The failed load must drop that set too,
// so that no old animation goes on under the new name.
TEST_F(AnmPlayerTest, SetsThatCannotBeReadLeaveAPlayerThatPlaysNothing) {
    std::vector<uint8_t> bytes = WriteAnmSet({Strip("spin", 10, 10, 0)});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> badMagic = bytes;
    badMagic[0] = 'X';
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 30);
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 6);
    for (const Case& c : {Case{"magic", badMagic}, Case{"cut", cut}, Case{"header", header}}) {
        SCOPED_TRACE(c.name);
        Begin({Strip("spin", 10, 10, 0)}, "spin");
        Run(5);
        // Overwrites the file that Begin has just saved, so the same name now leads to the damaged
        // bytes.
        WriteBytes(ScratchFile("anm/player.anm"), std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_FALSE(player.Load("player"));
        EXPECT_FALSE(player.ErrorText().empty());
        EXPECT_FALSE(player.HasSet());
        EXPECT_FALSE(player.Play("spin", false));
        EXPECT_EQ(player.GetAnimation(), nullptr);
        EXPECT_FALSE(player.Update());
        EXPECT_EQ(player.GetLength(), 0.0f);
    }
    EXPECT_FALSE(player.Load("missing"));
}

// The player remembers the index, not the name: "b" was at 1, so "y" takes over from the start.
// Eight frames at 8 fps last 1 s, against 0.4 s before.
TEST_F(AnmPlayerTest, AReloadRestartsTheSameIndexInTheNewSet) {
    Begin({Strip("a", 10, 10, 0), Strip("b", 4, 10, 0)}, "b");
    Run(20);
    SaveTestSet("player", {Strip("x", 10, 10, 0), Strip("y", 8, 8, 1)});
    ASSERT_TRUE(player.Load("player"));
    EXPECT_EQ(player.Index(), 1);
    EXPECT_EQ(player.GetAnimation()->name, "y");
    EXPECT_EQ(player.Timer()->Time(), 0.0);
    EXPECT_EQ(player.GetLength(), 1.0f);
}

} // namespace
