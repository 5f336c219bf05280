// Scenes with a missing part, a missing or wrong-typed linked object, or a missing parameter
// record: each is skipped or refused with a line in the debugger log, play goes on, and nothing
// crashes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/scene/ItemRegistry.h"
#include "game/cafe/QCPeriodItem.h"
#include "game/cafe/QCStatus_Bubble.h"
#include "game/cafe/QCStatus_HP_Client.h"
#include "game/clients/ClientParams.h"
#include "game/clients/QCClientRegistry.h"
#include "game/clients/QCClientStand.h"
#include "tests/game/cafe/CafeSceneKit.h"

namespace {

using cafetest::CafeSceneTest;

// One row of the table: the scene to load, the event to spawn, and what has to follow. The two
// flags are separate because a spawn can answer true and still bring nobody in, as the row with
// type "nosuch" shows.
struct DamagedScene {
    const char* what;
    std::u16string objects;
    // Passed on as the client type, except "sit", which the test turns into type "t1" with an
    // extra "sit" order.
    std::string eventType;
    // What a spawn of the event answers, and whether a client is in the café afterwards.
    bool spawned;
    bool inCafe;
    const char* logLine; // null when nothing needs saying
};

// A boss and one standing client, without the place the client needs; rows that want a working
// client add kPlace.
const std::u16string kClient =
        u"<object class=\"boss\" name=\"boss\"/>"
        u"<object class=\"client\" name=\"client01\"><part name=\"client_stand_up\"/></object>";
const std::u16string kPlace =
        u"<object class=\"pickable\" name=\"client_place01\"><part name=\"client_money\"/>"
        u"<part name=\"bar\"/></object>";

// Log lines are given as fragments. In the plain-item row an object called "client01" does exist
// but has the wrong class, so the link is refused by type and not by name.
const DamagedScene kScenes[] = {
        {"a client without its place is never called", kClient, "t1", false, false,
         "has no place item"},
        {"a place without its money and bar parts",
         kClient + u"<object class=\"pickable\" name=\"client_place01\"/>", "t1", true, true,
         nullptr},
        {"an event naming a client type without a record", kClient + kPlace, "nosuch", true, false,
         "without a \"clients/client\" record"},
        {"a bubble whose client does not exist",
         kClient + kPlace +
                 u"<object class=\"status_bubble\" name=\"status_bubble_client07\">"
                 u"<part name=\"status_bubble\"/></object>",
         "t1", true, true, "finds no person \"client07\""},
        {"a bar whose client is a plain item",
         u"<object class=\"boss\" name=\"boss\"/>"
         u"<object class=\"item\" name=\"client01\"/>"
         u"<object class=\"status_hp_client\" name=\"status_hp_client01\"/>",
         "t1", false, false, "finds no person \"client01\""},
        {"a worker bar without a worker and without parts",
         kClient + kPlace + u"<object class=\"status_hp_worker\" name=\"status_hp_worker01\"/>",
         "t1", true, true, "finds no person \"worker01\""},
        {"a level without a popup item pays all the same", kClient + kPlace, "t1", true, true,
         nullptr},
        {"a periodic item without a wait range never gets ready",
         kClient + kPlace +
                 u"<object class=\"period_item\" name=\"pie\"><part name=\"body\"/></object>",
         "t1", true, true, "has no \"period_items/period_item\" wait range"},
        {"a sit order in a level without seated clients", kClient + kPlace, "sit", true, true,
         "the level has no seated client"},
};

// Gives these tests a suite name of their own. A TEST_F body belongs to a class derived from this
// one, which lets the loop below call the protected SetUp and TearDown.
class DamagedCafeScene : public CafeSceneTest {};

TEST_F(DamagedCafeScene, IsSkippedWithALogLineAndPlayGoesOn) {
    // Declared outside the loop so that each event outlives its round, including the TearDown at
    // the start of the next one.
    std::vector<std::unique_ptr<LevelEvent>> events;
    for (const DamagedScene& scene : kScenes) {
        SCOPED_TRACE(scene.what);
        // The first round uses the scene gtest has already set up; later rounds replace it. The
        // last one is left for gtest to take down.
        if (!events.empty()) {
            TearDown();
            SetUp();
        }
        LoadConfig(cafetest::CafeConfig());
        StartScene(scene.objects);
        events.push_back(std::make_unique<LevelEvent>());
        LevelEvent* event = events.back().get();
        // The test's own reference keeps the count above zero while the unique_ptr owns the event,
        // provided the game's references are balanced.
        event->AddRef();
        event->type = "client";
        event->event = scene.eventType == "sit" ? "t1" : scene.eventType;
        event->orderNames = {"1000"};
        if (scene.eventType == "sit") {
            event->orderNames = {"1000", "sit"};
        }
        EXPECT_EQ(SpawnClientForEvent(event, 100.0f), scene.spawned);
        EXPECT_EQ(AnyClientInCafe(), scene.inCafe);
        // The inCafe check matters for "nosuch": client01 exists there as an item but was never
        // called in, so it cannot be served.
        if (QCClient* client = FindClient("client01"); client != nullptr && scene.inCafe) {
            // Served at once: payment and what follows run on the damaged data.
            client->TakeNextOrder(false);
            // The same product as the order set above, so the boss can serve it.
            Boss()->SetHands("1000", "");
            ASSERT_TRUE(client->Interact(Boss(), true, nullptr));
            client->Interact(Boss(), false, nullptr);
            // 30 is the first of the amounts 30, 20 and 10 in CafeConfig: no frame has passed, so
            // no patience is lost. SetUp made a new board, so this is the only payment on it.
            EXPECT_EQ(board->money, 30);
        }
        // 500 frames are 5 s, enough for the 2 s of eating and the way out.
        Frames(500);
        EXPECT_FALSE(AnyClientInCafe()) << "every client leaves in the end";
        // Only one row has a "pie"; elsewhere the lookup gives null and the check is skipped.
        if (auto* pie = dynamic_cast<QCPeriodItem*>(FindItem("pie"))) {
            EXPECT_EQ(pie->state, PeriodState::Waiting);
        }
        // Looked up at the end, so a line written while loading, spawning or playing counts alike.
        if (scene.logLine != nullptr) {
            EXPECT_TRUE(Logged(scene.logLine)) << scene.logLine;
        }
    }
}

TEST_F(DamagedCafeScene, AConfigurationWithoutClientsReadsNothingAndSpawnsNothing) {
    // The record has a speed but no name, and must not become reachable under the empty name.
    LoadConfig(u"<root><clients><client client_patience_speed=\"5\"/></clients></root>");
    EXPECT_EQ(FindClientParams(""), nullptr) << "a record without a name is skipped";
    LoadConfig(u"<root/>");
    StartScene(kClient + kPlace);
    LevelEvent event;
    event.AddRef();
    event.event = "t1";
    // An event without a client record still answers true, as in the "nosuch" row; only the null
    // event below is refused.
    EXPECT_TRUE(SpawnClientForEvent(&event, 100.0f));
    EXPECT_FALSE(AnyClientInCafe());
    EXPECT_FALSE(SpawnClientForEvent(nullptr, 100.0f));
}

} // namespace
