// The status bubble and the two bars: the names, colours and faces they show for a person's
// values, their blink events once per crossing, and the bubble's show, hide, scandal and
// highlight rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/effects/QCTimer.h"
#include "engine/scene/AnmPlayer.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItemPart.h"
#include "game/cafe/QCStatus_Bubble.h"
#include "game/cafe/QCStatus_Common.h"
#include "game/cafe/QCStatus_HP_Client.h"
#include "game/cafe/QCStatus_HP_Worker.h"
#include "game/clients/ClientParams.h"
#include "game/clients/QCClientRegistry.h"
#include "game/clients/QCClientStand.h"
#include "tests/game/cafe/CafeSceneKit.h"

namespace {

using cafetest::CafeSceneTest;
using cafetest::FakeWorker;
using cafetest::SentEvent;

// Each display carries the suffix of the person it belongs to, client01 or worker01, and the link
// test depends on those names. The client stands at 40, 50 while its displays declare no position,
// so a display found at 40, 50 must have taken it from the client.
const std::u16string kScene =
        u"<object class=\"boss\" name=\"boss\"/>"
        u"<object class=\"pickable\" name=\"client_place01\"><part name=\"bar\"/></object>"
        u"<object class=\"client\" name=\"client01\" pos_x=\"40\" pos_y=\"50\">"
        u"<part name=\"client_stand_up\"/></object>"
        u"<object class=\"status_bubble\" name=\"status_bubble_client01\" effect=\"watch\">"
        u"<part name=\"status_bubble\"/><part name=\"status_production\"/></object>"
        u"<object class=\"status_hp_client\" name=\"status_hp_client01\" effect=\"watch\">"
        u"<part name=\"status_hp_client\"/><part name=\"status_hp_client_back\"/>"
        u"<part name=\"status_hp_client_smile\"/></object>"
        u"<object class=\"worker\" name=\"worker01\" pos_x=\"7\"/>"
        u"<object class=\"status_hp_worker\" name=\"status_hp_worker01\" effect=\"watch\">"
        u"<part name=\"status_hp_worker\"/><part name=\"status_hp_worker_back\"/></object>"
        u"<object class=\"status_bubble\" name=\"status_bubble_worker01\" effect=\"watch\">"
        u"<part name=\"status_bubble\"/><part name=\"status_production\"/></object>";

class StatusDisplays : public CafeSceneTest {
protected:
    void SetUp() override {
        CafeSceneTest::SetUp();
        // The config comes first, because the parameters of client type t1 that are changed below
        // are looked up in what it loads.
        LoadConfig(cafetest::CafeConfig());
        // Patience moves only when a test moves it, and no scandal breaks out.
        ClientParams* params = FindClientParams("t1");
        params->patienceSpeed = 0.0f;
        // Patience is held within 0 and 100, so a level of -1 cannot be reached. Tests that want a
        // scandal start the client's bubble countdown by hand.
        params->scandalLevel = -1.0f;
        StartScene(kScene);
        event.type = "client";
        event.event = "t1";
        // Two orders, so that a further product order is still ahead while the first is the wish.
        // The bubble tests expect the "multi_client" style for that reason.
        event.orderNames = {"1000", "0100"};
        // The event is a member of the fixture, which takes a reference of its own so that a
        // client letting go of the event does not drop the last one.
        event.AddRef();
    }
    // The dynamic_cast yields null when the item found has another class, so a wrong class in the
    // scene text shows up as a null pointer.
    QCClientStand* Client() { return dynamic_cast<QCClientStand*>(FindClient("client01")); }
    FakeWorker* Worker() { return dynamic_cast<FakeWorker*>(FindItem("worker01")); }
    template <typename T>
    T* Item(const std::string& name) {
        return dynamic_cast<T*>(FindItem(name));
    }
    // Taking the events also empties the record, so a call reports what was sent since the
    // previous take. The sender is dropped: an event from another item in the scene would appear
    // in the list too and fail an exact comparison.
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (const SentEvent& sent : TakeEvents()) names.push_back(sent.event);
        return names;
    }

    LevelEvent event;
};

TEST_F(StatusDisplays, EachDisplayLinksToThePersonOfItsSuffixAndTakesItsPosition) {
    auto* bar = Item<QCStatus_HP_Client>("status_hp_client01");
    EXPECT_EQ(bar->client, FindItem("client01"));
    EXPECT_EQ(bar->posX, 40);
    EXPECT_EQ(bar->posY, 50);
    EXPECT_EQ(Item<QCStatus_HP_Worker>("status_hp_worker01")->worker, Worker());
    EXPECT_EQ(Item<QCStatus_Bubble>("status_bubble_worker01")->person, Worker());
    EXPECT_EQ(Item<QCStatus_Bubble>("status_bubble_client01")->person, FindItem("client01"));
}

