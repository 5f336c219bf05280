// The demo file and its command stream, byte for byte: the worked stream, the reader's refusals
// and the numbered files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DemoCommand.h"
#include "framework/diag/DemoFile.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/win32/Messages.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;
namespace fs = std::filesystem;

// Key down 'A' and a move by (+10, +12) at update 40, the left button pressed at update 41.
const std::vector<uint8_t> WorkedStream = {0xEF, 0xBF, 0xAF, 0x46, 0x10, 0xA4, 0x30, 0xF1, 0x00};
const std::vector<uint8_t> WorkedFile = {0x78, 0xEF, 0xBE, 0x42, 0x04, 0x00, 0x00, 0x00, 0x78, 0x56,
                                         0x34, 0x12, 0x03, 0x00, 0x31, 0x2E, 0x30, 0x04, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0x00, 0x00, 0x00, 0xEF,
                                         0xBF, 0xAF, 0x46, 0x10, 0xA4, 0x30, 0xF1, 0x00};

std::string Scratch(const std::string& name) {
    const std::string dir = tovina::test::ScratchDir() + "/demo-file";
    fs::create_directories(dir);
    return dir + "/" + name;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int32_t Coordinates(int x, int y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                static_cast<uint32_t>(x & 0xFFFF));
}

// An application that is only constructed: the recorder and the player act on its state.
struct StreamFixture : ::testing::Test {
    void SetUp() override {
        app = std::make_unique<DovraAppBase>();
        app->productVersion = "1.0";
        auto owned = std::make_unique<DeveloperDiagnostics>(*app);
        diag = owned.get();
        app->InstallDiagnostics(std::move(owned));
    }
    std::unique_ptr<DovraAppBase> app;
    DeveloperDiagnostics* diag = nullptr;
};

TEST_F(StreamFixture, WorkedStreamEncodesAndTheFileIsByteExact) {
    app->recordingDemo = true;
    app->updatesRun = 40;
    diag->DemoRecordMessage(nullptr, win32::WM_KEYDOWN, 0x41, 0);
    diag->DemoRecordMessage(nullptr, win32::WM_MOUSEMOVE, 0, Coordinates(10, 12));
    app->updatesRun = 41;
    diag->DemoRecordMessage(nullptr, win32::WM_LBUTTONDOWN, 1, Coordinates(10, 12));
    EXPECT_EQ(app->demoStream.bitSize, 66);
    EXPECT_EQ(std::vector<uint8_t>(app->demoStream.Bytes(),
                                   app->demoStream.Bytes() + app->demoStream.ByteCount()),
              WorkedStream);

    app->randomSeed = 0x12345678;
    app->demoPath = Scratch("worked.dmo");
    diag->WriteDemoFile();
    EXPECT_EQ(ReadBytes(app->demoPath), WorkedFile);
}

TEST_F(StreamFixture, WorkedFileDecodesToItsCommands) {
    const std::string path = Scratch("worked-read.dmo");
    WriteBytes(path, WorkedFile);
    app->playingDemo = true;
    app->demoPath = path;
    std::string error;
    ASSERT_TRUE(diag->ReadDemoFile(error)) << error;
    EXPECT_EQ(app->randomSeed, 0x12345678u);
    EXPECT_EQ(app->demoLastUpdate, 41);
    EXPECT_TRUE(app->demoMarkers.empty());

    struct Head {
        int update;
        bool mouse;
        int code;
    };
    const Head expected[] = {{15, false, DEMO_NOTHING},
                             {30, false, DEMO_NOTHING},
                             {40, false, DEMO_KEY_DOWN},
                             {40, true, DEMO_MOUSE_MOVE},
                             {41, true, DEMO_MOUSE_BUTTON}};
    for (const Head& h : expected) {
        app->updatesRun = h.update;
        ASSERT_TRUE(diag->DemoNextCommandDue());
        EXPECT_EQ(app->demoHeadIsMouse, h.mouse);
        EXPECT_EQ(app->demoHeadCode, h.code);
        Buffer& s = app->demoStream;
        if (h.code == DEMO_KEY_DOWN && !h.mouse) {
            EXPECT_EQ(s.TakeByte(), 0x41);
        }
        if (h.code == DEMO_MOUSE_MOVE && h.mouse) {
            EXPECT_EQ(static_cast<int32_t>(s.TakeBits(6, true)), 10);
            EXPECT_EQ(static_cast<int32_t>(s.TakeBits(6, true)), 12);
        }
        if (h.code == DEMO_MOUSE_BUTTON && h.mouse) {
            EXPECT_EQ(s.TakeBits(1, false), 1u);
            EXPECT_EQ(static_cast<int32_t>(s.TakeBits(3, true)), 1);
        }
        app->demoNeedHead = true;
    }
    // The six zero bits that fill the last byte are not read as one more command.
    app->updatesRun = 41;
    EXPECT_TRUE(diag->DemoNextCommandDue());
    EXPECT_TRUE(app->demoNeedHead);
    EXPECT_EQ(app->demoCommandUpdate, 41);
}

