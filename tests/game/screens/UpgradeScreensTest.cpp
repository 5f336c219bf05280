// The briefing and the upgrade choice over a play board: the ids and text variables of the
// briefing page per mode, the pause, modal layer and focus while it is open; buying on the
// upgrade screen as entries are chosen, closing it, and the survival kinds waiting in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "game/play/QCMiniGame.h"
#include "game/play/UpgradeCatalogue.h"
#include "game/play/UpgradeShop.h"
#include "game/screens/QCBoard_Briefing.h"
#include "game/screens/QCBoard_Upgrade.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tests/engine/board/StubGameBoard.h"
#include "tests/engine/widgets/WidgetTestKit.h"
#include "tests/support/TestEnv.h"

namespace {

using enginetest::WidgetTest;

// Widens byte by byte, so "12" becomes u"12". This holds for ASCII alone: a multi-byte character
// would come out as several wrong units. The ids and numbers passed here are plain ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// One document holds both screens, and each is built from the same root. The four trays repeat the
// child names "button" and "select", so those names single out a widget only within its own tray.
// The trays declare no visibility and the tests expect the unused ones to be hidden, while the
// start and upgrade buttons are declared visible. Trays are 80 wide and start 100 apart, so they
// don't overlap and a click in the middle of one tray's button can't land on a neighbour.
const char16_t* const kScreens =
        u"<root>"
        u"<element type=\"qcdialog\" name=\"briefing_dialog\" width=\"800\" height=\"600\">"
        u"<element type=\"qctext\" name=\"picture\" width=\"100\" height=\"100\">"
        u"<texture id=\"normal\" texture=\"blank\"/></element>"
        u"<element type=\"qctext\" name=\"goal_text\" width=\"100\" height=\"20\"/>"
        u"<element type=\"qctext\" name=\"expert_text\" width=\"100\" height=\"20\"/>"
        u"<element type=\"qctext\" name=\"settings_text\" width=\"100\" height=\"20\"/>"
        u"<element type=\"qcbutton\" name=\"start\" x=\"300\" y=\"500\" width=\"100\" "
        u"height=\"40\" visible=\"true\"/>"
        u"</element>"
        u"<element type=\"qcdialog\" name=\"upgrade_menu\" width=\"800\" height=\"600\">"
        u"<element type=\"qcdialog\" name=\"upgrade_dialog\" width=\"800\" height=\"200\">"
        u"<element type=\"qcbutton\" name=\"upgrade\" x=\"10\" y=\"10\" width=\"50\" "
        u"height=\"20\" visible=\"true\"/>"
        u"<element type=\"qctext\" name=\"upgrade_description\" y=\"40\" width=\"300\" "
        u"height=\"20\" visible=\"true\"/>"
        u"<element type=\"qctext\" name=\"upgrade_photo\" y=\"60\" width=\"50\" height=\"50\" "
        u"visible=\"true\"/>"
        u"<element type=\"qctext\" name=\"upgrade_medal\" y=\"120\" width=\"50\" height=\"50\"/>"
        u"</element>"
        u"<element type=\"qcdialog\" name=\"upgrade_tray1\" x=\"100\" y=\"300\" width=\"80\" "
        u"height=\"80\"><element type=\"qcbutton\" name=\"button\" width=\"60\" height=\"60\"/>"
        u"<element type=\"qctext\" name=\"select\" y=\"60\" width=\"60\" height=\"10\"/>"
        u"</element>"
        u"<element type=\"qcdialog\" name=\"upgrade_tray2\" x=\"200\" y=\"300\" width=\"80\" "
        u"height=\"80\"><element type=\"qcbutton\" name=\"button\" width=\"60\" height=\"60\"/>"
        u"<element type=\"qctext\" name=\"select\" y=\"60\" width=\"60\" height=\"10\"/>"
        u"</element>"
        u"<element type=\"qcdialog\" name=\"upgrade_tray3\" x=\"300\" y=\"300\" width=\"80\" "
        u"height=\"80\"><element type=\"qcbutton\" name=\"button\" width=\"60\" height=\"60\"/>"
        u"<element type=\"qctext\" name=\"select\" y=\"60\" width=\"60\" height=\"10\"/>"
        u"</element>"
        u"<element type=\"qcdialog\" name=\"upgrade_tray4\" x=\"400\" y=\"300\" width=\"80\" "
        u"height=\"80\"><element type=\"qcbutton\" name=\"button\" width=\"60\" height=\"60\"/>"
        u"<element type=\"qctext\" name=\"select\" y=\"60\" width=\"60\" height=\"10\"/>"
        u"</element>"
        u"</element>"
        u"</root>";

// Document order decides the order of the offer. Kind 1 gives bonus/money, boss/speed and
// cook/speed, in that order: boss/shine stays out although its levels match those of boss/speed,
// so cook/speed is entry 2 and not 3. Kind 2 gives the single visual entry bar_a/oak. Moving or
// adding an entry shifts the indexes the tests press.
const char16_t* const kCatalogue =
        u"<root><upgrade>"
        u"<functional name=\"money\" object=\"bonus\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"boss\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"shine\" object=\"boss\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"cook\" min_level=\"1\" max_level=\"3\"/>"
        u"<visual name=\"oak\" object=\"bar_a\" min_level=\"1\" max_level=\"1\"/>"
        u"</upgrade></root>";

// The board's side of the upgrade screen: the kind to offer, the catalogue, the bought levels.
class Shop : public UpgradeShop {
public:
    // Resolves worker names for the catalogue without a staff scene. "cook" is the one name
    // reported as found; the link number is written for other names too, so the return value is
    // what tells them apart.
    Shop() {
        catalogue.findWorker = [](const std::string& name, UpgradeWorkerLink& link) {
            link.number = 2;
            return name == "cook";
        };
    }
    // Picks the kind first, then lists its entries. In survival the call uses up a waiting kind:
    // with pending {2, 1} the first call offers kind 2 and leaves {1}, so listing twice for one
    // opening would lose a kind. In the career the kind is dayKind and nothing is used up. The
    // returned count becomes the screen's offeredCount.
    int ListOfferedUpgrades(std::vector<UpgradeRecord*>& list) override {
        int32_t kind = UpgradeCatalogue::TakeOfferKind(survival, pending, dayKind);
        return catalogue.ListOffered(kind, 1, list);
    }
    // Changes the catalogue and then records the call, so the log shows the order of buying and
    // undoing as well as the final levels. A purchase reads "bonus/money=1" and its undoing
    // "bonus/money=0"; to_string takes the byte as a number, not as a character.
    void SetUpgradeLevel(UpgradeRecord& record, uint8_t level) override {
        catalogue.SetLevel(record, level, "gold", "plain");
        log.push_back(record.object + "/" + record.name + "=" + std::to_string(level));
    }
    // Counts calls so that a test can tell a day finished once from one finished twice or not at
    // all.
    void FinishDay() override { ++finished; }

