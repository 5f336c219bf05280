// Career day 1 played as its hints say, through the host's clicks, by a new player who clicks each
// object the moment the tutorial lets it be clicked (and hammers the baker's table from the click
// that starts the cook's work, waiting for the cake), or ten seconds after; on a first play from a
// fresh profile and on a replay from the career book with each set of speed upgrades bought (the
// boss's and the three workers'). What each hint says holds when it shows: the cake is on the
// baker's table, before any other product, when the hint calls it ready; the first two guests are
// served as the hints lead; the bonus row's enabled item is the sponge, then the heart, that the
// hints name, already in the row when its hint asks for the click at once; a hint that shows while
// the items still slide in tells the player to wait, and the click the moment they rest is taken;
// the baker's table has lost tidiness when the hint says baking soiled it, every table gains some
// as the sponges pay, and the pair the boss takes while the hint about pairs shows is on one plate.
// The tutorial and the day play to their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCPickItem.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "game/play/TutorialScript.h"
#include "game/play/TutorialStep.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "game/staff/WorkerParams.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

constexpr int kUpdatesPerSecond = 100;
// The patient player's wait before each click.
constexpr int kPatience = 10 * kUpdatesPerSecond;
// Updates within which a click through the host has reached its widget.
constexpr int kClickReaches = 10;

// Steps of the day's script (game/play/TutorialStep.cpp) the player's story is told by.
constexpr int kCookStarted = 7;   // the click on the cook's table: the work runs
constexpr int kCakeReady = 9;     // the hint that calls the cake ready
constexpr int kCakeServed = 11;   // the click on the guest with the cake
constexpr int kFirstPaid = 12;    // the first guest has paid
constexpr int kPairServed = 24;   // the click on the second guest with the pair
constexpr int kRoundBegins = 26;  // the script's own round of clicks is about to begin
constexpr int kHeartEnabled = 45; // the bonus row's heart is enabled
constexpr int kHintsOver = 48;    // every object answers again; the last guest ends the script

// Hint pages whose words speak of what the player sees when they show.
constexpr int kSoiledPage = 11;        // baking soiled the baker's table a little
constexpr int kOnePlatePage = 18;      // a guest who wants two products gets them on one plate
constexpr int kTablesCleanerPage = 24; // shows as three sponges pay: every table is cleaner

// The speed upgrades a replay has bought, one bit each.
enum Upgrade { BossSpeed = 1, BakerSpeed = 2, CookSpeed = 4, JuicerSpeed = 8, AllSpeeds = 16 };

struct HintsCase {
    bool replay;
    int upgrades; // Upgrade bits
    bool eager;
};

// "FirstPlayEager", "ReplayBossJuicerPatient", ...
std::string HintsCaseName(const HintsCase& c) {
    std::string name = c.replay ? "Replay" : "FirstPlay";
    for (const auto& [bit, upgrade] :
         {std::pair{BossSpeed, "Boss"}, std::pair{BakerSpeed, "Baker"},
          std::pair{CookSpeed, "Cook"}, std::pair{JuicerSpeed, "Juicer"}}) {
        if (c.upgrades & bit) {
            name += upgrade;
        }
    }
    return name + (c.eager ? "Eager" : "Patient");
}

void PrintTo(const HintsCase& c, std::ostream* out) { *out << HintsCaseName(c); }

// The sanitizer builds look for memory and thread faults, and the day's timing is the same on the
// virtual clock in every build: there the table keeps its corners (a first play, a replay with no
// speed upgrade and with all of them, each eager and patient), which go through every code path
// the others do, at a fifth of the time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCornersOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCornersOnly = true;
#else
constexpr bool kCornersOnly = false;
#endif
#else
constexpr bool kCornersOnly = false;
#endif

std::vector<HintsCase> AllHintsCases() {
    std::vector<HintsCase> cases;
    for (bool eager : {true, false}) {
        cases.push_back({false, 0, eager});
        for (int upgrades = 0; upgrades < AllSpeeds; ++upgrades) {
            if (!kCornersOnly || upgrades == 0 || upgrades == AllSpeeds - 1) {
                cases.push_back({true, upgrades, eager});
            }
        }
    }
    return cases;
}

// The byte of the profile's bought upgrades that holds a worker's speed upgrade.
int WorkerSpeedByte(const char* skin) {
    const WorkerParams* params = FindWorkerParams(skin, nullptr);
    return params != nullptr ? 6 + params->number - 1 : -1;
}