TEST_F(StreamFixture, DeltasAndMouseMovesFollowTheirLimits) {
    app->recordingDemo = true;
    // A gap of 15 is one delta, 16 a filler and 1.
    app->updatesRun = 15;
    diag->DemoWriteCommand(DEMO_MOUSE_ENTERED);
    EXPECT_EQ(app->demoStream.bitSize, 10);
    app->updatesRun = 31;
    diag->DemoWriteCommand(DEMO_MOUSE_ENTERED);
    EXPECT_EQ(app->demoStream.bitSize, 30);

    struct Move {
        int x, y;
        int bits; // added to the stream
    };
    // From (0, 0): (+31, -31) is relative, (+32, 0) absolute, the same place writes nothing.
    const Move moves[] = {{31, -31, 18}, {31, -31, 0}, {63, -31, 34}, {31, -31, 34}};
    for (const Move& m : moves) {
        const int before = app->demoStream.bitSize;
        diag->DemoRecordMessage(nullptr, win32::WM_MOUSEMOVE, 0, Coordinates(m.x, m.y));
        EXPECT_EQ(app->demoStream.bitSize - before, m.bits) << m.x << "," << m.y;
    }
}

TEST_F(StreamFixture, NegativePositionIsMeasuredOnBothSidesFromItsTwelveBits) {
    app->recordingDemo = true;
    diag->DemoRecordMessage(nullptr, win32::WM_MOUSEMOVE, 0, Coordinates(100, 100));
    diag->DemoRecordMessage(nullptr, win32::WM_MOUSEMOVE, 0, Coordinates(-1, 5));
    EXPECT_EQ(app->demoMouseX, -1);
    EXPECT_EQ(app->demoMouseY, 5);
    // 4090 does not fit the signed 12 bits: the next move is measured from what was written
    // (-6), as the player sees it.
    diag->DemoRecordMessage(nullptr, win32::WM_MOUSEMOVE, 0, Coordinates(4090, 6));
    EXPECT_EQ(app->demoMouseX, -6);

    Buffer stream = app->demoStream;
    auto player = std::make_unique<DovraAppBase>();
    DeveloperDiagnostics playerDiag(*player);
    player->playingDemo = true;
    player->demoFileVersion = DemoVersion;
    player->demoStream = stream;
    playerDiag.DemoReplayInput();
    EXPECT_EQ(player->demoMouseX, -6);
    EXPECT_EQ(player->demoMouseY, 6);
}

// A widget that notes where the mouse reached it.
struct MouseNote : Widget {
    MouseNote() {
        width = 800;
        height = 600;
    }
    void OnMouseMove(int x, int y) override { seen.push_back({x, y}); }
    void OnMouseDown(int x, int y, int) override { seen.push_back({x, y}); }
    std::vector<std::pair<int, int>> seen;
};