    UpgradeCatalogue catalogue;
    UpgradeLevels levels;
    // Separate from the board's own survival flag; a survival test has to set both.
    bool survival = false;
    // Kinds earned and not yet offered, taken from the front.
    std::vector<int32_t> pending;
    // The career kind: 1 offers the three functional entries, 0 offers nothing.
    int32_t dayKind = 1;
    std::vector<std::string> log;
    int finished = 0;
};

class UpgradeScreensTest : public WidgetTest {
protected:
    // Builds the texts and images first, then the board, then the two screens as its children. The
    // screens start closed, and nothing is bought until a test calls Show.
    void SetUp() override {
        WidgetTest::SetUp();
        std::u16string loc = u"<root>";
        // Gives the numbers 1 to 40 texts of their own, such as "#5" for id 5. An expected "#5"
        // therefore proves that the number went through the text table and was not printed
        // directly.
        for (int n = 1; n <= 40; ++n) {
            loc += u"<loc id=\"" + Wide(std::to_string(n)) + u"\" text=\"#" +
                   Wide(std::to_string(n)) + u"\"/>";
        }
        // Holds just the ids that the cases expect to find, so level 15, with no briefing text
        // here, must yield an empty string. The spelling "breif" is part of the id: changing it
        // here alone would make the lookup for level 20 fail.
        for (const char* id : {"breif_text_l20", "ebreif_text_l03", "mn04_goal", "mn04_expert",
                               "mn04_ready", "mn04_endless_goal", "mn04_endless_expert",
                               "mn04_endless_ready", "mn09_desc_cook_speed"}) {
            loc += u"<loc id=\"" + Wide(id) + u"\" text=\"T:" + Wide(id) + u"\"/>";
        }
        engine->locTable->Load(enginetest::WriteXml("screens/loc.xml", loc + u"</root>").c_str());
        // The set of images is chosen for its gaps. Levels 20 and survival 3 have pictures of
        // their own and the others fall back to briefing_00; a medal exists for "speed" but not
        // for "money".
        AddImage("blank", 0xFF000000u);
        AddImage("briefing_00", 0xFF101010u);
        AddImage("briefing_20", 0xFF202020u);
        AddImage("ebriefing_03", 0xFF303030u);
        AddImage("mn09_medal_speed", 0xFF404040u);

        board = new enginetest::StubGameBoard();
        board->SetBounds(0, 0, 800, 600);
        Join(board);
        board->SetVisible(true);
        XmlNode root = LoadUi(kScreens);
        briefing = new QCBoard_Briefing(engine.get(), root);
        // The screen gets a pointer to the fixture's shop, a member, so it stays valid for the
        // whole test body and a test can change the offer after this point.
        upgrade = new QCBoard_Upgrade(engine.get(), root, &shop);
        board->AddNamedChild("briefingdlg", briefing);
        board->AddNamedChild("upgrade", upgrade);
        // The catalogue can be filled after the screen is built because the offer is listed when
        // the screen opens. Loading has to come before ApplyUpgrades, which works on the loaded
        // records; the empty levels mean that a test starts with nothing bought.
        shop.catalogue.Load(LoadUi(kCatalogue));
        shop.catalogue.ApplyUpgrades(shop.levels, 1, "gold");
        Tick();
    }

