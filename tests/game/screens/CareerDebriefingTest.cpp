// The debriefing of a finished career day: progress, best money, achievement flags and the career
// record written only when earned, the unlocking of café 2, the final comic, the count-up, and no
// read beyond the last day when the career is finished.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/TextVarStore.h"
#include "engine/widgets/QCButton.h"
#include "game/base/BoardLinks.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

// Parameters under which a day without chains earns nothing (no achievement for a day without
// breakdowns either).
AchievementParams NothingToEarn() {
    AchievementParams p;
    p.noBroke = 0;
    return p;
}

// Debriefs days for one player, Ann, without playing them: each test sets the profile's progress,
// hands the board a result and checks what the board shows and what it writes to the profile and
// the score table.
class Debriefing : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        StartGame();
        AddProfile(u"Ann");
    }
    // Returns a reference into the game's own prefs, so tests can both prepare the profile and see
    // what the debriefing wrote to it.
    ProfileRecord& Profile() { return game->prefs.GetProfile(); }
    // The profile at `day` with the best money of every earlier day set to 100.
    void PlayedUpTo(int day) {
        Profile().careerDay = day;
        // The day itself keeps its old best money. The second limit stops the writes at day 59
        // even when the progress is 60, the value of a finished career.
        for (int d = 1; d < day && d <= 59; ++d) Profile().bestMoney[d] = 100;
    }
    // Gives -1 when the name has no entry, which keeps "no record written" apart from a record of
    // 0.
    int CareerRecordOf(const std::u16string& name) {
        for (const HiScoreEntry& e : game->prefs.GetScoreTable(false).entries) {
            if (e.Name() == name) return e.score;
        }
        return -1;
    }
    void Debrief(int money, int result, int day, const AchievementCounters& counters = {},
                 const AchievementParams& params = NothingToEarn()) {
        // The board counts the selected day within its café, so the café's offset is taken off:
        // career day 16 becomes day 1 of café 2, and day 59 becomes day 24 of café 3.
        career->selectedDay = day - career::CafeOfDay(day).offset;
        career->ShowDebriefing(money, result, day, counters, params);
    }
};