TEST_F(StreamFixture, MousePositionsTravelAsTheApplicationsWhateverWindowRecordedOrPlays) {
    // Recorded letterboxed (800 x 600 shown at 960 x 720 from x 160), played in windows of every
    // kind: the widgets see the application's points the recording's widgets saw.
    app->recordingDemo = true;
    app->widgetManager->SetScreenMapping(IntRect{0, 0, 800, 600}, IntRect{160, 0, 960, 720});
    const struct {
        int windowX, windowY; // as the recording's window reported them
        int appX, appY;       // what its widgets saw
    } points[] = {{170, 6, 8, 5},    {1119, 719, 799, 599}, {640, 360, 400, 300},
                  {20, 10, -116, 8}, {1279, 700, 932, 583}, {700, 400, 450, 333}};
    for (const auto& p : points) {
        diag->DemoRecordMessage(nullptr, win32::WM_MOUSEMOVE, 0, Coordinates(p.windowX, p.windowY));
    }
    diag->DemoRecordMessage(nullptr, win32::WM_LBUTTONDOWN, 1, Coordinates(700, 400));

    const IntRect windows[] = {{0, 0, 800, 600}, {112, 0, 1056, 792}, {0, 30, 800, 600}};
    for (const IntRect& window : windows) {
        SCOPED_TRACE(std::to_string(window.x) + "," + std::to_string(window.y) + " " +
                     std::to_string(window.width));
        auto player = std::make_unique<DovraAppBase>();
        DeveloperDiagnostics playerDiag(*player);
        player->playingDemo = true;
        player->demoFileVersion = DemoVersion;
        player->demoStream = app->demoStream;
        player->widgetManager->SetScreenMapping(IntRect{0, 0, 800, 600}, window);
        MouseNote note;
        player->widgetManager->AddChild(&note);
        playerDiag.DemoReplayInput();
        player->widgetManager->RemoveChild(&note);
        std::vector<std::pair<int, int>> expected;
        for (const auto& p : points) {
            // The widget hears only what lies on it.
            if (p.appX >= 0 && p.appX < 800 && p.appY >= 0 && p.appY < 600) {
                expected.push_back({p.appX, p.appY});
            }
        }
        expected.push_back({450, 333});
        EXPECT_EQ(note.seen, expected);
        // The software cursor shows the last point where this window shows it.
        int x = 450;
        int y = 333;
        player->widgetManager->MapAppToWindow(x, y);
        EXPECT_EQ(player->demoCursorX, x);
        EXPECT_EQ(player->demoCursorY, y);
    }
}

TEST_F(StreamFixture, AVersionTwoDemoReplaysItsWindowPixelsUnsigned) {
    // Written as a windowed recording of that version wrote them: client pixels, 12 bits.
    app->recordingDemo = true;
    diag->DemoRecordMessage(nullptr, win32::WM_MOUSEMOVE, 0, Coordinates(3000, 100));
    auto player = std::make_unique<DovraAppBase>();
    DeveloperDiagnostics playerDiag(*player);
    player->playingDemo = true;
    player->demoStream = app->demoStream;
    for (const auto& [version, x] : {std::pair<uint32_t, int>{2, 3000}, {3, 3000 - 4096}}) {
        player->demoFileVersion = version;
        player->demoStream.Rewind();
        player->demoNeedHead = true;
        player->demoCommandUpdate = 0;
        playerDiag.DemoReplayInput();
        EXPECT_EQ(player->demoMouseX, x) << version;
        EXPECT_EQ(player->demoCursorX, x) << version;
    }
}

// The C run time generator of a worker thread (the game's level-loading thread) is seeded from the
// run's seed and the job's number, live and in the playback of a recording made so; the threads
// of an older recording started their generators at 1, and so do its playback's.
TEST_F(StreamFixture, WorkerThreadsSeedFromTheRunsSeedUnlessAnOlderDemoPlays) {
    app->randomSeed = 0x12345678;
    const uint32_t first = app->WorkerThreadSeed(0);
    EXPECT_NE(first, app->WorkerThreadSeed(1)) << "each job its own";
    app->randomSeed = 0x12345679;
    const uint32_t live = app->WorkerThreadSeed(2);
    EXPECT_NE(first, app->WorkerThreadSeed(0)) << "each run its own";

    const struct {
        uint32_t version;
        uint32_t seed;
    } playbacks[] = {{DemoVersion, live}, {3, 1}, {2, 1}, {0, 1}};
    app->playingDemo = true;
    for (const auto& playback : playbacks) {
        app->demoFileVersion = playback.version;
        EXPECT_EQ(app->WorkerThreadSeed(2), playback.seed) << "version " << playback.version;
    }
}

