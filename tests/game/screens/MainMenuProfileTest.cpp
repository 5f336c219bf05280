// The main menu's profiles against this test's own pref.dat: the forced name dialog of a first
// start, names that exist already, deleting, selecting, and the career book forgetting its day
// whenever the player changes.
#include <gtest/gtest.h>

#include "engine/base/TextVarStore.h"
#include "engine/widgets/QCEditWidget.h"
#include "engine/widgets/QCList.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

// Works the profile dialogs by clicks, typed names and keys, then compares three places that must
// agree: the profiles stored on disk, the profile in use and the list the menu shows.
class MainMenuProfiles : public MenuTest {
protected:
    // Reads through a new prefs object on each call, so a name counts only once it has been saved.
    // The order is that of the stored profiles.
    std::vector<std::u16string> StoredNames() {
        std::vector<ProfileRecord> list;
        MakePrefs()->ListProfiles(list);
        std::vector<std::u16string> names;
        for (const ProfileRecord& p : list) names.push_back(p.Name());
        return names;
    }
    void TypeName(const std::u16string& name) { menu->nameEntry->SetText(name, true); }
    // Calls the menu's key handler directly, so the key arrives whichever widget has the focus.
    void PressKey(int key) { menu->OnKeyDown(key); }
};

TEST_F(MainMenuProfiles, AFirstStartForcesTheNameDialogUntilANameIsGiven) {
    StartGame();
    // Without this the test would prove nothing, as the dialog is forced only when no profile is
    // loaded.
    ASSERT_FALSE(game->prefs.profileLoaded);
    menu->Show();

    EXPECT_TRUE(menu->nameDialog->visible);
    // Cancel and both profile buttons are locked, which leaves giving a name as the only way on.
    EXPECT_TRUE(menu->cancelButton->disabled);
    EXPECT_TRUE(menu->profileOpenButton->disabled);
    EXPECT_TRUE(menu->profileCloseButton->disabled);

    PressKey(win32::VK_ESCAPE);
    EXPECT_TRUE(menu->nameDialog->visible) << "Escape must not close the forced dialog";

    PressKey(win32::VK_RETURN);
    EXPECT_TRUE(menu->nameDialog->visible) << "an empty name creates nothing";
    EXPECT_FALSE(menu->profileOpenButton->disabled);
    EXPECT_TRUE(StoredNames().empty());

    TypeName(u"Ann");
    PressKey(win32::VK_RETURN);
    EXPECT_FALSE(menu->nameDialog->visible);
    EXPECT_TRUE(menu->menuPage->visible);
    EXPECT_EQ(TextVar("profile_name"), u"Ann");
    EXPECT_EQ(StoredNames(), std::vector<std::u16string>{u"Ann"});
    EXPECT_EQ(game->prefs.GetProfile().careerDay, 1);
}

