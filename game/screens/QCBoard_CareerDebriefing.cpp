// The debriefing of a finished career day on the career book: the result splash, the score
// counting up, the achievements earned, and the profile's progress and records.
#include <algorithm>

#include "engine/base/EngineServices.h"
#include "engine/base/TextVarStore.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCButton.h"
#include "framework/core/WidgetManager.h"
#include "game/base/BoardLinks.h"
#include "game/base/GameServices.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/BoardChildren.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"

namespace {

// The debriefing lists achievement 2 first when it is earned: the flags in the order judged.
constexpr int DEBRIEFING_ORDER[4] = {1, 0, 2, 3};

// Which of the four achievements (flags 0 to 3) the day earned.
void JudgeAchievements(const AchievementCounters& day, const AchievementParams& params,
                       bool earned[4]) {
    // The nonzero test keeps a required count of 0 from giving the achievement away: with 0 chains
    // and a parameter of 0, the comparison alone would hold.
    earned[0] = day.freezeChains != 0 && day.freezeChains >= params.freeze;
    earned[1] = day.cleanChains != 0 && day.cleanChains >= params.clean;
    earned[2] = day.candyChains != 0 && day.candyChains >= params.candy;
    // Judged the other way round: a count of zero earns it, but only on a day whose parameters set
    // noBroke to 1.
    earned[3] = day.workerBreakdowns == 0 && params.noBroke == 1;
}

} // namespace

// The play board's link: the debriefing of the day it finished, then the career screen.
void ShowDebriefing(int money, int result, int level) {
    QCBoard_Career* career =
            GetGameServices() != nullptr ? GetGameServices()->careerBoard : nullptr;
    if (career == nullptr) {
        return;
    }
    // The board's own method fills the page and starts the count-up but does not make the board
    // visible. That follows at once here, because an Update on a hidden board ends the count-up.
    career->ShowDebriefing(money, result, level);
    career->SetVisible(true);
}

void ReturnToCareerBook() {
    GameServices* game = GetGameServices();
    QCBoard_Career* career = game != nullptr ? game->careerBoard : nullptr;
    EngineServices* app = GetServices();
    if (career == nullptr || app == nullptr || app->widgetManager == nullptr) {
        return;
    }
    Dovra::WidgetManager* manager = app->widgetManager;
    // The book lies on the main menu's page: the menu shows under it, the book's page turns in.
    if (QCBoard_MainMenu* menu = game->mainMenuBoard) {
        manager->RaiseChild(menu);
        menu->SetVisible(true);
    }
    // Raised after the menu so that the book ends up on top of it; the focus moves last, once the
    // book is shown.
    manager->RaiseChild(career);
    career->Show();
    manager->MoveFocusTo(career);
}

// Reads the counters and parameters straight from the play board, so it has to be called while
// that board still holds the values of the finished day.
void QCBoard_Career::ShowDebriefing(int money, int result, int day) {
    if (Game3Instance != nullptr) {
        ShowDebriefing(money, result, day, Game3Instance->achievementCounters,
                       Game3Instance->achievementParams);
    } else {
        ShowDebriefing(money, result, day, AchievementCounters{}, AchievementParams{});
    }
}