TEST_F(Debriefing, ProgressAndBestMoneyFollowTheResult) {
    struct Case {
        const char* what;
        int currentDay, bestBefore, money, result, day;
        int dayAfter, bestAfter;
        bool expertFlag, nextShown, recordWritten;
    };
    // Result 0 is expert, 1 is goal and 2 is failed. Only a passed current day moves the progress
    // on, and only a higher total replaces the best money, so an older day can improve its score
    // without changing the current day.
    const Case cases[] = {
            {"goal on the current day", 3, 0, 500, 1, 3, 4, 500, false, true, true},
            {"expert on the current day", 3, 0, 900, 0, 3, 4, 900, true, true, true},
            {"failed current day", 3, 0, 40, 2, 3, 3, 0, false, false, false},
            {"older day, lower score", 5, 700, 300, 1, 2, 5, 700, false, true, false},
            {"older day, higher score", 5, 200, 300, 1, 2, 5, 300, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile() = ProfileRecord{};
        // The fresh record has lost its name, by which the career record is looked up. The 8 bytes
        // are three UTF-16 letters and the terminating zero.
        std::memcpy(Profile().name, u"Ann", 8);
        // Empties the table so that a record from the case before cannot pass for one written by
        // this case.
        game->prefs.GetScoreTable(false) = HiScoreTable{};
        PlayedUpTo(c.currentDay);
        // Must follow PlayedUpTo, which has just set every earlier day to 100 and would overwrite
        // this value.
        Profile().bestMoney[c.day] = c.bestBefore;

        Debrief(c.money, c.result, c.day);

        EXPECT_EQ(Profile().careerDay, c.dayAfter);
        EXPECT_EQ(Profile().bestMoney[c.day], c.bestAfter);
        EXPECT_EQ(Profile().expertReached[c.day] != 0, c.expertFlag);
        EXPECT_EQ(career->nextButton->visible, c.nextShown);
        EXPECT_EQ(career->playButton->visible, !c.nextShown);
        if (c.recordWritten) {
            int total = 0;
            // The record is the sum of the best money of all days. In the first case that is 100 +
            // 100 + 500 = 700, and in the last 100 + 300 + 100 + 100 = 600.
            for (int d = 1; d <= std::min(c.dayAfter, 59); ++d) total += Profile().bestMoney[d];
            EXPECT_EQ(CareerRecordOf(u"Ann"), total);
        } else {
            EXPECT_EQ(CareerRecordOf(u"Ann"), -1);
        }
    }
}

TEST_F(Debriefing, AchievementsAreJudgedPlacedPaidAndStoredOnlyWithANewBest) {
    PlayedUpTo(4);
    AchievementCounters day;
    day.freezeChains = 5; // target 5: earned
    day.cleanChains = 6;  // earned, placed first
    day.candyChains = 4;  // below target 5
    AchievementParams params = NothingToEarn();
    params.bonusSuper = 2;
    Debrief(300, 1, 4, day, params);

    // Comes to 500, and this total with its extras, not the bare 300, is what is kept as best
    // money below.
    EXPECT_EQ(career->DebriefingScore(), 300 + 2 * 50 + 100);
    // The first place is at x 40 and the second at x 80. The debriefing orders by how well each
    // was earned, so achievement 2 stands before achievement 1.
    EXPECT_EQ(career->real.achievements[1]->x, 40) << "achievement 2 comes first";
    EXPECT_EQ(career->real.achievements[0]->x, 80);
    EXPECT_TRUE(career->real.achievements[0]->visible);
    EXPECT_TRUE(career->real.achievementBacks[1]->visible);
    EXPECT_FALSE(career->real.achievements[2]->visible);
    EXPECT_TRUE(career->real.prize->visible);
    // Each day has five flags, so those of day 4 start at index 20. The pointer looks into the
    // live profile and therefore also shows the state after the replay below.
    const uint8_t* flags = &Profile().achievements[4 * 5];
    EXPECT_EQ(std::vector<int>(flags, flags + 5), (std::vector<int>{1, 1, 0, 0, 1}));

    // A replay with a lower total keeps the stored flags; the review orders them 1 to 4.
    Debrief(100, 1, 4);
    EXPECT_EQ(std::vector<int>(flags, flags + 5), (std::vector<int>{1, 1, 0, 0, 1}));
    EXPECT_EQ(Profile().bestMoney[4], 500);
    career->selectedDay = 4;
    // The review works from the stored flags, and the two achievements change places: number 1 is
    // now at x 40 and number 2 at x 80.
    career->ShowDay(false, false);
    EXPECT_EQ(career->real.achievements[0]->x, 40);
    EXPECT_EQ(career->real.achievements[1]->x, 80);
}

TEST_F(Debriefing, PassingDay15OpensCafe2AndKeepsDay15Selected) {
    PlayedUpTo(15);
    Debrief(500, 1, 15);
    EXPECT_EQ(Profile().careerDay, 16);
    // The progress is already in café 2, but the book stays on the page of the day just debriefed.
    // The furthest day is that of the café shown, hence 15 and not 16.
    EXPECT_EQ(career->SelectedCafe(), 1);
    EXPECT_EQ(career->selectedDay, 15);
    EXPECT_EQ(career->FurthestDay(), 15);
    EXPECT_FALSE(career->cafeButtons[1]->disabled);
    EXPECT_TRUE(career->cafeButtons[2]->disabled);
    EXPECT_TRUE(career->nextButton->visible);
    for (int n = 1; n <= 15; ++n) EXPECT_FALSE(career->real.dayButtons[n - 1]->disabled) << n;
}

TEST_F(Debriefing, PassingDay59ShowsTheFinalComicAndSumsNoDayBeyondTheCareer) {
    PlayedUpTo(59);
    // Bytes right after the best money of day 59 must never count as a day's money.
    std::memset(Profile().reservedProgress, 0x7F, sizeof Profile().reservedProgress);
    Debrief(1000, 1, 59);
    EXPECT_EQ(Profile().careerDay, 60);
    EXPECT_EQ(career->ComicIndex(), 9);
    EXPECT_TRUE(career->comic->visible);
    // The progress is now 60, yet the sum must stop at day 59: 58 days at 100 and the last at 1000
    // give 6800.
    EXPECT_EQ(CareerRecordOf(u"Ann"), 58 * 100 + 1000);

    // The finished career's book opens at day 59 of café 3 with every day open.
    career->selectedDay = QCBoard_Career::NO_DAY;
    // Career day 60 has no page of its own, so the book falls back to day 59, which is day 24 of
    // café 3.
    career->SelectCurrentDay();
    EXPECT_EQ(career->SelectedCafe(), 3);
    EXPECT_EQ(career->selectedDay, 24);

    // Its next button leads back to the main menu, and the comic does not cover the book later.
    career->SetVisible(true);
    Click(career->comicNextButton);
    EXPECT_FALSE(career->visible);
    EXPECT_TRUE(menu->visible);
    // Index 0 means that no comic is open.
    EXPECT_EQ(career->ComicIndex(), 0);
    EXPECT_FALSE(career->comic->visible);
}

TEST_F(Debriefing, TheScoreCountsUpAndTheSplashFollowsAfterOneSecond) {
    PlayedUpTo(3);
    career->SetVisible(true);
    Debrief(0, 2, 3);
    QCCandyWidget* splash = career->ResultSplash();
    ASSERT_EQ(splash, career->FindChild("fail_splash"));
    // A score of 0 leaves nothing to count up, so the wait for the splash can be seen alone. The
    // checks at 90 and 110 updates enclose the one second.
    Tick(90);
    EXPECT_FALSE(splash->visible);
    EXPECT_EQ(TextVar("score"), u"0");
    Tick(20);
    EXPECT_TRUE(splash->visible);

    Debrief(1000, 1, 3);
    EXPECT_TRUE(career->playButton->disabled);
    Tick(50);
    const int halfWay = std::stoi(std::string(TextVar("score").begin(), TextVar("score").end()));
    // A total of 1000 has reached about 250 after 50 updates, so it needs about 200. The 160 that
    // follow make 210 and leave a few to spare.
    EXPECT_GE(halfWay, 240);
    EXPECT_LE(halfWay, 250);
    Tick(160);
    EXPECT_FALSE(career->CountUpRunning());
    EXPECT_EQ(TextVar("score"), u"1000");
    Tick(1);
    EXPECT_FALSE(career->nextButton->disabled) << "usable in the update after the count-up";
}

TEST_F(Debriefing, ADayNumberOutsideTheCareerIsTakenAsItsLastDay) {
    PlayedUpTo(59);
    // Calls the board directly, because the fixture's Debrief would first look up the café of a
    // day that does not exist. The failed result keeps the progress at 59 in every case.
    for (int day : {60, 1000, -4}) {
        SCOPED_TRACE(day);
        career->ShowDebriefing(100, 2, day, {}, NothingToEarn());
        EXPECT_EQ(Profile().careerDay, 59);
    }
}

TEST_F(Debriefing, ThePlayBoardsLinkJudgesItsCountersAndShowsTheCareer) {
    AddPlayBoard();
    EngineGameInstance = game.get();
    PlayedUpTo(2);
    // Seven chains pass the candy target of 5, while the single breakdown loses the achievement
    // for a day without any.
    Game3Instance->achievementCounters.candyChains = 7;
    Game3Instance->achievementCounters.workerBreakdowns = 1;
    career->selectedDay = 2;
    // This is the free function the play board uses. It is given no counters and must take them
    // from the board itself.
    ShowDebriefing(200, 1, 2);
    EngineGameInstance = nullptr;
    EXPECT_TRUE(career->visible);
    // The 200 earned and 50 for the one achievement make 250.
    EXPECT_EQ(career->DebriefingScore(), 250) << "candy earned; a breakdown costs the fourth";
    EXPECT_TRUE(career->real.achievements[2]->visible);
    EXPECT_FALSE(career->real.achievements[3]->visible);
    EXPECT_EQ(Profile().careerDay, 3);
}

} // namespace
} // namespace gametest
