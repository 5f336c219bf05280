// The playback tools: the character keys and their effect on the playback state, the two dialogs'
// templates, the Jump To Time dialog (the typed time, the text kept outside the demo's registry
// sync) and the Marker List dialog (entries ahead of the playback, a double click), and the sound
// toggle with its restore at quit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/DemoPlaybackTools.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Registry.h"

namespace {

using namespace Dovra;

// Feeds character messages to an application in playback state and checks what each key does to
// the playback targets, speed, pause and sound levels. Keys that open a dialog need a dialog
// driver installed first: it plays the user while the dialog is up, and the test checks the result
// once the key call has returned. The fixture sets up a demo of 6000 updates at 10 ms each, one
// minute at 100 updates per second, from which the expected targets follow. The tests without the
// fixture check the dialog template bytes and the time texts directly.
class PlaybackTools : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<DovraAppBase>();
        app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
        // Relative to SOFTWARE; the same key is created just below, because the typed jump time is
        // kept only if the settings key exists.
        app->registryKey = "TovinaTests\\PlaybackTools";
        win32::HKEY key = nullptr;
        ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER,
                                         "SOFTWARE\\TovinaTests\\PlaybackTools", 0, nullptr, 0,
                                         win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        // A text left by an earlier test would otherwise be offered again. The result is ignored
        // since the value may not exist.
        win32::RegDeleteValueA(key, "DemoJumpTime");
        win32::RegCloseKey(key);
        app->playingDemo = true;
        app->updateIntervalMs = 10;
        app->demoLastUpdate = 6000;
    }
    void TearDown() override {
        // The drivers capture locals of the test body by reference, so none may stay installed
        // once the test is over.
        win32::SetDialogDriver(nullptr);
        app->playingDemo = false;
        app->registryKey.clear();
        // Destroyed last, after playback has been switched off and the registry key cleared.
        app.reset();
    }
    // Goes straight to the message handler without a queue, so the effect of the key is complete
    // when this returns, including any dialog it opened.
    void Type(char16_t c) { app->HandleWindowMessage(nullptr, win32::WM_CHAR, c, 0); }
    // Reads the registry itself instead of asking the application, so it shows what was really
    // stored.
    std::string StoredJumpTime() {
        win32::HKEY key = nullptr;
        if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, "SOFTWARE\\TovinaTests\\PlaybackTools",
                                 0, win32::KEY_READ, &key) != 0) {
            return "(no key)";
        }
        char text[64] = {};
        // One byte less than the buffer, which is zero-filled, so the text stays terminated even
        // if the stored string is not.
        win32::DWORD size = sizeof text - 1;
        win32::DWORD type = 0;
        const bool found =
                win32::RegQueryValueExA(key, "DemoJumpTime", nullptr, &type,
                                        reinterpret_cast<win32::BYTE*>(text), &size) == 0;
        win32::RegCloseKey(key);
        return found && type == win32::REG_SZ ? std::string(text) : "(none)";
    }
    std::unique_ptr<DovraAppBase> app;
};

TEST_F(PlaybackTools, KeysSteerSpeedAndTargets) {
    struct Case {
        char16_t key;
        int updatesRun;
        int target;
    };
    // The rows share one application and depend on their order. Key 9 aims 500 updates before the
    // end, 8 aims 1000 before it and 7 aims 3000 before it. Key 4 gives -6000, so a target before
    // the start is not raised to zero. Key n aims one update past the current one, and the last
    // row expects that 2501 to be left untouched.
    const Case cases[] = {
            {u'7', 0, 3000}, {u'0', 0, 6000},    {u'4', 0, -6000},   {u'9', 0, 5500},
            {u'8', 0, 5000}, {u'n', 2500, 2501}, {u'1', 2500, 2501}, // 1 to 3 do nothing
    };
    for (const Case& c : cases) {
        app->updatesRun = c.updatesRun;
        Type(c.key);
        EXPECT_EQ(app->fastForwardTarget, c.target) << static_cast<char>(c.key);
    }
    EXPECT_TRUE(app->demoSingleStep);
    // Each plus multiplies the speed by 1.5, and 1.5 cubed is 3.375; a minus divides by the same
    // factor, giving 2.25, and the equals sign returns to normal speed.
    for (int i = 0; i < 3; ++i) Type(u'+');
    EXPECT_DOUBLE_EQ(app->updateSpeed, 3.375);
    Type(u'-');
    EXPECT_DOUBLE_EQ(app->updateSpeed, 2.25);
    Type(u'=');
    EXPECT_DOUBLE_EQ(app->updateSpeed, 1.0);
    // The same key pauses and resumes, in upper or lower case.
    Type(u'P');
    EXPECT_TRUE(app->demoPaused);
    Type(u'p');
    EXPECT_FALSE(app->demoPaused);
    Type(u'M');
    EXPECT_TRUE(app->demoRunToEnd);
}

