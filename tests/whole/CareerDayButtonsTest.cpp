// The career book's day buttons by clicks on the sample café: a day not yet open does not answer,
// a passed day is chosen (its page shows) and replayed with "Play".
#include <gtest/gtest.h>

#include <string>

#include "engine/base/TextVarStore.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

TEST(WholeCareer, APassedDayIsChosenAndReplayedByItsDayButton) {
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        // Days 1 and 2 passed: day 3 is the current day.
        game.prefs.GetProfile().careerDay = 3;
        game.prefs.GetProfile().bestMoney[1] = 70;
        game.prefs.GetProfile().bestMoney[2] = 95;
        ASSERT_TRUE(game.prefs.Save());

        ASSERT_TRUE(k.OpenCareerBook());
        QCBoard_Career& career = *game.careerBoard;
        ASSERT_EQ(career.selectedDay, 3);

        // Day 4 is not open yet: its button does not answer.
        ASSERT_TRUE(k.Click(k.Find("career_menu/day_button_04")));
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(career.selectedDay, 3);

        // Day 2 was passed: its button chooses it and the page shows that day.
        ASSERT_TRUE(k.Click("career_menu/day_button_02"));
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(career.selectedDay, 2);
        EXPECT_EQ(game.textVariables->Get("brief_debrief"), u"Day 2: a calm morning.");
        EXPECT_EQ(career.BriefingPictureId(), "briefing_02");
        EXPECT_TRUE(k.Shows("career_menu/right_page/play_button"));
        ASSERT_TRUE(k.Updates(40));

        // "Play" replays day 2.
        ASSERT_TRUE(k.Click("career_menu/play_button"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 1000));
        ASSERT_TRUE(k.Updates(50));
        // The day's own briefing picture and text.
        k.ExpectFrameMatchesGolden("day2_briefing");
        EXPECT_EQ(game.gameBoard->loadedLevel, 2);
        EXPECT_FALSE(game.gameBoard->survival);
        EXPECT_EQ(game.prefs.GetProfile().careerDay, 3) << "a replay leaves the career day";
    });
}

} // namespace