// Days 1 and 2 passed with the case's speed upgrades bought, then day 1 chosen in the book and
// played again; the day is in play once the briefing has faded out.
void ReplayFirstDay(WholeGameKit& k, int upgrades) {
    QCEngine3& game = k.Game();
    ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
    auto& profile = game.prefs.GetProfile();
    profile.careerDay = 3;
    profile.bestMoney[1] = 70;
    profile.bestMoney[2] = 80;
    const std::pair<int, int> bytes[] = {{BossSpeed, 12},
                                         {BakerSpeed, WorkerSpeedByte("baker")},
                                         {CookSpeed, WorkerSpeedByte("cook")},
                                         {JuicerSpeed, WorkerSpeedByte("juicer")}};
    for (const auto& [bit, byte] : bytes) {
        ASSERT_GE(byte, 0);
        profile.upgrades.levels[byte] = (upgrades & bit) ? 1 : 0;
    }
    ASSERT_TRUE(game.prefs.Save());
    ASSERT_TRUE(k.OpenCareerBook());
    ASSERT_TRUE(k.Click("career_menu/day_button_01"));
    ASSERT_TRUE(k.Updates(40));
    ASSERT_EQ(game.careerBoard->selectedDay, 1);
    ASSERT_NO_FATAL_FAILURE(wholetest::StartDayFromTheBook(k, "play_button"));
    QCBoard_Game3& board = *game.gameBoard;
    ASSERT_EQ(board.loadedLevel, 1);
    ASSERT_TRUE(board.tutorial->HasScript());
    ASSERT_TRUE(k.UpdateUntil([&] { return !k.Shows("game/briefingdlg"); }, 300));
    EXPECT_EQ(board.GetUpgradeLevel("boss", "speed") != 0, (upgrades & BossSpeed) != 0);
    EXPECT_EQ(board.GetUpgradeLevel("baker", "speed") != 0, (upgrades & BakerSpeed) != 0);
    EXPECT_EQ(board.GetUpgradeLevel("cook", "speed") != 0, (upgrades & CookSpeed) != 0);
    EXPECT_EQ(board.GetUpgradeLevel("juicer", "speed") != 0, (upgrades & JuicerSpeed) != 0);
}

// The bonus row's item the player may click (the one enabled): its type and the types beside it
// (-1 for none), and whether the row rests, every item where it stood an update before.
struct Enabled {
    QCCandyWidget* widget = nullptr;
    int type = -1, left = -1, right = -1;
    // The item and the ones beside it.
    std::vector<const QCCandyWidget*> group;
};
Enabled EnabledItem(const QCMiniGame& miniGame) {
    Enabled found;
    const auto& row = miniGame.Row();
    for (size_t i = 0; i < row.size(); ++i) {
        const QCCandyWidget& item = *row[i].widget;
        if (item.visible && !item.disabled) {
            found.widget = row[i].widget;
            found.type = row[i].type;
            found.left = i > 0 ? row[i - 1].type : -1;
            found.right = i + 1 < row.size() ? row[i + 1].type : -1;
            found.group.clear();
            for (size_t j = i > 0 ? i - 1 : 0; j < row.size() && j <= i + 1; ++j) {
                found.group.push_back(row[j].widget);
            }
        }
    }
    return found;
}
// Where each item of the row stands.
std::map<const QCCandyWidget*, int> RowPlaces(const QCMiniGame& miniGame) {
    std::map<const QCCandyWidget*, int> places;
    for (const auto& item : miniGame.Row()) {
        places[item.widget] = item.widget->x;
    }
    return places;
}
// The item lies within the row, where the player sees it.
bool InView(const QCMiniGame& miniGame, const QCCandyWidget& item) {
    return item.visible && item.x >= 0 && item.x + item.width <= miniGame.width;
}
bool InRow(const QCMiniGame& miniGame, const QCCandyWidget* widget) {
    for (const auto& item : miniGame.Row()) {
        if (item.widget == widget) {
            return true;
        }
    }
    return false;
}

// The words of a hint page as the player reads them.
std::string HintWords(WholeGameKit& k, int page) {
    auto* text =
            dynamic_cast<QCText*>(k.Find("game/tutorial" + std::to_string(page) + "/hint_text"));
    if (text == nullptr) {
        return {};
    }
    const std::u16string& words = text->TextTemplate();
    return std::string(words.begin(), words.end());
}

