// The menu boards built from UI documents that lack their children or hold them as other kinds of
// widget: every screen still shows, turns, plays and debriefs without a crash, and a turn still
// ends with its target's board visible.
#include <gtest/gtest.h>

#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

class MenuDamagedUi : public MenuTest {
protected:
    // Shows every board, lets each turn end, and runs the flows that reach the most children.
    void RunEverything() {
        AddProfile(u"Ann", 16);
        AddPlayBoard();
        for (QCDialog* board :
             std::initializer_list<QCDialog*>{menu, career, survival, help, scores}) {
            board->Show();
            Tick(71);
        }
        EXPECT_TRUE(scores->visible) << "the last turn's target is visible";
        menu->OnKeyDown(win32::VK_RETURN);
        menu->OnKeyDown(win32::VK_ESCAPE);
        menu->OpenProfilePage();
        menu->OpenCreateProfile(false);
        menu->TurnPageTo(nullptr, true, BookTarget::MainMenu);
        Tick(71);
        EXPECT_TRUE(menu->visible);
        career->SwitchCafe(2);
        career->ShowDebriefing(500, 1, 16);
        career->ShowDebriefing(500, 0, 59);
        Tick(250);
        career->PlayDay(1);
        career->PlayDay(17);
        help->ShowPage(1);
        survival->UpdateCafeChoice();
        Tick(71);
    }
};

TEST_F(MenuDamagedUi, BoardsWithoutTheirChildrenStillWork) {
    StartGame(true, u"<root>"
                    u"<element type=\"qcdialog\" name=\"main_menu\"/>"
                    u"<element type=\"qcdialog\" name=\"career_menu\"/>"
                    u"<element type=\"qcdialog\" name=\"survival_menu\"/>"
                    u"<element type=\"qcdialog\" name=\"help\"/>"
                    u"<element type=\"qcdialog\" name=\"hiscores\"/>"
                    u"</root>");
    RunEverything();
    EXPECT_EQ(game->prefs.GetProfile().careerDay, 17);
}

TEST_F(MenuDamagedUi, BoardsWithoutTheirDialogsStillWork) {
    StartGame(true, u"<root/>");
    RunEverything();
}

TEST_F(MenuDamagedUi, ChildrenOfAnotherKindAreNotUsed) {
    // Every captured name made a text label, every page a button.
    std::u16string document = MenuUiDocument();
    for (const std::u16string& from :
         {std::u16string(u"type=\"qcbutton\""), std::u16string(u"type=\"qclist\""),
          std::u16string(u"type=\"qcedit\"")}) {
        for (size_t at = document.find(from); at != std::u16string::npos;
             at = document.find(from, at)) {
            document.replace(at, from.size(), u"type=\"qctext\"");
        }
    }
    StartGame(true, document);
    EXPECT_EQ(menu->profileList, nullptr);
    EXPECT_EQ(menu->nameEntry, nullptr);
    EXPECT_EQ(career->playButton, nullptr);
    RunEverything();
}

} // namespace
} // namespace gametest
