// The career book's review of the days: a new player's first page, the days and pictures shown,
// the comics before day 1, café switches, the reset, a damaged career day in pref.dat, and the
// way back to the book from a day whose level cannot be read.
#include <gtest/gtest.h>

#include "engine/base/TextVarStore.h"
#include "engine/widgets/QCButton.h"
#include "framework/core/WidgetManager.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

// Drives the book through the button clicks a player makes and reads the outcome off its widgets,
// the text variables and the profile. The days it reports are numbers within the open café, while
// the profile counts days through the whole career: career day 20 is day 5 of café 2, because café
// 1 holds 15 days.
class CareerBook : public MenuTest {
protected:
    // Walks all 24 buttons, as many as café 3 has days. A day counts only if its button is both
    // shown and enabled, so a locked day and a button with no day on the page are both left out.
    std::vector<int> EnabledDays() {
        std::vector<int> days;
        for (int n = 1; n <= 24; ++n) {
            QCButton* b = career->real.dayButtons[n - 1];
            if (b->visible && !b->disabled) days.push_back(n);
        }
        return days;
    }
    // Shows the book and lets its page turn end.
    void OpenBook() {
        career->Show();
        // The book turns in as a page, and 71 updates are enough to finish that. Callers can then
        // click and check a page at rest.
        Tick(71);
    }
};

// Lives outside the fixture because CountLevelFail is a free function with no object to count in.
// The test sets it to 0 before use, so a count from an earlier run cannot leak in.
int toldLevelFail = 0;
int CountLevelFail(const std::string& key) {
    // The comparison adds 1 for the level message and 0 for any other key, so an unrelated message
    // does not disturb the count.
    toldLevelFail += key == "levelfail";
    return 1;
}

TEST_F(CareerBook, ADayThatCannotBeReadGoesBackToTheBookAtThatDay) {
    StartGame();
    AddProfile(u"Ann", 4);
    AddPlayBoard();
    OpenBook();
    // The buttons count from 0 and the days from 1, so index 1 is day 2.
    Click(career->real.dayButtons[1]);
    ASSERT_EQ(career->selectedDay, 2);
    // The day is chosen and its load starts: the book goes, the play board is raised.
    career->Hide();
    Tick(71);
    ASSERT_FALSE(career->visible);
    toldLevelFail = 0;
    Game3Instance->tellPlayer = CountLevelFail;
    // The global game pointer is set just around the call and cleared again, so it does not go on
    // pointing at this test's game.
    EngineGameInstance = game.get();
    Game3Instance->OnLevelUnreadable(2, false);
    EngineGameInstance = nullptr;
    EXPECT_EQ(toldLevelFail, 1);
    EXPECT_TRUE(career->visible);
    EXPECT_TRUE(menu->visible) << "the book lies on the main menu";
    EXPECT_EQ(game->widgetManager->focusWidget, career);
    Tick(71);
    EXPECT_EQ(career->selectedDay, 2) << "the book is back at the day chosen";
    EXPECT_TRUE(career->playButton->visible);
    // The profile stands at day 4 and the unreadable day is 2, so both the progress and the best
    // money of the chosen day must be untouched.
    EXPECT_EQ(game->prefs.GetProfile().careerDay, 4) << "nothing of the day counts";
    EXPECT_EQ(game->prefs.GetProfile().bestMoney[2], 0);
}

TEST_F(CareerBook, ANewPlayerStartsAtDay1OfCafe1AndPlaysItAfterTheIntroComic) {
    StartGame();
    AddProfile(u"Ann");
    AddPlayBoard();
    OpenBook();

    EXPECT_EQ(career->SelectedCafe(), 1);
    EXPECT_EQ(career->selectedDay, 1);
    EXPECT_EQ(EnabledDays(), std::vector<int>{1});
    EXPECT_TRUE(career->cafeButtons[1]->disabled);
    EXPECT_TRUE(career->cafeButtons[2]->disabled);
    EXPECT_EQ(TextVar("brief_debrief"), u"Today");
    EXPECT_EQ(career->BriefingPictureId(), "briefing_qq");
    // The sums place the mark at x 23 and y 101.
    EXPECT_EQ(career->real.dayMark->x, 20 + 10 - 5 - 2);
    EXPECT_EQ(career->real.dayMark->y, 100 + 10 - 5 - 4);

    Click(career->playButton);
    // The page open after the play click is noted first. Two clicks on next then add pages 2 and
    // 3, and only the click after those may start the day.
    std::vector<int> comics{career->ComicIndex()};
    for (int i = 0; i < 2; ++i) {
        Click(career->comicNextButton);
        comics.push_back(career->ComicIndex());
    }
    EXPECT_EQ(comics, (std::vector<int>{1, 2, 3}));
    // A requested level of 0 means that nothing has been asked of the play board yet.
    EXPECT_EQ(Game3Instance->requestedLevel, 0) << "the day waits for the last comic page";
    Click(career->comicNextButton);
    EXPECT_EQ(Game3Instance->requestedLevel, 1);
    EXPECT_FALSE(Game3Instance->requestedSurvival);
    EXPECT_FALSE(career->visible);
    // The comic's pages went with it: a later comic does not turn in over them.
    for (const char* page : {"comix00a", "comix00b", "comix00c"}) {
        const auto* shown = career->comic->FindChild(page);
        ASSERT_NE(shown, nullptr) << page;
        EXPECT_FALSE(shown->visible) << page;
    }
}

