// The career book's "Next" by clicks on the sample café: the book opened from the main menu on a
// day not yet passed offers "Play" alone, and a click where "Next" would stand starts nothing; a
// passed day's debriefing offers "Next", also once the player has gone back to the menu and opened
// the book again, and "Next" then leads to the day now current and never further; a player chosen
// after that debriefing finds no "Next" on a day of theirs not yet passed.
#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/QCCandyWidget.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::CafePlayer;
using wholetest::WholeGameKit;

const char* const NEXT = "career_menu/right_page/next_button";
const char* const PLAY = "career_menu/right_page/play_button";

// The book on a day not yet passed: "Play" alone, and a click where "Next" stands starts no day
// and turns no comic in.
void ExpectOnlyPlayOffered(WholeGameKit& k, int currentDay) {
    QCEngine3& game = k.Game();
    QCBoard_Career& career = *game.careerBoard;
    EXPECT_TRUE(k.Shows(PLAY));
    EXPECT_FALSE(k.Shows(NEXT)) << "day " << currentDay << " is not passed yet";
    // The click lands where the hidden button lies.
    const int dayToPlay = career.DayToPlay();
    ASSERT_TRUE(k.Click(k.Find(NEXT)));
    ASSERT_TRUE(k.Updates(60));
    EXPECT_TRUE(career.visible);
    EXPECT_EQ(career.ComicIndex(), 0) << "a comic turned in";
    EXPECT_FALSE(game.gameBoard->playing) << "a day started";
    EXPECT_EQ(career.DayToPlay(), dayToPlay);
    EXPECT_EQ(game.prefs.GetProfile().careerDay, currentDay);
}

// The book's back button: the menu's page turns in and the menu answers clicks again.
void BackToTheMenu(WholeGameKit& k) {
    QCBoard_MainMenu& menu = *k.Game().mainMenuBoard;
    ASSERT_TRUE(k.Click("career_menu/back_button"));
    ASSERT_TRUE(k.UpdateUntil([&] { return menu.IsTurning(); }, 50));
    ASSERT_TRUE(k.UpdateUntil([&] { return !menu.IsTurning(); }, 400));
    ASSERT_FALSE(k.Game().careerBoard->visible);
    ASSERT_TRUE(k.Updates(100));
}

struct UnpassedDay {
    const char* name;
    int currentDay;
};
void PrintTo(const UnpassedDay& c, std::ostream* out) { *out << c.name; }

class BookOnAnUnpassedDay : public testing::TestWithParam<UnpassedDay> {};

TEST_P(BookOnAnUnpassedDay, OffersPlayAndNoNext) {
    const UnpassedDay& day = GetParam();
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        ProfileRecord& profile = game.prefs.GetProfile();
        profile.careerDay = day.currentDay;
        for (int d = 1; d < day.currentDay; ++d) {
            profile.bestMoney[d] = 80;
        }
        ASSERT_TRUE(game.prefs.Save());
        ASSERT_TRUE(k.OpenCareerBook());
        EXPECT_EQ(game.careerBoard->selectedDay, day.currentDay);
        ExpectOnlyPlayOffered(k, day.currentDay);
    });
}

INSTANTIATE_TEST_SUITE_P(WholeCareer, BookOnAnUnpassedDay,
                         testing::Values(UnpassedDay{"NewProfile", 1}, UnpassedDay{"DayFive", 5}),
                         [](const testing::TestParamInfo<UnpassedDay>& info) {
                             return std::string(info.param.name);
                         });