// An application with a load of its own (as the game loads a level on its thread): the thread's
// end is `loadingDone`, taking it over shows the level.
// The player's side of the loop up to `update`: each update's due head read (as the update gate
// reads it) and its input replayed.
void ReplayThrough(DovraAppBase& app, DeveloperDiagnostics& diag, int update) {
    for (; app.updatesRun <= update; ++app.updatesRun) {
        diag.DemoNextCommandDue();
        diag.DemoReplayInput();
    }
    app.updatesRun = update;
}

class LevelLoader : public DovraAppBase {
public:
    LevelLoader() {
        productVersion = "1.0";
        loadingHandled = true; // the resource load is long over
    }
    bool AppLoadAwaitingHandOver() override { return levelLoading; }
    void HandOverAppLoad() override {
        levelLoading = false;
        levelShown = true;
    }
    // The application's own diagnostics, as the program installs them.
    DeveloperDiagnostics& Diagnostics() {
        if (!installed) {
            auto owned = std::make_unique<DeveloperDiagnostics>(*this);
            installed = owned.get();
            InstallDiagnostics(std::move(owned));
        }
        return *installed;
    }
    // Playback of a recorder's stream.
    DeveloperDiagnostics& Play(const Buffer& stream) {
        playingDemo = true;
        demoFileVersion = DemoVersion;
        demoStream = stream;
        return Diagnostics();
    }
    bool levelLoading = false;
    bool levelShown = false;
    DeveloperDiagnostics* installed = nullptr;
};

TEST(DemoAppLoad, ALevelIsTakenOverAtItsRecordedPlaceBeforeTheInputThatFollowedIt) {
    // Recorded: the resource load ends at update 3; at update 20 the level's thread is done and
    // the main thread takes the level over, then a click reaches the level's button.
    LevelLoader recorder;
    DeveloperDiagnostics& rec = recorder.Diagnostics();
    recorder.recordingDemo = true;
    recorder.updatesRun = 3;
    rec.DemoWriteCommand(DEMO_LOADING_DONE);
    recorder.updatesRun = 20;
    recorder.levelLoading = true;
    recorder.TakeOverFinishedAppLoad(); // the thread is not done yet: nothing happens
    EXPECT_FALSE(recorder.levelShown);
    recorder.loadingDone = true;
    recorder.TakeOverFinishedAppLoad();
    EXPECT_TRUE(recorder.levelShown);
    rec.DemoRecordMessage(nullptr, win32::WM_LBUTTONDOWN, 1, Coordinates(300, 200));

    // Played on a machine (or at a speed) where the level's thread is slower: at update 20 the
    // replay waits for it, and neither the click nor an update runs before the level is there.
    LevelLoader player;
    DeveloperDiagnostics& play = player.Play(recorder.demoStream);
    ReplayThrough(player, play, 3);
    EXPECT_TRUE(player.demoLoadingDone);
    player.levelLoading = true;
    ReplayThrough(player, play, 20);
    player.TakeOverFinishedAppLoad(); // a playback leaves it to the stream
    EXPECT_FALSE(player.levelShown);
    MouseNote note;
    player.widgetManager->AddChild(&note);
    for (int i = 0; i < 3; ++i) {
        play.DemoReplayInput();
        EXPECT_FALSE(player.levelShown);
        EXPECT_TRUE(note.seen.empty());
        EXPECT_FALSE(player.TryUpdate());
    }
    // The thread ends: the level is taken over, then the click follows, at update 20.
    player.loadingDone = true;
    play.DemoReplayInput();
    EXPECT_TRUE(player.levelShown);
    EXPECT_EQ(note.seen, (std::vector<std::pair<int, int>>{{300, 200}, {300, 200}}));
    EXPECT_EQ(player.updatesRun, 20);
    EXPECT_FALSE(player.demoAppLoadDue);
    player.widgetManager->RemoveChild(&note);

    // A level's end the run has no load for is out of step, and is passed over.
    LevelLoader stray;
    DeveloperDiagnostics& strayPlay = stray.Play(recorder.demoStream);
    ReplayThrough(stray, strayPlay, 20);
    EXPECT_FALSE(stray.demoAppLoadDue);
    EXPECT_EQ(strayPlay.outOfStepCount, 1);
}

