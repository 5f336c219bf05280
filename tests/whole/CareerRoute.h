#pragma once
// The ways through the game's screens that the career and survival tests take, each by the
// clicks and keys a player would use: the career book opened at the profile's current day, the
// day started (its comic pages and briefing passed), a day finished to its debriefing (the
// upgrade taken when one is offered), a day left through the escape menu, a survival café chosen
// and started.
#include "tests/whole/WholeGameKit.h"

namespace wholetest {

class CafePlayer;

// From a first start to career day 1 in play: a profile, the book's Play, the three comic pages
// before the day, the briefing's Start; returns once the briefing has faded out (until then it
// takes the clicks over the café).
void StartFirstDay(WholeGameKit& k);
// From the main menu: the career book at the profile's current day (the book's current-day
// button, which also turns to the day's café).
void OpenCareerBookAtCurrentDay(WholeGameKit& k);
// From the career book: the book's play or next button, the comic pages that come before the day,
// then the briefing's start; the day is in play when it returns.
void StartDayFromTheBook(WholeGameKit& k, const char* button);
// From a day in play: the escape menu's quit, confirmed; back at the main menu.
void LeaveDayToMainMenu(WholeGameKit& k);
// From the main menu: the survival choice, café `cafe` chosen, played and its briefing closed.
void StartSurvivalCafe(WholeGameKit& k, int cafe);
// From a level being started (the survival choice's play button, a restart confirmed): the
// briefing waited for and closed by its start button; the level is in play when it returns.
void StartFromTheBriefing(WholeGameKit& k);
// Serves the day in play to its end, takes the first upgrade when the day offers one, and waits
// for the debriefing in the career book. `turns` bounds the serving rounds.
void FinishDay(WholeGameKit& k, CafePlayer& player, int turns);

} // namespace wholetest