// Drives one bar through its bands by writing the client's patience and running a frame. A lower
// bound belongs to the band above it: 60 is still green and 30 still yellow. In the red band 15
// shows point 1 and 10 shows point 0.
TEST_F(StatusDisplays, PatienceBarBandsPointsAndFaces) {
    struct Case {
        float patience;
        uint32_t color;
        const char* point;
        const char* face;
    };
    // g 60, y 30, r 15: green points from 60, 73.3 and 86.7; yellow point 3 from 45.
    const Case cases[] = {
            {100.0f, status_color::GREEN, "point06idle", "greenidle"},
            {80.0f, status_color::GREEN, "point05idle", "greenidle"},
            {60.0f, status_color::GREEN, "point04idle", "greenidle"},
            {59.0f, status_color::YELLOW, "point03idle", "yellowidle"},
            {30.0f, status_color::YELLOW, "point02idle", "yellowidle"},
            {20.0f, status_color::RED, "point01idle", "redidle"},
            {15.0f, status_color::RED, "point01idle", "redidle"},
            {10.0f, status_color::RED, "point00idle", "redidle"},
            {0.0f, status_color::RED, "point00idle", "redidle"},
    };
    auto* bar = Item<QCStatus_HP_Client>("status_hp_client01");
    EXPECT_FALSE(bar->visible) << "no client yet";
    // The client must have arrived before the loop, since the bar stays hidden without one. ASSERT
    // ends the test here if no client could be spawned.
    ASSERT_TRUE(SpawnClientForEvent(&event, 100.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patience);
        // Writing the field directly works because the fixture set the patience speed to 0, so the
        // frame that updates the bar does not change the value first.
        Client()->patience = c.patience;
        Frames(1);
        EXPECT_TRUE(bar->visible);
        EXPECT_EQ(bar->barPart->color, c.color);
        EXPECT_EQ(bar->barPart->currentAnim, c.point);
        EXPECT_EQ(bar->facePart->currentAnim, c.face);
    }
    Client()->SetState(ClientState::Away);
    Frames(1);
    EXPECT_FALSE(bar->visible) << "the bar hides with its client";
}

// The red level is 15. Going from 50 to 14 crosses it and starts the blinking, 10 stays below and
// sends nothing, 16 crosses back, 20 stays above, and 14.9 crosses down again. The steps build on
// each other, so their order matters.
TEST_F(StatusDisplays, PatienceBarBlinksOncePerCrossingOfTheRedLevel) {
    ASSERT_TRUE(SpawnClientForEvent(&event, 50.0f));
    Frames(1);
    // Discards what the arrival and the first frame sent, so that the first step sees its own
    // events alone.
    TakeEvents();
    const std::vector<std::pair<float, std::vector<std::string>>> steps = {
            {14.0f, {"on_blink_hp"}},
            {10.0f, {}},
            {16.0f, {"off_blink_hp"}},
            {20.0f, {}},
            {14.9f, {"on_blink_hp"}}};
    for (const auto& [patience, expected] : steps) {
        SCOPED_TRACE(patience);
        Client()->patience = patience;
        Frames(1);
        EXPECT_EQ(EventNames(), expected);
    }
}

// Unlike the patience bar, a value equal to a level takes the lower colour here: 60 is yellow and
// 20 is red. The cases run in order on one worker because the blink state carries over: the first
// 20 starts the blinking, and the second 20, reached while blinking, ends it.
TEST_F(StatusDisplays, TidinessBarPointsColoursAndBlinks) {
    struct Case {
        float tidiness;
        const char* point;
        uint32_t color;
        std::vector<std::string> events;
    };
    // G 60, Y 30, R 20; blinking at R or below and back at R or above.
    const Case cases[] = {
            {100.0f, "point12idle", status_color::GREEN, {}},
            {60.0f, "point08idle", status_color::YELLOW, {}},
            {20.0f, "point03idle", status_color::RED, {"on_blink_hp"}},
            {8.4f, "point02idle", status_color::RED, {}},
            {0.0f, "point00idle", status_color::RED, {}},
            {20.0f, "point03idle", status_color::RED, {"off_blink_hp"}},
            {30.5f, "point04idle", status_color::YELLOW, {}},
    };
    auto* bar = Item<QCStatus_HP_Worker>("status_hp_worker01");
    // No spawn is needed, as the worker is in the scene from the start.
    EXPECT_TRUE(bar->visible);
    TakeEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tidiness);
        Worker()->tidiness = c.tidiness;
        Frames(1);
        EXPECT_EQ(bar->barPart->currentAnim, c.point);
        EXPECT_EQ(bar->barPart->color, c.color);
        EXPECT_EQ(EventNames(), c.events);
    }
    EXPECT_EQ(bar->backPart->currentAnim, "idle");
}