TEST_F(StreamFixture, LongTextIsCutTheSameWayWhenRecordingAndPlaying) {
    std::string text(70000, 'x');
    app->recordingDemo = true;
    diag->DemoSyncString(text);
    EXPECT_EQ(text.size(), 65535u);

    auto player = std::make_unique<DovraAppBase>();
    DeveloperDiagnostics playerDiag(*player);
    player->playingDemo = true;
    player->demoStream = app->demoStream;
    std::string replayed = "other";
    playerDiag.DemoSyncString(replayed);
    EXPECT_EQ(replayed, text);
    EXPECT_EQ(playerDiag.outOfStepCount, 0);
}

TEST_F(StreamFixture, SyncPointsReplayRecordedValuesAndStopAfterAClose) {
    app->recordingDemo = true;
    uint32_t type = 1;
    uint8_t value[4] = {1, 2, 3, 4};
    uint32_t size = 4;
    EXPECT_TRUE(diag->DemoSyncRegistryRead(true, &type, value, &size));
    EXPECT_FALSE(diag->DemoSyncRegistryRead(false, &type, value, &size));
    EXPECT_FALSE(diag->DemoSyncRegistryWrite(false));
    bool flag = true;
    diag->DemoSyncBool(flag);

    auto player = std::make_unique<DovraAppBase>();
    DeveloperDiagnostics p(*player);
    player->playingDemo = true;
    player->demoStream = app->demoStream;
    uint8_t small[2] = {};
    uint32_t room = 2;
    uint32_t gotType = 0;
    EXPECT_TRUE(p.DemoSyncRegistryRead(false, &gotType, small, &room));
    EXPECT_EQ(gotType, 1u);
    EXPECT_EQ(room, 2u); // only what the caller's buffer holds
    EXPECT_EQ(small[1], 2);
    EXPECT_FALSE(p.DemoSyncRegistryRead(true, &gotType, small, &room));
    EXPECT_FALSE(p.DemoSyncRegistryWrite(true));
    bool replayed = false;
    p.DemoSyncBool(replayed);
    EXPECT_TRUE(replayed);
    EXPECT_EQ(p.outOfStepCount, 0);

    // After a real close nothing more is read: reads fail, writes succeed, data stays.
    player->demoCloseSeen = true;
    EXPECT_FALSE(p.DemoSyncRegistryRead(true, &gotType, small, &room));
    EXPECT_TRUE(p.DemoSyncRegistryWrite(false));
    std::string kept = "kept";
    p.DemoSyncString(kept);
    EXPECT_EQ(kept, "kept");
}

TEST_F(StreamFixture, ASyncPointOutOfStepIsCounted) {
    app->recordingDemo = true;
    diag->DemoSyncRegistryWrite(true);
    auto player = std::make_unique<DovraAppBase>();
    DeveloperDiagnostics p(*player);
    player->playingDemo = true;
    player->demoStream = app->demoStream;
    std::string text;
    p.DemoSyncString(text);
    EXPECT_EQ(p.outOfStepCount, 1);
}

struct Refusal {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string error;
};

std::vector<uint8_t> WithVersionText(const std::string& text) {
    std::vector<uint8_t> bytes(WorkedFile.begin(), WorkedFile.begin() + 12);
    bytes.push_back(static_cast<uint8_t>(text.size()));
    bytes.push_back(static_cast<uint8_t>(text.size() >> 8));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), WorkedFile.begin() + 17, WorkedFile.end());
    return bytes;
}