    std::u16string Var(const char* name) { return engine->textVariables->Get(name); }
    // The sample café's UI document.
    XmlNode SampleUi() {
        std::ifstream in(tovina::test::SourcePath("data/sample/data/cfg/ui.xml"), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the statement
        // would declare a function instead of a string.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // The source is plain ASCII: every byte is one UTF-16 unit.
        return LoadUi(std::u16string(text.begin(), text.end()));
    }
    // Reads the flag of each tray itself, not whether its parents show it. After closing, four
    // false values therefore mean that the trays were hidden one by one, and not merely covered by
    // a hidden screen.
    std::vector<bool> TraysShown() const {
        std::vector<bool> shown;
        for (QCCandyWidget* tray : upgrade->trays) shown.push_back(tray->visible);
        return shown;
    }
    // Calls the handler directly with the button's address as its id. This skips hit testing, so
    // even the button of a hidden tray can be pressed, which Click could not be relied on to do.
    void Press(QCCandyWidget* button) {
        upgrade->OnButtonClicked(reinterpret_cast<intptr_t>(button));
    }
    // A left click in the middle of a widget through the widget manager.
    void Click(QCCandyWidget* widget) {
        // Aims at the middle in screen coordinates, so the offsets of the parents count: the third
        // tray's button, 60 by 60 at 300,300, is hit at 330,330. Move, press and release share
        // that point, and the closing tick lets the result settle before the test reads it.
        int x = 0;
        int y = 0;
        widget->GetScreenPosition(x, y);
        x += widget->width / 2;
        y += widget->height / 2;
        auto& wm = *engine->widgetManager;
        wm.HandleMouseMove(x, y);
        wm.HandleMouseDown(x, y, 1);
        wm.HandleMouseUp(x, y, 1);
        Tick();
    }

    enginetest::StubGameBoard* board = nullptr; // owned by the widget manager
    QCBoard_Briefing* briefing = nullptr;
    QCBoard_Upgrade* upgrade = nullptr;
    Shop shop;
};

TEST_F(UpgradeScreensTest, TheBriefingPageTakesItsIdsAndCafeAndDayFromTheMode) {
    struct Case {
        int level;
        bool survival;
        int stage;
        const char* picture;
        const char16_t* briefingText;
        const char16_t* goal;
        const char16_t* cafe;
        const char16_t* day;
    };
    // The career rows sit on the borders between cafés. Levels 1 to 15 belong to café 1, 16 to 35
    // to café 2, and 36 opens café 3, so the cafés differ in length: level 20 is day 20 - 15 = 5,
    // level 35 is day 20, and level 36 is day 36 - 35 = 1. A fixed 15 days per café would pass
    // level 20 but fail 35.
    const Case cases[] = {
            {20, false, 1, "briefing_20", u"T:breif_text_l20", u"T:mn04_goal", u"#2", u"#5"},
            {15, false, 1, "briefing_00", u"", u"T:mn04_goal", u"#1", u"#15"},
            {16, false, 1, "briefing_00", u"", u"T:mn04_goal", u"#2", u"#1"},
            {35, false, 1, "briefing_00", u"", u"T:mn04_goal", u"#2", u"#20"},
            {36, false, 1, "briefing_00", u"", u"T:mn04_goal", u"#3", u"#1"},
            // A survival level number is the café, its day the stage.
            {3, true, 1, "ebriefing_03", u"T:ebreif_text_l03", u"T:mn04_endless_goal", u"#3",
             u"#1"},
            {2, true, 4, "briefing_00", u"", u"T:mn04_endless_goal", u"#2", u"#4"},
    };
    for (const Case& c : cases) {
        // Fills the page without opening it. The text variables belong to the engine and keep
        // their values between rows, so each row has to overwrite what the one before it left.
        briefing->FillPage(c.level, c.survival, c.stage);
        EXPECT_EQ(briefing->pictureId, c.picture) << c.level;
        EXPECT_EQ(Var("level_briefing"), c.briefingText) << c.level;
        EXPECT_EQ(briefing->goalText->TextTemplate(), c.goal) << c.level;
        EXPECT_EQ(Var("cafe"), c.cafe) << c.level;
        EXPECT_EQ(Var("currentcafe"), c.cafe) << c.level;
        EXPECT_EQ(Var("day"), c.day) << c.level;
        EXPECT_EQ(Var("currentday"), c.day) << c.level;
    }
    // The page still shows the last row, a survival one, so the endless variants are expected
    // here.
    EXPECT_EQ(briefing->settingsText->TextTemplate(), u"T:mn04_endless_ready");
    EXPECT_EQ(briefing->expertText->TextTemplate(), u"T:mn04_endless_expert");
}

TEST_F(UpgradeScreensTest, TheOpenBriefingPausesTheGameHoldsTheInputAndStartClosesIt) {
    // Show takes no level, so the board has to know it beforehand; the picture checked below
    // proves where it was read from.
    board->loadedLevel = 20;
    briefing->Show();
    Tick();
    EXPECT_TRUE(briefing->visible);
    EXPECT_EQ(board->pauseCount, 1);
    EXPECT_EQ(briefing->pictureId, "briefing_20");
    // The upgrade screen was added after the briefing, so without the raise it would be the last
    // child.
    EXPECT_EQ(board->Children().back(), briefing) << "raised over the board's other children";
    EXPECT_EQ(engine->widgetManager->focusWidget, briefing);

    // Goes through the widget manager, which shows that the open briefing still lets its own
    // button receive input while it holds the focus.
    Click(briefing->startButton);
    EXPECT_FALSE(briefing->visible);
    EXPECT_EQ(board->pauseCount, 0);
    EXPECT_EQ(engine->widgetManager->focusWidget, board);
    // Closing again (Escape on a closed briefing) resumes nothing more.
    briefing->Hide();
    EXPECT_EQ(board->pauseCount, 0);
}

TEST_F(UpgradeScreensTest, OpeningBuysTheFirstEntryAndOnlyTheLastChoiceStaysBought) {
    // Opening already buys entry 0, bonus/money, before anything is clicked; accepting at once
    // would keep it.
    upgrade->Show();
    Tick();
    EXPECT_EQ(upgrade->offeredCount, 3);
    EXPECT_EQ(TraysShown(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(shop.catalogue.GetLevel("bonus", "money"), 1);
    EXPECT_EQ(board->pauseCount, 1);

    Click(upgrade->buttons[2]); // through the tray dialog up to the screen
    EXPECT_EQ(upgrade->selected, 2);
    EXPECT_FALSE(upgrade->selectMarkers[0]->visible);
    EXPECT_TRUE(upgrade->selectMarkers[2]->visible);
    // The old choice is set back to 0 before the new one is set to 1, so two entries are not
    // bought at the same moment. Choosing boss/speed in between is not needed to reach cook/speed,
    // and it leaves no trace in the log.
    EXPECT_EQ(shop.log,
              (std::vector<std::string>{"bonus/money=1", "bonus/money=0", "cook/speed=1"}));
    EXPECT_EQ(shop.catalogue.GetLevel("bonus", "money"), 0);
    EXPECT_EQ(shop.catalogue.GetLevel("boss", "speed"), 0);
    EXPECT_EQ(shop.catalogue.GetLevel("cook", "speed"), 1);
    // The description id is made from object and name, "cook" and "speed", while the medal image
    // goes by the name alone, so cook/speed and boss/speed share one medal.
    EXPECT_EQ(upgrade->description->TextTemplate(), u"T:mn09_desc_cook_speed");
    EXPECT_TRUE(upgrade->medal->visible);

    // The selected entry chosen again stays bought.
    Press(upgrade->buttons[2]);
    // Undoing the previous choice must not leave the entry sold when the previous and the new
    // choice are the same.
    EXPECT_EQ(shop.catalogue.GetLevel("cook", "speed"), 1);
    EXPECT_TRUE(upgrade->selectMarkers[2]->visible);

    // Accepting keeps the last choice and undoes the opening: trays and panel hidden, the pause
    // released, the day finished once.
    Press(upgrade->acceptButton);
    EXPECT_FALSE(upgrade->visible);
    EXPECT_EQ(TraysShown(), (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(upgrade->panel->visible);
    EXPECT_EQ(board->pauseCount, 0);
    EXPECT_EQ(shop.finished, 1) << "closing finishes the career day";
}

TEST_F(UpgradeScreensTest, AnEntryWithoutAMedalHidesTheMedal) {
    upgrade->Show();
    EXPECT_FALSE(upgrade->medal->visible) << "no image mn09_medal_money";
    // Entry 1 is boss/speed, whose medal image exists, so the medal hidden for the first entry has
    // to come back.
    Press(upgrade->buttons[1]);
    EXPECT_TRUE(upgrade->medal->visible);
}

TEST_F(UpgradeScreensTest, NothingOfferedShowsNoTrayAndBuysNothing) {
    // Has to be set before Show, because the offer is listed while opening.
    shop.dayKind = 0;
    upgrade->Show();
    EXPECT_EQ(upgrade->offeredCount, 0);
    EXPECT_EQ(TraysShown(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(shop.log.empty());
    Press(upgrade->buttons[0]); // a hidden tray's button is no offered entry
    EXPECT_TRUE(shop.log.empty());
    // Closing must work with an empty offer too, or a day without upgrades could not end.
    Press(upgrade->acceptButton);
    EXPECT_FALSE(upgrade->visible);
    EXPECT_EQ(shop.finished, 1);
}

TEST_F(UpgradeScreensTest, SurvivalOpensOncePerWaitingKindInTheOrderEarned) {
    board->survival = true;
    shop.survival = true;
    // Kind 2 stands before kind 1 on purpose: an offer sorted by number would open with three
    // entries instead of bar_a.
    shop.pending = {2, 1};
    upgrade->Show();
    // Stops here on a wrong count, because the next line reads the first offered entry.
    ASSERT_EQ(upgrade->offeredCount, 1);
    EXPECT_EQ(upgrade->offered[0]->object, "bar_a");
    Press(upgrade->acceptButton);
    EXPECT_EQ(shop.finished, 0) << "survival goes on";

    // The same screen opens again with no reset in between; the kind used up by the first opening
    // is what changes the offer.
    upgrade->Show();
    EXPECT_EQ(upgrade->offeredCount, 3);
    EXPECT_EQ(upgrade->offered[0]->object, "bonus");
    Press(upgrade->acceptButton);
    EXPECT_TRUE(shop.pending.empty());
    // Both first entries stay bought: opening for the next kind must not undo the choice accepted
    // before.
    EXPECT_EQ(shop.catalogue.GetLevel("bar_a", "oak"), 1);
    EXPECT_EQ(shop.catalogue.GetLevel("bonus", "money"), 1);
}

TEST_F(UpgradeScreensTest, ScreensFromADocumentWithoutTheirDialogsStayEmptyAndHarmless) {
    XmlNode empty = LoadUi(u"<root/>");
    auto* bare = new QCBoard_Upgrade(engine.get(), empty, &shop);
    auto* bareBriefing = new QCBoard_Briefing(engine.get(), empty);
    board->AddNamedChild("bare", bare);
    board->AddNamedChild("barebriefing", bareBriefing);
    // The shop would offer three entries here, as dayKind is still 1, yet the count is 0 because
    // the screen has no trays to put them in.
    bare->Show();
    EXPECT_EQ(bare->offeredCount, 0);
    bare->Hide();
    // Filling and opening are both tried, since each touches widgets that an empty document
    // doesn't provide. The pause count at the end must balance to zero.
    bareBriefing->FillPage(20, false, 1);
    bareBriefing->Show();
    bareBriefing->Hide();
    EXPECT_EQ(board->pauseCount, 0);
}

// The sample café's own screens: the upgrade screen closes through a button named "upgrade" (a
// screen without one would never finish its career day), and the mini-game's item widgets stay
// hidden until items arrive.
TEST_F(UpgradeScreensTest, TheSampleScreensCanBeClosedAndStartWithAnEmptyRow) {
    XmlNode sample = SampleUi();
    auto* sampleUpgrade = new QCBoard_Upgrade(engine.get(), sample, &shop);
    board->AddNamedChild("sampleupgrade", sampleUpgrade);
    // The cast checks two things at once: that the widget was found and that it is a button.
    EXPECT_NE(dynamic_cast<QCButton*>(sampleUpgrade->acceptButton), nullptr);

    auto* miniGame = new QCMiniGame(nullptr, engine.get(), sample);
    Join(miniGame);
    ASSERT_GE(miniGame->FreeItemWidgets(), 16u);
    for (int n = 1; n <= 16; ++n) {
        char name[32];
        // Pads to two digits, giving tray01 to tray16. The longest name takes seven bytes with its
        // terminator, well within the buffer.
        std::snprintf(name, sizeof name, "tray%02d", n);
        QCCandyWidget* tray = miniGame->FindChild(name);
        ASSERT_NE(tray, nullptr) << name;
        EXPECT_FALSE(tray->visible) << name;
    }
}

// Opening shows the trays of the offered entries; trays beyond them keep the visibility they had,
// so what a screen shows with fewer entries is the document's to declare: the sample declares its
// four trays hidden, and a document that declared them shown would show them.
TEST_F(UpgradeScreensTest, TraysBeyondTheOfferedEntriesKeepTheVisibilityTheDocumentDeclares) {
    // The search text runs on into the child button so that it matches the trays and not some
    // other element 100 high. The two strings differ in the visibility value alone; a change to
    // the sample's attribute order would stop the match.
    const std::u16string hidden = u"height=\"100\" visible=\"false\"><element type=\"qcbutton\"";
    const std::u16string shown = u"height=\"100\" visible=\"true\"><element type=\"qcbutton\"";
    struct Case {
        const char* what;
        bool declaredShown;
        int32_t dayKind;
        std::vector<bool> trays;
    };
    // The fourth tray tells the rows apart: with three entries it is hidden when declared hidden
    // and shown when declared shown. In the last row nothing is offered, yet four trays show.
    const Case cases[] = {
            {"the sample, three entries", false, 1, {true, true, true, false}},
            {"the sample, nothing offered", false, 0, {false, false, false, false}},
            {"trays declared shown, three entries", true, 1, {true, true, true, true}},
            {"trays declared shown, nothing offered", true, 0, {true, true, true, true}},
    };
    std::ifstream in(tovina::test::SourcePath("data/sample/data/cfg/ui.xml"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::u16string sample(text.begin(), text.end());
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each row, so the edits made for one don't reach the next.
        std::u16string ui = sample;
        if (c.declaredShown) {
            size_t at = 0;
            int changed = 0;
            // The replaced text no longer matches, so searching again from the same position moves
            // on to the next tray and the loop ends.
            while ((at = ui.find(hidden, at)) != std::u16string::npos) {
                ui.replace(at, hidden.size(), shown);
                ++changed;
            }
            // Without this check a reworded sample would leave the text unedited, and the rows for
            // shown trays would be testing hidden ones.
            ASSERT_EQ(changed, 4) << "the sample's four trays";
        }
        shop.dayKind = c.dayKind;
        auto* screen = new QCBoard_Upgrade(engine.get(), LoadUi(ui), &shop);
        // Each row gets a new screen, because opening and closing change the flags under test; the
        // running number keeps the child names distinct.
        board->AddNamedChild("sampleupgrade" + std::to_string(++made), screen);
        ASSERT_EQ(screen->trays.size(), 4u);
        screen->Show();
        // Read before Hide, since closing changes the flags of the trays.
        std::vector<bool> trays;
        for (QCCandyWidget* tray : screen->trays) trays.push_back(tray->visible);
        EXPECT_EQ(trays, c.trays);
        screen->Hide();
    }
}

} // namespace