// A hint that shows before what it names is in place tells the player to wait for it: "when" or
// "once" the thing is there.
bool TellsToWait(const std::string& words) {
    for (const char* wait : {"when ", "When ", "once ", "Once "}) {
        if (words.find(wait) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class TutorialHints : public ::testing::TestWithParam<HintsCase> {};

TEST_P(TutorialHints, EveryHintIsTrueWhenItShowsAndTheDayPlaysToItsEnd) {
    const HintsCase c = GetParam();
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        k.DrawOneIn(100);
        if (c.replay) {
            ASSERT_NO_FATAL_FAILURE(ReplayFirstDay(k, c.upgrades));
        } else {
            ASSERT_NO_FATAL_FAILURE(wholetest::StartFirstDay(k));
        }
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        TutorialScript& script = *board.tutorial;
        const TutorialScriptData& day = *FindTutorialScript(1);
        const std::set<std::string> objects = ScriptObjects(day);

        // The first update at which each worker's product is on its table.
        std::map<std::string, int> readyAt;
        // The update at which each step ran, and the money then.
        std::map<int, int> ranAt, moneyAt;
        // The update since which the player may click each object (or the bonus row's item).
        std::map<std::string, int> allowedSince;
        std::set<std::string> clicked;
        // Where the bonus row's items stood an update before, and when each page that asks for a
        // click on the row first showed.
        std::map<const QCCandyWidget*, int> rowPlaces;
        std::map<int, int> pageShownAt;
        // The bonus row's item clicked last, and the update of the click, until it leaves the row.
        std::pair<QCCandyWidget*, int> rowClick{nullptr, 0};
        // Each worker's tidiness an update before, the hint pages already seen, and whether the
        // boss carried the second guest's pair while the hint about pairs showed.
        std::map<std::string, float> tidiness;
        std::set<int> pagesSeen;
        bool pairOnOnePlate = false;
        int update = 0;
        int lastStep = script.NextStep();
        const std::string bonusRow = "the bonus row's item";

        while (script.HasScript() && script.NextStep() < kHintsOver) {
            ASSERT_LT(update, 400 * kUpdatesPerSecond)
                    << "the tutorial stays at step " << script.NextStep();
            const int step = script.NextStep();
            if (step != lastStep) {
                for (int ran = lastStep; ran < step; ++ran) {
                    ranAt[ran] = update;
                    moneyAt[ran] = board.money;
                }
                lastStep = step;
                clicked.clear();
                allowedSince.clear();
            }
            // The clicks the hint asks for: the named object, or the row's enabled item, once
            // each step; none while the script clicks by itself (its caption shows).
            const bool scriptClicks = step > 0 && day.steps[step - 1].background;
            std::vector<std::string> wanted;
            for (const std::string& name : objects) {
                QCItem* item = FindItem(name);
                if (!scriptClicks && script.IsObjectAllowed(name) && item != nullptr &&
                    item->visible && item->active) {
                    wanted.push_back(name);
                }
            }
            // The bonus row's item the step that ran last enabled, once the page that shows with
            // it asks for the click: at once, or, when its words tell to wait, once the item and
            // the ones beside it rest in the row. At the first frame of a page that asks at once
            // the item is in the row already.
            const TutorialStep* enabling =
                    step > 0 && day.steps[step - 1].enable != 0 ? &day.steps[step - 1] : nullptr;
            const Enabled enabled = EnabledItem(*board.miniGame);
            const std::map<const QCCandyWidget*, int> places = RowPlaces(*board.miniGame);
            bool rests = enabled.widget != nullptr && InView(*board.miniGame, *enabled.widget);
            for (const QCCandyWidget* item : enabled.group) {
                auto before = rowPlaces.find(item);
                rests = rests && before != rowPlaces.end() && before->second == item->x;
            }
            rowPlaces = places;
            if (enabling != nullptr && enabled.widget != nullptr &&
                board.hud->IsHintPageShown(enabling->showPage)) {
                const int page = enabling->showPage;
                const bool waits = TellsToWait(HintWords(k, page));
                if (pageShownAt.emplace(page, update).second && !waits) {
                    EXPECT_TRUE(InView(*board.miniGame, *enabled.widget))
                            << "hint \"tutorial" << page
                            << "\" asks at once for a click on the bonus row's item, which is "
                               "not in the row yet";
                }
                if (!waits || rests) {
                    wanted.push_back(bonusRow);
                }
            }
            for (const std::string& name : wanted) {
                const int since = allowedSince.emplace(name, update).first->second;
                if (clicked.count(name) || update - since < (c.eager ? 0 : kPatience)) {
                    continue;
                }
                clicked.insert(name);
                if (name == bonusRow) {
                    // The hint names a sponge between coins first, then the heart between
                    // sponges.
                    const bool sponge = ranAt.count(kHeartEnabled) == 0;
                    const int beside = sponge ? CHAIN_COIN : CHAIN_CLEAN;
                    EXPECT_EQ(enabled.type, sponge ? CHAIN_CLEAN : CHAIN_HAPPY)
                            << "the row's enabled item";
                    EXPECT_EQ(enabled.left, beside);
                    EXPECT_EQ(enabled.right, beside);
                    rowClick = {enabled.widget, update};
                    ASSERT_TRUE(k.Click(enabled.widget));
                } else {
                    ASSERT_TRUE(k.ClickItem(name));
                }
            }
            // From the click that starts the cook, the eager player clicks the baker's table
            // at every update until it answers.
            if (c.eager && step > kCookStarted && step <= kCakeReady) {
                ASSERT_TRUE(k.ClickItem("table01"));
            }
            ASSERT_TRUE(k.Updates(1));
            ++update;
            // The host's click reaches the row within a few updates.
            if (rowClick.first != nullptr && !InRow(*board.miniGame, rowClick.first)) {
                rowClick.first = nullptr;
            } else if (rowClick.first != nullptr && update - rowClick.second >= kClickReaches) {
                ADD_FAILURE() << "the click on the bonus row's item at step " << step
                              << " was not taken";
                rowClick.first = nullptr;
            }
            // What the hints say of the tables and the boss's plates, as the player sees it.
            for (const char* name : {"worker01", "worker03", "worker04"}) {
                auto* worker = dynamic_cast<QCWorker*>(FindItem(name));
                ASSERT_NE(worker, nullptr);
                if (worker->state == WorkerState::Ready) {
                    readyAt.emplace(name, update);
                }
                float now = 0.0f;
                ASSERT_TRUE(worker->GetStatValue(now));
                if (board.hud->IsHintPageShown(kSoiledPage) && !pagesSeen.count(kSoiledPage) &&
                    name == std::string("worker01")) {
                    EXPECT_LT(now, 100.0f) << "the hint says baking soiled the baker's table";
                }
                if (board.hud->IsHintPageShown(kTablesCleanerPage) &&
                    !pagesSeen.count(kTablesCleanerPage) && tidiness[name] < 100.0f) {
                    EXPECT_GT(now, tidiness[name])
                            << name << "'s table is no cleaner when the sponges pay";
                }
                tidiness[name] = now;
            }
            for (int page : {kSoiledPage, kTablesCleanerPage}) {
                if (board.hud->IsHintPageShown(page)) {
                    pagesSeen.insert(page);
                }
            }
            auto* boss = dynamic_cast<QCBoss*>(FindItem("boss"));
            ASSERT_NE(boss, nullptr);
            if (board.hud->IsHintPageShown(kOnePlatePage) && boss->held.size() == 4 &&
                std::count(boss->held.begin(), boss->held.end(), '1') == 2) {
                EXPECT_TRUE(boss->GetSecondItem().empty()) << "the pair is not on one plate";
                pairOnOnePlate = true;
            }
            if (script.NextStep() > kCakeReady && !ranAt.count(kCakeReady)) {
                EXPECT_TRUE(readyAt.count("worker01"))
                        << "the hint calls the cake ready before the baker has made it";
            }
        }
        ASSERT_TRUE(script.HasScript());

        // The cake came first, half a second or more before the juice and the sandwich.
        ASSERT_TRUE(readyAt.count("worker01"));
        for (const char* other : {"worker03", "worker04"}) {
            ASSERT_TRUE(readyAt.count(other)) << other << " never made its product";
            EXPECT_GE(readyAt[other] - readyAt["worker01"], kUpdatesPerSecond / 2)
                    << other << "'s product came too close to the cake";
        }
        // The patient player's boss takes the pair while that hint shows (the eager player's
        // click on the guest ends it before the boss has reached the tables).
        if (!c.eager) {
            EXPECT_TRUE(pairOnOnePlate) << "the boss never carried the pair on one plate while "
                                           "the hint that says so showed";
        }
        // The first guest paid for the cake; the second for the juice and sandwich the hints had
        // the boss take (before the script's own round of clicks).
        EXPECT_GT(moneyAt[kFirstPaid], moneyAt[kCakeServed]);
        EXPECT_GT(moneyAt[kRoundBegins], moneyAt[kPairServed])
                << "the second guest was not served the pair";

        // The hints are over: the player serves the guests, the last one arrives and ends the
        // script, and the day runs its course.
        wholetest::CafePlayer player(k);
        player.ServeUntilTheDayEnds(20);
        EXPECT_FALSE(script.HasScript());
        ASSERT_TRUE(
                k.UpdateUntil([&] { return game.careerBoard->visible; }, 200 * kUpdatesPerSecond));
    });
}

INSTANTIATE_TEST_SUITE_P(EveryStart, TutorialHints, ::testing::ValuesIn(AllHintsCases()),
                         [](const ::testing::TestParamInfo<HintsCase>& info) {
                             return HintsCaseName(info.param);
                         });

} // namespace