TEST(PlaybackToolTemplates, MarkerListIsLaidOutForTheDialogManager) {
    uint8_t block[kDialogTemplateBytes] = {};
    const size_t used = BuildMarkerListTemplate(block);
    // The item header starts at 64 and takes 18 bytes; the class takes 4 more, the empty text 2
    // and the creation data size 2, which makes 90.
    EXPECT_EQ(used, 90u);
    // Copies the bytes out instead of casting the pointer, as a byte array promises no alignment
    // for wider reads.
    auto dword = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, block + at, 4);
        return v;
    };
    auto word = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, block + at, 2);
        return v;
    };
    EXPECT_EQ(dword(0), 0x80C800C0u);
    EXPECT_EQ(dword(4), 0u);
    // The number of items, which must match the single item that follows the header.
    EXPECT_EQ(word(8), 1);
    EXPECT_EQ(word(10), 10);
    EXPECT_EQ(word(14), 200);
    EXPECT_EQ(word(16), 200);
    EXPECT_EQ(word(18), 0); // no menu
    EXPECT_EQ(word(20), 0); // default class
    const char16_t title[] = u"Marker List";
    // The compared size includes the terminating zero: 12 characters of 2 bytes run from 22 to 46,
    // where the font size begins.
    EXPECT_EQ(std::memcmp(block + 22, title, sizeof title), 0);
    EXPECT_EQ(word(46), 8);
    const char16_t face[] = u"Tahoma";
    // Seven characters with the terminator, 14 bytes, end at 62.
    EXPECT_EQ(std::memcmp(block + 48, face, sizeof face), 0);
    // The item starts on the next 4-byte boundary (62 → 64).
    EXPECT_EQ(dword(64), 0x50300001u);
    EXPECT_EQ(dword(68), 0x200u);
    EXPECT_EQ(word(72), 5);
    EXPECT_EQ(word(76), 190);
    EXPECT_EQ(word(78), 195);
    // The id by which the dialog code and the drivers below address the list.
    EXPECT_EQ(word(80), 100);
    // Says that a predefined class atom follows instead of a class name; 0x0083 is the list box.
    EXPECT_EQ(word(82), 0xFFFF);
    EXPECT_EQ(word(84), 0x0083);
    EXPECT_EQ(word(86), 0); // empty text
    EXPECT_EQ(word(88), 0); // no creation data
    // Rounds up to a multiple of four and leaves a value that already is one unchanged.
    EXPECT_EQ(AlignToDword(62), 64u);
    EXPECT_EQ(AlignToDword(64), 64u);
}

TEST(PlaybackToolTemplates, TheDialogManagerReadsBothTemplates) {
    struct Seen {
        std::u16string title;
        std::vector<win32::WORD> atoms;
    } seen;
    // Looks at the dialog while it is open and sends no command, so the result of 7 checked below
    // can only come from the WM_CLOSE branch of the procedure.
    win32::SetDialogDriver([&](win32::HWND dialog) {
        seen.title = win32::DialogTitle(dialog);
        for (int id : {100, 1, 2}) seen.atoms.push_back(win32::DialogItemAtom(dialog, id));
    });
    uint8_t block[kDialogTemplateBytes] = {};
    BuildJumpToTimeTemplate(block);
    auto procedure = [](win32::HWND dialog, win32::UINT message, win32::WPARAM,
                        win32::LPARAM) -> win32::INT_PTR {
        if (message == win32::WM_CLOSE) win32::EndDialog(dialog, 7);
        return 1;
    };
    EXPECT_EQ(win32::DialogBoxIndirectParamA(nullptr,
                                             reinterpret_cast<const win32::DLGTEMPLATE*>(block),
                                             nullptr, procedure, 0),
              7);
    EXPECT_EQ(seen.title, u"Jump To Time");
    // In the order of the ids asked for: an edit field for 100, then buttons for 1 and 2.
    EXPECT_EQ(seen.atoms, (std::vector<win32::WORD>{0x0081, 0x0080, 0x0080}));
    // The driver refers to a local of this test, and there is no fixture here to remove it. With
    // neither driver nor procedure the call has to return -1.
    win32::SetDialogDriver(nullptr);
    EXPECT_EQ(win32::DialogBoxIndirectParamA(nullptr,
                                             reinterpret_cast<const win32::DLGTEMPLATE*>(block),
                                             nullptr, nullptr, 0),
              -1);
}