// Settles the day in the profile first and builds the page afterwards, since the choice of button,
// the career total and the page all depend on the updated progress. Update then plays the splash
// and the score over the following frames.
void QCBoard_Career::ShowDebriefing(int money, int result, int day,
                                    const AchievementCounters& counters,
                                    const AchievementParams& params) {
    // A level number beyond the career is taken as its last day.
    day = std::clamp(day, 1, career::LAST_DAY);
    const bool passed = result == 0 || result == 1;

    engine->Sounds()->Play("debriefing_money");
    debriefingTime = 0.0f;
    debriefingScore = money;
    countUpRunning = true;

    // Both buttons start hidden and disabled. One is shown again further down, but neither reacts
    // until Update enables them after the count-up.
    for (QCButton* button : {playButton, nextButton}) {
        SetDisabledIf(button, true);
        SetVisibleIf(button, false);
    }
    for (int k = 0; k < ACHIEVEMENTS; ++k) {
        SetVisibleIf(real.achievements[k], false);
        SetVisibleIf(real.achievementBacks[k], false);
    }
    SetVisibleIf(real.prize, false);

    SetCafeSpan(career::CafeOfDay(day).cafe);

    const char* splash = result == 0   ? "expert_splash"
                         : result == 1 ? "goal_splash"
                                       : "fail_splash";
    resultSplash = FindChild(splash);
    SetVisibleIf(resultSplash, false);
    ProfileRecord& profile = Profile();
    if (result == 0) {
        profile.expertReached[day] = 1;
    }

    // The extra last slot is the prize. After a failed day all the flags stay false, so no
    // achievement is shown and the records are left alone.
    bool earned[ACHIEVEMENTS + 1] = {};
    if (passed) {
        // Replaying an earlier day leaves the progress as it is. Passing day 59 as the current day
        // moves it to 60.
        if (day == profile.careerDay) {
            ++profile.careerDay;
        }
        if (day == career::LAST_DAY) {
            if (comic != nullptr) {
                comic->Show();
            }
            comicIndex = 9;
            ShowComic(true);
        }

        JudgeAchievements(counters, params, earned);
        int count = 0;
        for (int flag : DEBRIEFING_ORDER) {
            if (earned[flag]) {
                // The bonuses go into the same score that is counted up and compared with the best
                // money. With money 500, bonusCash 50, two achievements earned, bonusSuper 2 and
                // bonusSuperCash 100, the score becomes 500 + 100 + 100 = 700.
                debriefingScore += params.bonusCash;
                ++count;
            }
        }
        if (count >= params.bonusSuper) {
            earned[ACHIEVEMENTS] = true;
            debriefingScore += params.bonusSuperCash;
        }

        // An equal score changes nothing. A better one replaces all five flags of the day
        // together, clearing those not earned this time, so the flags always belong to the run
        // that set the best money.
        if (profile.bestMoney[day] < debriefingScore) {
            profile.bestMoney[day] = debriefingScore;
            for (int k = 0; k <= ACHIEVEMENTS; ++k) {
                profile.achievements[day * ProfileRecord::ACHIEVEMENTS_PER_DAY + k] =
                        earned[k] ? 1 : 0;
            }
            // The career total: the best money of every day reached (day 60, the finished
            // career, has no entry of its own).
            int total = 0;
            const int reached = std::min(CurrentDay(), career::LAST_DAY);
            for (int d = 1; d <= reached; ++d) {
                total += profile.bestMoney[d];
            }
            game->prefs.InsertScore(false, profile.Name(), total);
        }
    }

    // Tested after the progress was raised, so a day just passed for the first time already offers
    // the next button. So does a failed replay of a day passed earlier.
    if (DayPassed(day)) {
        SetVisibleIf(nextButton, true);
    } else {
        SetVisibleIf(playButton, true);
    }

    Dovra::WidgetManager* manager = engine->widgetManager;
    if (QCBoard_MainMenu* menu = game->mainMenuBoard) {
        manager->RaiseChild(menu);
        menu->SetVisible(true);
    }
    manager->MoveFocusTo(this);
    manager->RaiseChild(this);

    // SelectCafe is asked to reset the day, so the selection is saved and put back before ShowDay
    // reads it.
    const int keptDay = selectedDay;
    SelectCafe(true);
    selectedDay = keptDay;
    ShowDay(false, true);
    // The day review just placed the stored achievements; the debriefing shows what this day
    // earned, achievement 2 first.
    ShowEarnedAchievements(earned);
}

void QCBoard_Career::ShowEarnedAchievements(const bool earned[ACHIEVEMENTS + 1]) {
    for (int k = 0; k < ACHIEVEMENTS; ++k) {
        SetVisibleIf(real.achievements[k], false);
        SetVisibleIf(real.achievementBacks[k], false);
    }
    SetVisibleIf(real.prize, false);
    // Earned achievements close up from the left in steps of 40: with flags 0 and 1 earned, flag 1
    // stands at 40 and flag 0 at 80.
    achievementX = 40;
    for (int flag : DEBRIEFING_ORDER) {
        if (!earned[flag]) {
            continue;
        }
        for (QCCandyWidget* widget : {real.achievements[flag], real.achievementBacks[flag]}) {
            if (widget != nullptr) {
                widget->MoveTo(achievementX, 0);
                widget->Show();
            }
        }
        achievementX += 40;
    }
    if (earned[ACHIEVEMENTS] && real.prize != nullptr) {
        real.prize->Show();
    }
}

void QCBoard_Career::Update() {
    // Hiding the book or opening a comic ends the count-up instead of pausing it, because the
    // other branch clears the flag.
    if (visible && countUpRunning && comicIndex == 0) {
        debriefingTime += FrameTimeSeconds();
        // The splash appears after one second; the visibility test keeps it from being raised and
        // shown again on each later frame.
        if (debriefingTime > 1.0f && resultSplash != nullptr &&
            !resultSplash->IsVisibleWithParents()) {
            RaiseChild(resultSplash);
            resultSplash->Show();
            resultSplash->ShowChildren();
        }
        // The score rises evenly over two seconds: 700 shows 175 after 0.5 s and 350 after 1 s.
        // Past two seconds the integer itself is written, so the final figure carries no rounding,
        // and only then is the count-up switched off.
        const int shown = debriefingTime > 2.0f
                                  ? debriefingScore
                                  : static_cast<int>(static_cast<float>(debriefingScore) *
                                                     debriefingTime * 0.5f);
        engine->TextVariables()->SetInt("score", shown);
        if (debriefingTime > 2.0f) {
            countUpRunning = false;
        }
    } else {
        countUpRunning = false;
        // Reached from the first frame after the count-up, which is what makes the button chosen
        // by ShowDebriefing usable.
        SetDisabledIf(playButton, false);
        SetDisabledIf(nextButton, false);
    }
    QCDialog::Update();
}