TEST_F(CareerBook, ADayButtonShowsThatDaysTextPictureAndScore) {
    StartGame();
    AddProfile(u"Ann", 5);
    // Profile arrays are indexed by the career day itself, but the page's marks and buttons count
    // from 0. Day 3 is therefore bestMoney[3] here and expertMarks[2] below.
    game->prefs.GetProfile().bestMoney[3] = 420;
    game->prefs.GetProfile().expertReached[3] = 1;
    OpenBook();
    EXPECT_EQ(EnabledDays(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(career->real.expertMarks[2]->visible);
    // A day passed at expert level carries the expert mark alone, without the goal mark beside it.
    EXPECT_FALSE(career->real.goalMarks[2]->visible);

    struct Case {
        int day;
        std::u16string text;
        std::string picture;
        std::u16string score;
        bool expertPhoto;
    };
    // Day 3 is finished with a text and picture of its own, day 4 is finished without either, and
    // day 5 is the current day, which shows the same "Today" page a new player gets.
    const Case cases[] = {
            {3, u"Day three", "briefing_03", u"420", true},
            {4, u"", "briefing_00", u"0", false}, // no picture for day 4: the fallback
            {5, u"Today", "briefing_qq", u"0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        Click(career->real.dayButtons[c.day - 1]);
        EXPECT_EQ(career->selectedDay, c.day);
        EXPECT_EQ(TextVar("brief_debrief"), c.text);
        EXPECT_EQ(career->BriefingPictureId(), c.picture);
        EXPECT_EQ(TextVar("score"), c.score);
        EXPECT_EQ(career->real.expertPhoto->visible, c.expertPhoto);
        // The play button stays for finished days too, so an earlier day can be played again.
        EXPECT_TRUE(career->playButton->visible);
    }
}

TEST_F(CareerBook, SwitchingCafesTurnsTheNewPageInOverACopyOfTheOld) {
    StartGame();
    AddProfile(u"Ann", 20);
    OpenBook();
    // Career day 20 less the 15 days of café 1 gives day 5 of café 2. Café 3 stays locked because
    // that day has not reached it.
    EXPECT_EQ(career->SelectedCafe(), 2);
    EXPECT_EQ(career->selectedDay, 5);
    EXPECT_TRUE(career->cafeButtons[2]->disabled);

    Click(career->cafeButtons[0]);
    EXPECT_EQ(career->SelectedCafe(), 1);
    EXPECT_EQ(career->selectedDay, 15) << "a finished café selects its last day";
    EXPECT_EQ(EnabledDays().size(), 15u);
    EXPECT_TRUE(career->fake.page->visible);
    // While the page turns, the selectedday text still holds the 5 of the old page, although the
    // book's own selectedDay is already 15.
    EXPECT_EQ(TextVar("selectedday"), u"5");
    EXPECT_TRUE(menu->IsTurning());
    Tick(71);
    EXPECT_FALSE(career->fake.page->visible);
    EXPECT_TRUE(career->visible);

    // Goes back to the player's current day, which here means changing the café as well as the
    // day.
    Click(career->currentDayButton);
    EXPECT_EQ(career->SelectedCafe(), 2);
    EXPECT_EQ(career->selectedDay, 5);
}

TEST_F(CareerBook, AResetAskedAndConfirmedStartsTheCareerAgainAndIsSaved) {
    StartGame();
    AddProfile(u"Ann", 40);
    // Gives the reset a score to wipe, so that the check of the stored record further down proves
    // something.
    game->prefs.GetProfile().bestMoney[12] = 300;
    OpenBook();
    // The refusal comes first: the question must be asked, and day 40 must survive it.
    career->askConfirm = AnswerNo;
    Click(career->resetButton);
    EXPECT_EQ(LastQuestion, "delcareer");
    EXPECT_EQ(game->prefs.GetProfile().careerDay, 40);

    career->askConfirm = AnswerYes;
    Click(career->resetButton);
    EXPECT_EQ(game->prefs.GetProfile().careerDay, 1);
    EXPECT_EQ(career->SelectedCafe(), 1);
    EXPECT_EQ(EnabledDays(), std::vector<int>{1});
    std::vector<ProfileRecord> stored;
    // Reads the profiles through a second prefs object, so the check is on what was saved and not
    // on the copy the running game holds.
    MakePrefs()->ListProfiles(stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].careerDay, 1);
    EXPECT_EQ(stored[0].bestMoney[12], 0);
}

TEST_F(CareerBook, ADamagedCareerDayIsHeldToTheCareer) {
    struct Case {
        int stored;
        int cafe;
        int day;
    };
    // Values below 1 are held to day 1 and values above 59 to day 59, which is day 24 of café 3
    // because 35 days come before that café. The 60 is no damage: a career has that value once day
    // 59 is passed.
    for (const Case& c : {Case{-7, 1, 1}, Case{0, 1, 1}, Case{1000, 3, 24}, Case{60, 3, 24}}) {
        SCOPED_TRACE(c.stored);
        StartGame();
        AddProfile(u"Ann");
        game->prefs.GetProfile().careerDay = c.stored;
        OpenBook();
        EXPECT_EQ(career->SelectedCafe(), c.cafe);
        EXPECT_EQ(career->selectedDay, c.day);
        Click(career->nextButton);
        // Whatever the next button did with the damaged value, the day that would be played must
        // lie within the career.
        EXPECT_GE(career->DayToPlay(), 1);
        EXPECT_LE(career->DayToPlay(), 59);
    }
}

} // namespace
} // namespace gametest