// Day 5 played to its goal: its debriefing offers "Next"; back at the menu and in the book again
// it still does, and it leads to day 6, the day now current (its comic first). Before that, a
// second player is made and chosen: their book shows their own day 1 with "Play" alone.
TEST(WholeCareer, APassedDaysNextLeadsToTheCurrentDayOnly) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Career& career = *game.careerBoard;
        QCBoard_MainMenu& menu = *game.mainMenuBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        ProfileRecord& profile = game.prefs.GetProfile();
        profile.careerDay = 5;
        for (int d = 1; d < 5; ++d) {
            profile.bestMoney[d] = 80;
        }
        ASSERT_TRUE(game.prefs.Save());
        k.DrawOneIn(50);

        ASSERT_TRUE(k.OpenCareerBook());
        ASSERT_NO_FATAL_FAILURE(wholetest::StartDayFromTheBook(k, "play_button"));
        ASSERT_EQ(game.gameBoard->loadedLevel, 5);
        CafePlayer player(k);
        ASSERT_NO_FATAL_FAILURE(wholetest::FinishDay(k, player, 40));
        ASSERT_EQ(game.prefs.GetProfile().careerDay, 6) << "day 5 was not passed";
        EXPECT_TRUE(k.Shows(NEXT)) << "the passed day's debriefing";
        EXPECT_FALSE(k.Shows(PLAY));

        // Back at the menu, then the book again: the passed day 5 still leads on.
        ASSERT_NO_FATAL_FAILURE(BackToTheMenu(k));
        ASSERT_TRUE(k.OpenCareerBook());
        EXPECT_EQ(career.selectedDay, 5);
        EXPECT_TRUE(k.Shows(NEXT)) << "the book opened again on the passed day";

        // "Next" leads to day 6, the current day, through its comic.
        ASSERT_TRUE(k.Click(NEXT));
        ASSERT_TRUE(k.UpdateUntil([&] { return career.ComicIndex() != 0; }, 100));
        EXPECT_EQ(career.DayToPlay(), 6);
        ASSERT_TRUE(k.UpdateUntil(
                [&] { return k.Shows("career_menu/comix/next_button") && !menu.IsTurning(); },
                400));
        ASSERT_TRUE(k.Updates(20));
        ASSERT_TRUE(k.Click("career_menu/comix/next_button"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 1500));
        EXPECT_EQ(game.gameBoard->loadedLevel, 6);
        EXPECT_EQ(game.prefs.GetProfile().careerDay, 6);
    });
}

// A passed day's debriefing offers "Next"; then another player is made and chosen from the
// profile page: their book opens on their own first day, with "Play" alone.
TEST(WholeCareer, AnotherPlayersBookKeepsNoNextFromTheLastDebriefing) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_MainMenu& menu = *game.mainMenuBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        game.prefs.GetProfile().careerDay = 2;
        game.prefs.GetProfile().bestMoney[1] = 70;
        ASSERT_TRUE(game.prefs.Save());
        k.DrawOneIn(50);

        ASSERT_TRUE(k.OpenCareerBook());
        ASSERT_NO_FATAL_FAILURE(wholetest::StartDayFromTheBook(k, "play_button"));
        CafePlayer player(k);
        ASSERT_NO_FATAL_FAILURE(wholetest::FinishDay(k, player, 40));
        ASSERT_EQ(game.prefs.GetProfile().careerDay, 3);
        ASSERT_TRUE(k.Shows(NEXT));

        ASSERT_NO_FATAL_FAILURE(BackToTheMenu(k));
        ASSERT_TRUE(k.Click("main_menu/profile_open"));
        ASSERT_TRUE(k.UpdateUntil([&] { return menu.IsTurning(); }, 50));
        ASSERT_TRUE(k.UpdateUntil([&] { return !menu.IsTurning(); }, 300));
        ASSERT_TRUE(k.Updates(30));
        ASSERT_TRUE(k.Click("main_menu/select_profile/create"));
        ASSERT_TRUE(k.UpdateUntil([&] { return menu.nameDialog->visible; }, 100));
        ASSERT_TRUE(k.Updates(30));
        k.Type(u"Bo");
        k.Press(win32::VK_RETURN);
        ASSERT_TRUE(k.UpdateUntil([&] { return !menu.nameDialog->visible; }, 200));
        ASSERT_TRUE(k.Updates(30));
        ASSERT_EQ(game.prefs.GetProfile().Name(), u"Bo");
        ASSERT_TRUE(k.Click("main_menu/profile_close"));
        ASSERT_TRUE(k.UpdateUntil([&] { return menu.IsTurning(); }, 50));
        ASSERT_TRUE(k.UpdateUntil([&] { return !menu.IsTurning(); }, 400));
        ASSERT_TRUE(k.Updates(100));

        ASSERT_TRUE(k.OpenCareerBook());
        EXPECT_EQ(game.careerBoard->selectedDay, 1);
        ExpectOnlyPlayOffered(k, 1);
    });
}

} // namespace