// The point is tidiness / 100 * 12, rounded up. 8.4 gives 1.008 and so point 2, while 8.3 gives
// 0.996 and so point 1. Point 0 is left for a tidiness of 0, so a worker with a little tidiness
// left still shows one point.
TEST_F(StatusDisplays, TidinessPointIsTheRoundedUpTwelfthCappedAtTwelve) {
    EXPECT_EQ(TidinessPoint(100.0f), 12);
    EXPECT_EQ(TidinessPoint(8.4f), 2);
    EXPECT_EQ(TidinessPoint(8.3f), 1);
    EXPECT_EQ(TidinessPoint(0.0f), 0);
}

TEST_F(StatusDisplays, BubbleShowsTheContentAndHidesWhenItChanges) {
    auto* bubble = Item<QCStatus_Bubble>("status_bubble_client01");
    Frames(1);
    EXPECT_FALSE(bubble->visible);
    ASSERT_TRUE(SpawnClientForEvent(&event, 100.0f));
    Frames(1);
    EXPECT_TRUE(bubble->visible);
    EXPECT_EQ(bubble->bubblePart->currentAnim, "client");
    EXPECT_EQ(bubble->productionPart->currentAnim, "ready");
    // The order is taken and thought about: the content changes, the bubble hides, then shows
    // the new content.
    Client()->SetState(ClientState::Busy);
    // The hiding takes a frame of its own: this frame notices the new content and hides the
    // bubble, and the next one shows it again.
    Frames(1);
    EXPECT_FALSE(bubble->visible);
    Frames(1);
    EXPECT_TRUE(bubble->visible);
    EXPECT_EQ(bubble->productionPart->currentAnim, "think");
    Client()->SetState(ClientState::Waiting);
    // Two frames again, one to hide the old content and one to show the new. The first order is
    // now the wish, and "0100" still to come gives the "multi_client" style.
    Frames(2);
    EXPECT_EQ(bubble->productionPart->currentAnim, "1000");
    EXPECT_EQ(bubble->bubblePart->currentAnim, "multi_client");
    Client()->SetState(ClientState::Away);
    Frames(1);
    EXPECT_FALSE(bubble->visible);
}

// The wish is "1000". Carrying it in the second hand lights the bubble, and moving it to the first
// hand sends no second event. "super" does not light the bubble, although it would serve the wish.
TEST_F(StatusDisplays, BubbleIsHighlightedExactlyWhileTheBossCarriesItsProduct) {
    auto* bubble = Item<QCStatus_Bubble>("status_bubble_client01");
    ASSERT_TRUE(SpawnClientForEvent(&event, 100.0f));
    // Makes the first order the wish at once, without the thinking in between.
    Client()->TakeNextOrder(false);
    Frames(2);
    TakeEvents();
    struct Step {
        std::string first, second;
        std::vector<std::string> events;
        const char* style;
    };
    const Step steps[] = {
            {"0100", "", {}, "multi_client"},
            {"0100", "1000", {"product_highlight"}, "multi_client_active"},
            {"1000", "", {}, "multi_client_active"},
            {"", "", {"hide_product_highlight"}, "multi_client"},
            {"super", "", {}, "multi_client"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.first + "/" + step.second);
        Boss()->SetHands(step.first, step.second);
        Frames(1);
        EXPECT_EQ(EventNames(), step.events);
        EXPECT_EQ(bubble->bubblePart->currentAnim, step.style);
        // A change of highlight swaps the style without the hiding frame that a change of content
        // brings.
        EXPECT_TRUE(bubble->visible);
    }
}

