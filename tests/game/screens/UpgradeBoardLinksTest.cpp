// The upgrade catalogue, the mini-game and the two screens inside the game's play board: a chain
// pays through the board, and in survival the upgrade screen takes the waiting kinds in turn and
// hides the HUD's upgrade button with the last one, also when a kind has nothing left to offer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/effects/GameClock.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "game/screens/QCBoard_Briefing.h"
#include "game/screens/QCBoard_Upgrade.h"
#include "game/staff/WorkerParams.h"
#include "tests/engine/widgets/WidgetTestKit.h"

namespace {

using enginetest::WidgetTest;

// Widening char by char is enough here, as to_string gives plain ASCII digits and perhaps a minus
// sign.
std::u16string Number(int n) {
    std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// Builds the UI document for the whole play board: the HUD with its upgrade button, the mini-game,
// the briefing and the upgrade screen. The numbered children are added in loops.
std::u16string BoardUi() {
    std::u16string ui =
            u"<root>"
            u"<element type=\"qcdialog\" name=\"hud\" width=\"800\" height=\"600\">"
            u"<element type=\"qcdialog\" name=\"left_survival_part\" width=\"200\" height=\"100\">"
            u"<element type=\"qcbutton\" name=\"upgrade_btn\" width=\"40\" height=\"40\"/>"
            u"<element type=\"qctext\" name=\"upgrade_back\" width=\"40\" height=\"40\"/>"
            u"</element></element>"
            u"<element type=\"qcdialog\" name=\"minigame\" width=\"400\" height=\"100\">";
    // Sixteen pairs, tray0 to tray15 with effect_ele0 to effect_ele15. These count from 0, unlike
    // the upgrade trays below.
    for (int i = 0; i < 16; ++i) {
        ui += u"<element type=\"qcbutton\" name=\"tray" + Number(i) +
              u"\" width=\"30\" height=\"30\"/><element type=\"qctext\" name=\"effect_ele" +
              Number(i) + u"\" width=\"50\" height=\"50\"/>";
    }
    ui += u"</element>"
          u"<element type=\"qcdialog\" name=\"briefing_dialog\" width=\"800\" height=\"600\">"
          u"<element type=\"qcbutton\" name=\"start\" width=\"100\" height=\"40\"/></element>"
          u"<element type=\"qcdialog\" name=\"upgrade_menu\" width=\"800\" height=\"600\">"
          u"<element type=\"qcdialog\" name=\"upgrade_dialog\" width=\"800\" height=\"200\">"
          u"<element type=\"qcbutton\" name=\"upgrade\" width=\"50\" height=\"20\"/></element>";
    // Four trays, upgrade_tray1 to upgrade_tray4, enough for the three functional entries the
    // catalogue offers at once.
    for (int i = 1; i <= 4; ++i) {
        ui += u"<element type=\"qcdialog\" name=\"upgrade_tray" + Number(i) +
              u"\" width=\"80\" height=\"80\"><element type=\"qcbutton\" name=\"button\" "
              u"width=\"60\" height=\"60\"/><element type=\"qctext\" name=\"select\" "
              u"width=\"60\" height=\"10\"/></element>";
    }
    return ui + u"</element></root>";
}

const char16_t* const kCatalogue =
        u"<root><upgrade>"
        u"<functional name=\"money\" object=\"bonus\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"boss\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"baker\" min_level=\"1\" max_level=\"3\"/>"
        u"<visual name=\"oak\" object=\"bar_a\" min_level=\"2\" max_level=\"2\"/>"
        u"</upgrade></root>";

// Sets up a play board with a small catalogue and three workers. The tests drive the board and its
// screens by direct calls, without a running game.
class UpgradeBoardLinks : public WidgetTest {
protected:
    // The base comes first, then the board, since the catalogue is loaded into the board itself.
    void SetUp() override {
        WidgetTest::SetUp();
        board = std::make_unique<QCBoard_Game3>(LoadUi(BoardUi()));
        LoadWorkersConfig(LoadUi(u"<root><workers><worker name=\"cook\"/><worker name=\"maid\"/>"
                                 u"<worker name=\"baker\"/></workers></root>"));
        board->LoadUpgradeCatalogue(LoadUi(kCatalogue));
    }
    // Undoes the set-up in reverse: the board goes while the worker records and the base fixture
    // still exist. BonusSettings and FrameSeconds are globals, so they are put back for the tests
    // that follow.
    void TearDown() override {
        board.reset();
        ClearWorkersConfig();
        BonusSettings = LevelBonusSettings{};
        FrameSeconds = 0.0f;
        WidgetTest::TearDown();
    }
    std::unique_ptr<QCBoard_Game3> board;
};

TEST_F(UpgradeBoardLinks, TheBoardBuildsTheScreensAndAChainPaysThroughIt) {
    ASSERT_NE(board->miniGame, nullptr);
    EXPECT_EQ(board->hud->FindChild("minigame"), board->miniGame);
    // The board registers its screens under names other than those of their document elements:
    // "briefingdlg" for briefing_dialog and "upgrade" for upgrade_menu.
    EXPECT_NE(dynamic_cast<QCBoard_Briefing*>(board->FindChild("briefingdlg")), nullptr);
    EXPECT_NE(dynamic_cast<QCBoard_Upgrade*>(board->FindChild("upgrade")), nullptr);

    // The two amounts differ, so the money at the end tells which was paid. No bonus upgrade has
    // been chosen, so it must be 10 and not 25.
    BonusSettings.bonusCash = 10;
    BonusSettings.bonusCashUpgrade = 25;
    board->ApplyUpgrades();
    // The mini-game's updates are called by hand below, so the frame time has to be set here too.
    FrameSeconds = 0.01f;
    board->miniGame->speed = 1000.0f;
    // Three coins make the chain. The total of exactly 10 also shows that it pays once, however
    // many of the 100 updates follow.
    for (int i = 0; i < 3; ++i) board->miniGame->AddItem(QCMiniGame::Coin, true, false);
    for (int i = 0; i < 100; ++i) board->miniGame->Update();
    EXPECT_EQ(board->money, 10);
}

TEST_F(UpgradeBoardLinks, SurvivalOffersTheWaitingKindsInTurnAndThenHidesTheButton) {
    board->survival = true;
    // The visual entry has level 2 as both minimum and maximum, so café 2 is where it can be
    // offered. The three functional entries run from 1 to 3 and fit as well.
    board->loadedLevel = 2;
    board->ApplyUpgrades();
    // The kinds are taken from the front, so the visual one comes first and the functional one
    // with the second opening.
    board->pendingUpgradeKinds = {UPGRADE_VISUAL, UPGRADE_FUNCTIONAL};
    board->hud->ShowUpgradeButton(true);
    auto* screen = dynamic_cast<QCBoard_Upgrade*>(board->upgradeScreen);
    ASSERT_NE(screen, nullptr);

    board->ShowUpgradeBoard();
    // The catalogue's one visual entry, for bar_a, is all this opening can offer.
    ASSERT_EQ(screen->offeredCount, 1);
    EXPECT_EQ(screen->offered[0]->object, "bar_a");
    EXPECT_TRUE(board->hud->upgradeButton->visible) << "a second kind still waits";
    // The screen identifies a button by its address passed as an integer, so the accept button is
    // pressed by handing over its pointer.
    screen->OnButtonClicked(reinterpret_cast<intptr_t>(screen->acceptButton));

    board->ShowUpgradeBoard();
    EXPECT_EQ(screen->offeredCount, 3);
    // The button disappears as soon as the last waiting kind is taken, when the screen opens and
    // before the choice is accepted.
    EXPECT_FALSE(board->hud->upgradeButton->visible);
    screen->OnButtonClicked(reinterpret_cast<intptr_t>(screen->acceptButton));

    // The run's own record holds the choices; the bonus upgrade now pays the upgraded amount.
    EXPECT_EQ(board->survivalUpgradeLevels.levels[UpgradeCatalogue::BONUS_MONEY], 1);
    // The index comes to 21 and holds the visual entry from the first opening, next to the bonus
    // entry from the second. Both must survive in the same record.
    EXPECT_EQ(board->survivalUpgradeLevels.levels[5 * 2 + 11], 1);
    // The lookup takes the object first and then the name, and finds the level just read from the
    // raw array.
    EXPECT_EQ(board->GetUpgradeLevel("bonus", "money"), 1);
}

// A waiting kind whose café has nothing left still opens the screen: it shows no tray, buys
// nothing and takes the kind, so the next waiting kind comes with the next opening.
TEST_F(UpgradeBoardLinks, AKindWithNothingLeftOpensTheScreenWithNoTrayAndSelectsNothing) {
    // Café 1: the catalogue's one visual entry is café 2's.
    board->survival = true;
    // Together with the survival flag this makes the visual kind empty, while the three functional
    // entries remain for the second opening.
    board->loadedLevel = 1;
    board->ApplyUpgrades();
    auto* screen = dynamic_cast<QCBoard_Upgrade*>(board->upgradeScreen);
    ASSERT_NE(screen, nullptr);
    // A full copy taken before the opening, so the comparison below catches a change to any byte
    // and not just to the expected ones.
    const UpgradeLevels before = board->survivalUpgradeLevels;

    board->pendingUpgradeKinds = {UPGRADE_VISUAL, UPGRADE_FUNCTIONAL};
    board->hud->ShowUpgradeButton(true);
    board->ShowUpgradeBoard();
    EXPECT_TRUE(screen->visible);
    EXPECT_EQ(screen->offeredCount, 0);
    // With no offer there is no entry to point at, so code that uses the current entry has to
    // allow for null.
    EXPECT_EQ(screen->current, nullptr);
    // All trays are checked, as one left visible would show an offer that doesn't exist.
    for (QCCandyWidget* tray : screen->trays) {
        EXPECT_FALSE(tray->visible);
    }
    EXPECT_EQ(std::memcmp(before.levels, board->survivalUpgradeLevels.levels, sizeof before.levels),
              0)
            << "nothing bought";
    EXPECT_TRUE(board->hud->upgradeButton->visible) << "a second kind still waits";
    // Accepting must work without a current entry and simply close the screen. The empty kind is
    // already used up, so the next opening gives the three functional entries.
    screen->OnButtonClicked(reinterpret_cast<intptr_t>(screen->acceptButton));
    EXPECT_FALSE(screen->visible);

    board->ShowUpgradeBoard();
    EXPECT_EQ(screen->offeredCount, 3);
    EXPECT_FALSE(board->hud->upgradeButton->visible);
    screen->OnButtonClicked(reinterpret_cast<intptr_t>(screen->acceptButton));
    EXPECT_FALSE(screen->visible);
}

// Ties a worker's speed entry to its byte in the record. Worker numbers count from 1, so number 3
// is found at SPEED_FIRST + 2.
TEST_F(UpgradeBoardLinks, AWorkerEntryTakesTheByteOfItsWorkerTypesRunningNumber) {
    board->survival = true;
    board->loadedLevel = 1;
    board->ApplyUpgrades();
    // Picks the entry by its object and sets its level directly on the board, without going
    // through the upgrade screen.
    for (auto& record : board->upgradeCatalogue.Functional()) {
        if (record->object == "baker") {
            board->SetUpgradeLevel(*record, 1);
        }
    }
    // Running numbers count every worker record read in the process, so ask for baker's.
    const WorkerParams* baker = FindWorkerParams("baker", nullptr);
    ASSERT_NE(baker, nullptr);
    // Numbers above WORKER_TYPES have no speed byte of their own, so the test is skipped when
    // earlier loads in the process have pushed baker's number that high.
    if (baker->number > UpgradeCatalogue::WORKER_TYPES) {
        GTEST_SKIP() << "worker records read earlier in this process numbered baker "
                     << baker->number;
    }
    EXPECT_EQ(
            board->survivalUpgradeLevels.levels[UpgradeCatalogue::SPEED_FIRST + baker->number - 1],
            1);
    // Reading by object and name must reach the same byte as the raw index above, which shows that
    // writing and reading agree on the worker's number.
    EXPECT_EQ(board->GetUpgradeLevel("baker", "speed"), 1);
}

} // namespace