TEST_F(MainMenuProfiles, ANameThatExistsAddsNothingButOtherLetterCaseIsANewPlayer) {
    struct Case {
        std::u16string name;
        std::vector<std::u16string> stored;
        std::u16string current;
    };
    // Names are compared exactly, so a different case or a trailing space makes a new player. A
    // name that exists adds nothing and does not switch to that player either: Bob, added last,
    // stays current.
    const Case cases[] = {
            {u"Ann", {u"Ann", u"Bob"}, u"Bob"},
            {u"ann", {u"Ann", u"Bob", u"ann"}, u"ann"},
            {u"Bob ", {u"Ann", u"Bob", u"Bob "}, u"Bob "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        // Each case starts without a file, or the players stored by the case before would still be
        // in the list.
        std::filesystem::remove(path);
        StartGame();
        AddProfile(u"Ann");
        AddProfile(u"Bob");
        menu->Show();
        Click(menu->createButton);
        EXPECT_FALSE(menu->cancelButton->disabled);
        TypeName(c.name);
        Click(menu->confirmButton);
        // The dialog closes in all three cases, even when the name already existed and nothing was
        // added.
        EXPECT_FALSE(menu->nameDialog->visible);
        EXPECT_EQ(StoredNames(), c.stored);
        EXPECT_EQ(game->prefs.GetProfile().Name(), c.current);
        EXPECT_EQ(menu->profileList->Items(), c.stored);
    }
}

TEST_F(MainMenuProfiles, TheLastProfileCannotBeDeletedAndADeleteIsAskedFirst) {
    StartGame();
    AddProfile(u"Ann");
    menu->Show();
    Click(menu->profileOpenButton);
    EXPECT_TRUE(menu->deleteButton->disabled);
    Click(menu->deleteButton);
    // The click on the locked button must not even reach the question, so no key has been
    // recorded.
    EXPECT_EQ(LastQuestion, "");
    EXPECT_EQ(StoredNames().size(), 1u);

    AddProfile(u"Bob");
    // Bob was added by the fixture and not through the menu, so the menu has to read the profiles
    // again before its delete button can unlock.
    menu->RefreshProfiles();
    EXPECT_FALSE(menu->deleteButton->disabled);

    menu->askConfirm = AnswerNo;
    menu->profileList->SetSelectedIndex(0);
    Click(menu->deleteButton);
    EXPECT_EQ(LastQuestion, "delprof");
    EXPECT_EQ(StoredNames().size(), 2u);

    menu->askConfirm = AnswerYes;
    // Selects Ann again, so that the delete does not depend on what the refused attempt left
    // selected.
    menu->profileList->SetSelectedIndex(0);
    Click(menu->deleteButton);
    EXPECT_EQ(StoredNames(), std::vector<std::u16string>{u"Bob"});
    EXPECT_EQ(menu->profileList->Items(), std::vector<std::u16string>{u"Bob"});
    // One profile is left, so the button locks again without a separate refresh.
    EXPECT_TRUE(menu->deleteButton->disabled);
}

TEST_F(MainMenuProfiles, EveryChangeOfPlayerMakesTheCareerBookStartAtTheCurrentDay) {
    enum class Change { Select, Create, Delete };
    for (Change change : {Change::Select, Change::Create, Change::Delete}) {
        SCOPED_TRACE(static_cast<int>(change));
        std::filesystem::remove(path);
        StartGame();
        // The two players stand in different cafés, so a book opened with the wrong player's
        // progress shows up at once. Bob is added last and is the current player.
        AddProfile(u"Ann", 20);
        AddProfile(u"Bob", 1);
        menu->Show();
        // A leftover choice of the player before. Neither Ann's page nor a new player's opens at
        // day 7, so keeping it would fail the checks below.
        career->selectedDay = 7;
        switch (change) {
        case Change::Select:
            menu->profileList->SetSelectedIndex(0);
            Click(menu->selectButton);
            EXPECT_EQ(game->prefs.GetProfile().Name(), u"Ann");
            break;
        case Change::Create:
            Click(menu->createButton);
            menu->nameEntry->SetText(u"Cy", true);
            Click(menu->confirmButton);
            break;
        case Change::Delete:
            // Index 1 is Bob, the player in use, so deleting him hands the game over to Ann.
            menu->profileList->SetSelectedIndex(1);
            Click(menu->deleteButton);
            EXPECT_EQ(game->prefs.GetProfile().Name(), u"Ann");
            break;
        }
        EXPECT_EQ(career->selectedDay, QCBoard_Career::NO_DAY);
        career->Show();
        const int day = game->prefs.GetProfile().careerDay;
        EXPECT_EQ(career->SelectedCafe(), day > 15 ? 2 : 1);
        // After Select and Delete the player is Ann at day 20, which is café 2, day 5. After
        // Create it is a new player at day 1 of café 1.
        EXPECT_EQ(career->selectedDay, day > 15 ? day - 15 : day);
    }
}

TEST_F(MainMenuProfiles, AKeyReachingTheMenuWithTheNameDialogClosedAddsNoProfile) {
    StartGame();
    AddProfile(u"Ann");
    AddProfile(u"Bob");
    menu->Show();
    Click(menu->createButton);
    TypeName(u"Cy");
    Click(menu->confirmButton);
    // Cy is third in the list. Deleting him leaves his name behind in the closed dialog's entry
    // field, which is the state this test needs.
    menu->profileList->SetSelectedIndex(2);
    Click(menu->deleteButton);
    ASSERT_EQ(StoredNames().size(), 2u);

    // The key goes straight to the menu with the dialog closed, so the handler itself must see
    // that no name is being entered.
    PressKey('A');
    EXPECT_EQ(StoredNames().size(), 2u) << "the old entry text came back as a profile";
}

} // namespace
} // namespace gametest