TEST_F(StatusDisplays, AScandalShakesTheBubbleDropsTheHighlightAndKeepsTheWish) {
    auto* bubble = Item<QCStatus_Bubble>("status_bubble_client01");
    ASSERT_TRUE(SpawnClientForEvent(&event, 100.0f));
    Client()->TakeNextOrder(false);
    Boss()->SetHands("1000", "");
    Frames(3);
    ASSERT_TRUE(bubble->highlighted);
    TakeEvents();
    // The countdown is started directly because the fixture's scandal level rules out a scandal of
    // the client's own.
    Client()->scandalBubbleCountdown.Start(0.5f);
    Frames(1);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"shake_start", "hide_product_highlight"}));
    EXPECT_EQ(bubble->productionPart->currentAnim, "scandal");
    EXPECT_EQ(bubble->bubblePart->currentAnim, "aggro");
    // The remembered content stays at the wish while "scandal" is drawn. When the scandal ends,
    // the content therefore counts as unchanged and the bubble does not hide for a frame.
    EXPECT_EQ(bubble->lastContent, "1000");
    // A frame lasts 0.01 s, so 60 frames cover 0.6 s and outlast the 0.5 s countdown.
    Frames(60);
    // The scandal is over with the same wish: the bubble stays, stops shaking and lights up
    // again for the carried product.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"shake_stop", "product_highlight"}));
    EXPECT_TRUE(bubble->visible);
    EXPECT_EQ(bubble->productionPart->currentAnim, "1000");
}

TEST_F(StatusDisplays, WorkerBubbleFollowsTheWorkersStatus) {
    auto* bubble = Item<QCStatus_Bubble>("status_bubble_worker01");
    Worker()->status = true;
    Worker()->content = "working";
    Frames(1);
    EXPECT_TRUE(bubble->visible);
    EXPECT_EQ(bubble->bubblePart->currentAnim, "worker");
    EXPECT_EQ(bubble->productionPart->currentAnim, "working");
    Worker()->status = false;
    Frames(1);
    EXPECT_FALSE(bubble->visible);
}

// The production animation is locked at phase 1 - progress, so 0.75 of the work left shows a
// quarter of it. 1.5 is held at phase 0, NaN gives phase 1, and -1 releases the lock.
TEST_F(StatusDisplays, WorkerBubbleProductionShowsTheShareOfTheWorkDone) {
    auto* bubble = Item<QCStatus_Bubble>("status_bubble_worker01");
    Worker()->status = true;
    Worker()->content = "working";
    Frames(1);
    ASSERT_TRUE(bubble->visible);
    AnmPlayer* player = bubble->productionPart->Player();
    ASSERT_NE(player, nullptr);
    struct Case {
        float progress; // the share of the work still to do; -1 when not working
        bool locked;
        float phase; // the share of the animation shown
    };
    const Case cases[] = {
            {1.0f, true, 0.0f},          {0.75f, true, 0.25f}, {0.0f, true, 1.0f},
            {std::nanf(""), true, 1.0f}, // no number: the work counts as done, the timer stays sane
            {0.5f, true, 0.5f},          {1.5f, true, 0.0f},   {-1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        Worker()->progress = c.progress;
        Frames(2);
        EXPECT_EQ(player->PhaseLocked(), c.locked);
        if (c.locked) {
            EXPECT_FLOAT_EQ(player->LockedPhase(), c.phase);
            ASSERT_NE(player->Timer(), nullptr);
            const double length = player->Timer()->Length();
            const double time = player->Timer()->Time();
            ASSERT_TRUE(std::isfinite(time));
            // The timer stands on that share of its length (the end and the start are one).
            const double apart = std::fabs(std::fmod(time - c.phase * length, length));
            EXPECT_LT(std::min(apart, length - apart), 1e-3) << time << " of " << length;
        }
    }
}

// At patience 50 the bar is yellow at point 3, as that point starts at 45. The freeze replaces
// colour and face but leaves the point, so the value can still be read.
TEST_F(StatusDisplays, BarsTakeTheFreezeColourWhileTheFreezeBonusRuns) {
    ASSERT_TRUE(SpawnClientForEvent(&event, 50.0f));
    auto* patienceBar = Item<QCStatus_HP_Client>("status_hp_client01");
    auto* tidinessBar = Item<QCStatus_HP_Worker>("status_hp_worker01");
    board->freezeCountdown.Start(0.5f);
    Frames(1);
    EXPECT_EQ(patienceBar->barPart->color, status_color::FREEZE);
    EXPECT_EQ(patienceBar->facePart->currentAnim, "freezeidle");
    EXPECT_EQ(patienceBar->barPart->currentAnim, "point03idle") << "the point stays";
    EXPECT_EQ(tidinessBar->barPart->color, status_color::FREEZE);
    // With the frame above this makes 0.51 s, just past the 0.5 s countdown, so both bars are back
    // in the colours of their values.
    Seconds(0.5f);
    EXPECT_EQ(patienceBar->barPart->color, status_color::YELLOW);
    EXPECT_EQ(patienceBar->facePart->currentAnim, "yellowidle");
    EXPECT_EQ(tidinessBar->barPart->color, status_color::GREEN);
}

} // namespace