TEST(PlaybackToolTexts, JumpTimesAndMarkerEntries) {
    // Fields count from the right as seconds, minutes and hours. Letters are ignored, so "3m:7s"
    // is 180 + 7, and an empty field in the middle is skipped: "1::2" is one minute and two
    // seconds, not an hour. Very large input stops at 2000000000.
    const std::pair<const char*, int> times[] = {
            {"1:02:03", 3723}, {"2:30", 150},  {"45", 45},
            {"0:10", 10},      {"", 0},        {"x:5", 5},
            {"1::2", 62},      {"3m:7s", 187}, {"99999999999999:1", 2000000000}};
    for (const auto& [text, seconds] : times) EXPECT_EQ(ParseJumpTime(text), seconds) << text;
    // 3000 updates of 10 ms are 30 seconds.
    EXPECT_EQ(MarkerEntryText("Boss", 3000, 10), u"Boss (00:00:30)");
    // 36000000 updates are 100 hours and 6100 more are 61 seconds; the hours neither wrap into
    // days nor are cut to two digits.
    EXPECT_EQ(MarkerEntryText("Long", 100 * 3600 * 100 + 6100, 10), u"Long (100:01:01)");
}

TEST_F(PlaybackTools, JumpToTimeSetsTheTargetAndOffersTheTextAgain) {
    std::u16string offered;
    // Starts at a value the selection cannot have, so the check shows that the edit field really
    // answered.
    win32::DWORD selStart = 99;
    win32::DWORD selEnd = 99;
    win32::SetDialogDriver([&](win32::HWND dialog) {
        win32::SetDlgItemTextW(dialog, 100, u"0:10");
        win32::SendDialogCommand(dialog, 1, win32::BN_CLICKED);
    });
    Type(u'J');
    // The time is counted back from the end of the demo: 10 seconds are 1000 updates, and the
    // target lies a further 100 updates, one second, earlier.
    EXPECT_EQ(app->fastForwardTarget, 6000 - 1100);
    EXPECT_EQ(StoredJumpTime(), "0:10");

    // Cleared so that a Cancel which still set a target would be noticed.
    app->fastForwardTarget = 0;
    win32::SetDialogDriver([&](win32::HWND dialog) {
        // Read before the driver replaces the text, to see what the dialog offered by itself.
        char text[32] = {};
        win32::GetDlgItemTextA(dialog, 100, text, sizeof text);
        offered = Widen(text);
        win32::SendDlgItemMessageW(dialog, 100, win32::EM_GETSEL,
                                   reinterpret_cast<win32::WPARAM>(&selStart),
                                   reinterpret_cast<win32::LPARAM>(&selEnd));
        win32::SetDlgItemTextW(dialog, 100, u"9:00:00");
        win32::SendDialogCommand(dialog, 2, win32::BN_CLICKED); // Cancel
    });
    Type(u'j');
    EXPECT_EQ(offered, u"0:10");
    EXPECT_EQ(selStart, 0u);
    // All four characters of "0:10" are selected, so typing replaces the old time.
    EXPECT_EQ(selEnd, 4u);
    EXPECT_EQ(app->fastForwardTarget, 0);
    // Cancel also leaves the stored text alone; 9:00:00 is not kept.
    EXPECT_EQ(StoredJumpTime(), "0:10");

    // A time longer than the demo aims behind the playback; without a settings key nothing is kept.
    app->registryKey = "TovinaTests\\NoSuchKey";
    win32::SetDialogDriver([&](win32::HWND dialog) {
        win32::SetDlgItemTextW(dialog, 100, u"99999999:0:0");
        win32::SendDialogCommand(dialog, 1, win32::BN_CLICKED);
    });
    Type(u'J');
    // Only the sign is checked: the hours typed are far beyond the largest time the parser
    // returns, and the target must still not wrap round to a positive one.
    EXPECT_LT(app->fastForwardTarget, 0);
}

