#pragma once
// The career's days after the hand-written first three and the survival cafés after the first,
// made from a table of stretches of days: for each stretch its café, how many clients come and
// how close together, which wishes they pick from (the café's menu, which grows from single
// products to pairs), how many sit down afterwards or wish a second time, and which days offer an
// upgrade. Goals follow from the money the day's wishes pay.
//
// Rules kept here:
// - Every product a day asks for is made in its café: the coffee machine and the three workers
//   every café has. A wish is one product or a pair (the boss joins two products only into a
//   pair some client wants, so no wish of three can be carried).
// - A day offers a functional upgrade only while the catalogue has one left for its café whatever
//   was chosen at every earlier offer (cfg.xml's "upgrade" section; the validator's rule,
//   tools/cafegen/UpgradeRules.h).
// - A survival client's wishes are drawn one order list at a time, each list offering the whole
//   menu of its stretch with equal weights, so every wish of the menu can come first. The lists'
//   probs give the number of wishes: a client wishes again a little more often than the
//   stretch's career clients wish a second time, at most kMostSurvivalWishes times at the counter.
// - Clients, orders and times come from a fixed seed per day: the documents are the same on every
//   run.

#include <string>
#include <vector>

#include "tools/cafegen/SampleFiles.h"

struct DayPlan {
    int day = 0;
    int cafe = 1;
    int clients = 0;
    double gap = 0; // seconds between two arrivals
    std::vector<std::string> menu;
    double sitShare = 0;    // clients that take a table after their first wish
    double secondShare = 0; // clients with a second wish
    bool upgrade = false;   // a functional upgrade is offered when the goal is reached
};

// The first generated career day and the last.
constexpr int kFirstTableDay = 4;
constexpr int kLastCareerDay = 59;

// The most wishes a client of a generated survival café makes at the counter.
constexpr int kMostSurvivalWishes = 3;

// The plan of a career day from kFirstTableDay to kLastCareerDay.
DayPlan PlanOfDay(int day);
// The café of a career day (1 for days up to 15, 2 up to 35, 3 after).
int CafeOfDay(int day);

// The UTF-8 text of career day `day` ("cfg\l<day>.xml") or of survival café `cafe`
// ("cfg\e<cafe>.xml"), given the UTF-8 text of café 1's scene.
bool CareerLevelText(int day, const std::string& sceneText, std::string& out, std::string& error);
bool SurvivalLevelText(int cafe, const std::string& sceneText, std::string& out,
                       std::string& error);

// Puts every generated level (career days kFirstTableDay..59, survival cafés 2 and 3) into the
// data archive.
bool BuildLevels(const std::string& sceneText, SampleFiles& out, std::string& error);