TEST(DemoFileReader, RefusesDamagedFilesWithTheirTexts) {
    const std::string invalid = "Invalid demo file.";
    std::vector<Refusal> cases;
    std::vector<uint8_t> magic = WorkedFile;
    magic[0] = 0x79;
    cases.push_back({"magic", magic, invalid});
    cases.push_back({"version text of 300 bytes", WithVersionText(std::string(300, 'v')),
                     "This demo file appears to be for '" + std::string(255, 'v') + "'"});
    cases.push_back(
            {"another version", WithVersionText("1.1"), "This demo file appears to be for '1.1'"});
    std::vector<uint8_t> tooMany = WorkedFile;
    tooMany[21] = 1; // one marker claimed, none in the block
    cases.push_back({"marker count", tooMany, invalid});
    std::vector<uint8_t> hugeBlock = WorkedFile;
    hugeBlock[20] = 0xFF; // block length far past the end
    cases.push_back({"marker block length", hugeBlock, invalid});
    // Every file cut before its first stream byte.
    for (size_t n = 0; n < 30; ++n) {
        cases.push_back(
                {"cut", std::vector<uint8_t>(WorkedFile.begin(), WorkedFile.begin() + n), invalid});
    }
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name + " (" + std::to_string(c.bytes.size()) + " bytes)");
        DemoFile out;
        std::string error;
        EXPECT_FALSE(DecodeDemoFile(c.bytes.data(), c.bytes.size(), "1.0", out, error));
        EXPECT_EQ(error, c.error);
    }
    DemoFile out;
    std::string error;
    const std::string missing = Scratch("does-not-exist.dmo");
    EXPECT_FALSE(ReadDemoFileFrom(missing, "1.0", out, error));
    EXPECT_EQ(error, "Demo file not found: " + missing);
}

TEST(DemoFileReader, VersionOneHasNoMarkerBlockAndMarkersRoundTrip) {
    DemoFile file;
    file.version = 1;
    file.productVersion = "1.0";
    file.lastUpdate = 7;
    file.stream = {0x12};
    std::vector<uint8_t> bytes = EncodeDemoFile(file);
    EXPECT_EQ(bytes.size(), 4u + 4 + 4 + 2 + 3 + 4 + 1);
    DemoFile out;
    std::string error;
    ASSERT_TRUE(DecodeDemoFile(bytes.data(), bytes.size(), "1.0", out, error)) << error;
    EXPECT_EQ(out.lastUpdate, 7u);

    file.version = 2;
    file.markers = {{"Boss", 3000}, {"", 12}};
    bytes = EncodeDemoFile(file);
    ASSERT_TRUE(DecodeDemoFile(bytes.data(), bytes.size(), "1.0", out, error)) << error;
    ASSERT_EQ(out.markers.size(), 2u);
    EXPECT_EQ(out.markers[0].name, "Boss");
    EXPECT_EQ(out.markers[0].update, 3000u);
    EXPECT_EQ(out.stream, file.stream);
}

TEST(DemoFileWriter, AFileThatCannotBeCreatedIsReported) {
    DemoFile file;
    EXPECT_FALSE(WriteDemoFileTo(Scratch("no-such-folder/x.dmo"), file));
}

TEST(DemoFileNames, ScanFindsTheHighestNumberAndPrunesTheOldest) {
    const std::string dir = tovina::test::ScratchDir() + "/demo-scan/";
    fs::create_directories(dir);
    for (const char* name : {"dovraapp1.dmo", "dovraapp3.dmo", "dovraappx.dmo", "other5.dmo"}) {
        WriteBytes(dir + name, {0});
    }
    EXPECT_EQ(ScanDemoFiles(dir, "dovraapp", 5, false), 3);
    EXPECT_EQ(ScanDemoFiles(dir, "dovraapp", 2, true), 3);
    EXPECT_FALSE(fs::exists(dir + "dovraapp1.dmo"));
    EXPECT_TRUE(fs::exists(dir + "dovraapp3.dmo"));
    EXPECT_EQ(ScanDemoFiles(dir + "empty-none/", "dovraapp", 2, true), 0);

    EXPECT_EQ(DemoPathInFolder("run.dmo", "/data/"), "/data/run.dmo");
    EXPECT_EQ(DemoPathInFolder("/abs/run.dmo", "/data/"), "/abs/run.dmo");
    EXPECT_EQ(DemoPathInFolder("c:x", "/data/"), "c:x");
    EXPECT_EQ(DemoPathInFolder("ab\\x", "/data/"), "ab\\x");
    EXPECT_EQ(DemoPathInFolder("a", "/data/"), "/data/a");
}

} // namespace