TEST_F(PlaybackTools, MarkerListOffersMarkersAheadAndJumpsOnADoubleClick) {
    // With the playback at 2000, Intro is already behind and is not listed, so list index 0 is
    // Boss and index 1 is End.
    app->demoMarkers = {{"Intro", 1000}, {"Boss", 3000}, {"End", 5990}};
    app->updatesRun = 2000;
    std::vector<std::u16string> entries;
    bool openAfterStaleClick = false;
    win32::SetDialogDriver([&](win32::HWND dialog) {
        const auto count = win32::SendDlgItemMessageW(dialog, 100, win32::LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            char16_t text[64] = {};
            win32::SendDlgItemMessageW(dialog, 100, win32::LB_GETTEXT, i,
                                       reinterpret_cast<win32::LPARAM>(text));
            entries.emplace_back(text);
        }
        // The playback passes Boss while the list is up: its double click does nothing.
        app->updatesRun = 3000;
        // Setting the selection from code sends no notification, so the double click is sent as a
        // separate command.
        win32::SendDlgItemMessageW(dialog, 100, win32::LB_SETCURSEL, 0, 0);
        win32::SendDialogCommand(dialog, 100, win32::LBN_DBLCLK);
        // A fresh application has no target, so zero here means the click on the passed marker was
        // ignored.
        openAfterStaleClick = app->fastForwardTarget == 0;
        win32::SendDlgItemMessageW(dialog, 100, win32::LB_SETCURSEL, 1, 0);
        win32::SendDialogCommand(dialog, 100, win32::LBN_DBLCLK);
    });
    Type(u'L');
    // The time shown is what is left of the demo after the marker: Boss has 3000 updates, 30
    // seconds, and End has 10, a tenth of a second, shown as zero.
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"Boss (00:00:30)", u"End (00:00:00)"}));
    EXPECT_TRUE(openAfterStaleClick);
    EXPECT_EQ(app->fastForwardTarget, 5990);

    entries.clear();
    // Exactly on Boss: a marker at the current update no longer counts as ahead.
    app->updatesRun = 3000;
    win32::SetDialogDriver([&](win32::HWND dialog) {
        const auto count = win32::SendDlgItemMessageW(dialog, 100, win32::LB_GETCOUNT, 0, 0);
        entries.resize(static_cast<size_t>(count));
    });
    Type(u'l');
    EXPECT_EQ(entries.size(), 1u); // only End is still ahead
}

TEST_F(PlaybackTools, SoundToggleSilencesAndRestores) {
    // Two different levels, so a restore that mixed them up would show.
    app->SetMusicLevel(0.6);
    app->SetEffectsLevel(0.3);
    Type(u'S');
    EXPECT_EQ(app->GetMusicLevel(), 0.0);
    EXPECT_EQ(app->GetEffectsLevel(), 0.0);
    Type(u's');
    EXPECT_DOUBLE_EQ(app->GetMusicLevel(), 0.6);
    EXPECT_DOUBLE_EQ(app->GetEffectsLevel(), 0.3);
}

TEST_F(PlaybackTools, QuittingAfterOneToggleRestoresTheLevels) {
    app->SetMusicLevel(0.6);
    app->SetEffectsLevel(0.3);
    Type(u'S');
    // The sound is still off at this point; quitting has to bring the saved levels back without a
    // second key press.
    app->Quit();
    EXPECT_DOUBLE_EQ(app->GetMusicLevel(), 0.6);
    EXPECT_DOUBLE_EQ(app->GetEffectsLevel(), 0.3);
}

TEST_F(PlaybackTools, QuittingWithoutTheToggleKeepsTheLevels) {
    app->SetMusicLevel(0.5);
    app->SetEffectsLevel(0.4);
    // Nothing was saved here, so quitting must not write any saved levels over the current ones.
    app->Quit();
    EXPECT_DOUBLE_EQ(app->GetMusicLevel(), 0.5);
    EXPECT_DOUBLE_EQ(app->GetEffectsLevel(), 0.4);
}

} // namespace
