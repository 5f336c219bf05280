// The clients' rules on a small café: arrival, taking the order, thinking, serving and paying by
// patience band, giving up at patience 0, scandals, the hand-over to a seated client, and the
// idle lists that spawning takes clients from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItemPart.h"
#include "game/clients/ClientParams.h"
#include "game/clients/Products.h"
#include "game/clients/QCClientRegistry.h"
#include "game/clients/QCClientSit.h"
#include "game/clients/QCClientStand.h"
#include "game/play/LevelBonusSettings.h"
#include "game/play/TutorialScript.h"
#include "tests/game/cafe/CafeSceneKit.h"

namespace {

using cafetest::CafeSceneTest;
using cafetest::SentEvent;

// Two standing places and a single seat: the seat can be taken, which the waiting test needs. The
// bonus item has two "cash" parts, so two money popups can stand at once, and PopupText picks one
// by its index.
const std::u16string kCafe =
        u"<object class=\"boss\" name=\"boss\"/>"
        u"<object class=\"item_bonus\" name=\"bonus\"><part name=\"cash\" effect=\"watch\"/>"
        u"<part name=\"cash\" effect=\"watch\"/><part name=\"bonus\"/></object>"
        u"<object class=\"pickable\" name=\"client_place01\"><part name=\"client_money\"/>"
        u"<part name=\"bar\"/></object>"
        u"<object class=\"client\" name=\"client01\"><part name=\"client_stand_up\"/>"
        u"<part name=\"cash\" offs_x=\"5\"/></object>"
        u"<object class=\"pickable\" name=\"client_place02\"><part name=\"client_money\"/>"
        u"<part name=\"bar\"/></object>"
        u"<object class=\"client\" name=\"client02\"><part name=\"client_stand_up\"/>"
        u"<part name=\"cash\"/></object>"
        u"<object class=\"pickable\" name=\"client_sit_place01\"><part name=\"client_money\"/>"
        u"</object>"
        u"<object class=\"client_sit\" name=\"client_sit01\"><part name=\"client_sitting_up\"/>"
        u"<part name=\"cash\"/></object>";

class ClientRules : public CafeSceneTest {
protected:
    void SetUp() override {
        CafeSceneTest::SetUp();
        LoadConfig(cafetest::CafeConfig());
        ASSERT_NE(FindClientParams("t1"), nullptr);
        StartScene(kCafe);
        // The tests count on both standing clients being parked at the start, with client01 in
        // front.
        ASSERT_EQ(client_registry::StandIdle().size(), 2u);
    }
    void TearDown() override {
        // The base class goes first, as tearing down the scene makes clients still in the café
        // release their events. Checked earlier, the counts would include those references.
        CafeSceneTest::TearDown();
        // Every client has let its events go.
        for (auto& event : events) EXPECT_EQ(event->refCount, 1);
    }

    // A "client" event of type t1 with these orders; the test keeps one reference of it.
    LevelEvent* Event(std::vector<std::string> orders) {
        // The events are held by pointer, so their addresses stay the same when the vector grows.
        // Clients keep the raw pointers that this method returns.
        events.push_back(std::make_unique<LevelEvent>());
        LevelEvent* event = events.back().get();
        event->type = "client";
        event->event = "t1";
        event->orderNames = std::move(orders);
        event->AddRef();
        return event;
    }
    QCClientStand* Stand(const std::string& name) {
        return dynamic_cast<QCClientStand*>(FindClient(name));
    }
    QCClientSit* Sit() { return dynamic_cast<QCClientSit*>(FindClient("client_sit01")); }
    // The boss reaches the client: both sides of the test, then the client acts.
    bool Reach(QCClient* client) {
        // The call with true asks whether the client accepts the boss, and the call with false
        // carries it out. A refusal ends here, so the client does not act.
        if (!client->Interact(Boss(), true, nullptr)) {
            return false;
        }
        client->Interact(Boss(), false, nullptr);
        return true;
    }
    // The first parked standing client comes; its first order becomes its wish at once.
    QCClientStand* ArrivedWithWish(std::vector<std::string> orders, float patience) {
        // The front is read before the spawn, because spawning takes that client off the list and
        // the front would then be another client or none.
        QCClientStand* client = client_registry::StandIdle().front();
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(SpawnClientForEvent(Event(std::move(orders)), patience));
        client->TakeNextOrder(false);
        return client;
    }
    std::string PopupText(int index) {
        QCItemPart* part = FindItem("bonus")->FindPart("cash", index);
        // Copies the text character by character into a narrow string, which is enough for the
        // ASCII amounts compared here, such as "$+30".
        return std::string(part->text.begin(), part->text.end());
    }

    std::vector<std::unique_ptr<LevelEvent>> events;
};

// A new client has an empty wish, as the boss has yet to take its order. Its place shows "pack",
// or "tray" when a "sit" order is in its list. With both standing clients in the café a third
// spawn returns false and changes neither of them.
TEST_F(ClientRules, ArrivalShowsTheFirstParkedClientAtItsPlace) {
    EXPECT_FALSE(AnyClientInCafe());
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), 100.0f));
    QCClientStand* client = Stand("client01");
    EXPECT_EQ(client->state, ClientState::Waiting);
    EXPECT_TRUE(client->visible);
    EXPECT_TRUE(client->held.empty());
    EXPECT_EQ(client->currentAnim, "direct_green");
    EXPECT_EQ(client->skin, "t1");
    EXPECT_EQ(FindItem("client_place01")->currentAnim, "pack");
    EXPECT_TRUE(client->barPart->visible);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"client_spawn"});
    EXPECT_TRUE(AnyClientInCafe());

    ASSERT_TRUE(SpawnClientForEvent(Event({"1000", "sit"}), 100.0f));
    EXPECT_EQ(Stand("client02")->state, ClientState::Waiting);
    EXPECT_EQ(FindItem("client_place02")->currentAnim, "tray") << "a sit order lies ahead";
    EXPECT_FALSE(SpawnClientForEvent(Event({"1000"}), 100.0f)) << "no standing client is free";
}

// The decision time is 1 s, checked from both sides: after 0.98 s the client still thinks, and
// after 1.01 s it waits with "1000" as its wish. Patience is still exactly 100 after the 0.98 s.
TEST_F(ClientRules, TheBossTakesTheOrderAndTheClientThinksForTheDecisionTime) {
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000", "0100"}), 100.0f));
    QCClientStand* client = Stand("client01");
    TakeSounds();
    EXPECT_TRUE(Reach(client)) << "an empty wish: the boss takes the order";
    EXPECT_EQ(client->state, ClientState::Busy);
    EXPECT_EQ(client->currentAnim, "idle_thinking");
    std::string content;
    ASSERT_TRUE(client->GetBubbleContent(content));
    EXPECT_EQ(content, "think");
    Seconds(0.98f);
    EXPECT_EQ(client->state, ClientState::Busy);
    EXPECT_FLOAT_EQ(client->patience, 100.0f) << "patience falls only while waiting";
    Seconds(0.03f);
    EXPECT_EQ(client->state, ClientState::Waiting);
    EXPECT_EQ(client->held, "1000");
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"client_ready"});
    std::string style;
    client->GetBubbleStyle(style);
    EXPECT_EQ(style, "multi_client") << "another product order follows";
}

// The bands are strict at their lower bound: 60.5 pays 30, but 60 pays 20 and 30 pays 10. The
// patience bar draws 60 as green all the same. The 5 points of bonus patience do not lift the
// payment: a client at 60 ends at 65 and still pays 20.
TEST_F(ClientRules, AServedClientPaysByItsPatienceBand) {
    struct Case {
        float patience;
        int paid;
    };
    // Green above 60, yellow above 30, red below.
    const Case cases[] = {{100.0f, 30}, {60.5f, 30}, {60.0f, 20},
                          {31.0f, 20},  {30.0f, 10}, {1.0f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patience);
        // The cases share one board, so the money starts from 0 again for the exact comparison.
        board->money = 0;
        // No frame runs between arrival and payment, so patience is still exactly the value of the
        // case when the band is chosen.
        QCClientStand* client = ArrivedWithWish({"1000"}, c.patience);
        Boss()->SetHands("1000", "");
        ASSERT_TRUE(Reach(client));
        EXPECT_EQ(board->money, c.paid);
        EXPECT_EQ(PopupText(0), "$+" + std::to_string(c.paid));
        EXPECT_FLOAT_EQ(client->patience, std::min(100.0f, c.patience + 5.0f))
                << "the bonus patience comes after the payment";
        EXPECT_EQ(Boss()->held, "");
        // No order left: the client leaves happy and is parked again.
        EXPECT_EQ(client->state, ClientState::Away);
        EXPECT_EQ(client->currentAnim, "go_happy");
        EXPECT_FALSE(client->visible);
        EXPECT_FALSE(AnyClientInCafe());
        // Frees the first popup part, so that the next case's amount appears at index 0 again.
        FindItem("bonus")->FindPart("cash", 0)->SetVisible(false);
    }
}

// The wish is "1000" throughout. One matching hand is emptied, the first before the second, and
// what is left ends up in the first hand. With "super" and "1000" it is the "super" that goes, and
// "1000" stays.
TEST_F(ClientRules, ServingTakesOneHandAndMovesTheSecondHandForward) {
    struct Case {
        std::string first, second;
        bool served;
        std::string firstAfter, secondAfter;
    };
    const Case cases[] = {
            {"1000", "0100", true, "0100", ""},  // first hand serves; the second moves up
            {"0100", "1000", true, "0100", ""},  // second hand serves
            {"super", "1000", true, "1000", ""}, // "super" serves any wish
            {"0100", "super", true, "0100", ""}, //
            {"0100", "0010", false, "0100", "0010"},
            {"", "0100", false, "0100", ""}, // a refused reach still moves the second hand up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + "/" + c.second);
        QCClientStand* client = ArrivedWithWish({"1000"}, 100.0f);
        Boss()->SetHands(c.first, c.second);
        EXPECT_EQ(Reach(client), c.served);
        EXPECT_EQ(Boss()->held, c.firstAfter);
        EXPECT_EQ(Boss()->second, c.secondAfter);
        EXPECT_EQ(client->state, c.served ? ClientState::Away : ClientState::Waiting);
        // A refused client is still waiting, so it is sent away by hand. The next case needs an
        // empty café and a parked client to call.
        if (!c.served) {
            client->SetState(ClientState::Away);
        }
        ASSERT_FALSE(AnyClientInCafe());
        for (int i = 0; i < 2; ++i) FindItem("bonus")->FindPart("cash", i)->SetVisible(false);
    }
}

// Patience falls by 0.1 a frame, so 0.05 would drop to -0.05 and is held at 0 in the first frame.
// The client leaves in the second frame, which costs 25 once and sends one event.
TEST_F(ClientRules, PatienceZeroCostsTheLossOnceAndTheClientLeavesUnhappy) {
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), 0.05f));
    QCClientStand* client = Stand("client01");
    TakeSounds();
    Frames(1);
    EXPECT_FLOAT_EQ(client->patience, 0.0f);
    EXPECT_FALSE(client->satisfied);
    EXPECT_EQ(client->state, ClientState::Waiting);
    Frames(1);
    EXPECT_EQ(client->state, ClientState::Away);
    EXPECT_EQ(client->currentAnim, "go_unhappy");
    EXPECT_EQ(PopupText(0), "$-25");
    EXPECT_EQ(TakeEvents(), (std::vector<SentEvent>{{"bonus:cash", "on_penalty"}}));
    // Three more seconds would bring out a repeated penalty, as the sound list must hold a single
    // entry.
    Frames(300);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"client_negativ"}) << "paid once";
}

// ChangePatience returns the value after limiting it: 99 + 50 gives 100, and 100 - 150 gives 0.
// Reaching 0 clears satisfied at once, without waiting for a frame.
TEST_F(ClientRules, PatienceStaysWithinZeroAndHundred) {
    QCClientStand* client = ArrivedWithWish({"1000"}, 99.0f);
    EXPECT_FLOAT_EQ(client->ChangePatience(50.0f), 100.0f);
    EXPECT_TRUE(client->satisfied);
    EXPECT_FLOAT_EQ(client->ChangePatience(-150.0f), 0.0f);
    EXPECT_FALSE(client->satisfied);
}

// One frame takes the angry client from 20.05 to 19.95, which sets off the scandal. It then costs
// both clients 10, the angry one included, leaving 9.95 and 89.9.
TEST_F(ClientRules, AScandalLowersEveryPresentClientOnceUntilItsLockRunsOut) {
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), 100.0f));
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), 20.05f));
    QCClientStand* calm = Stand("client01");
    QCClientStand* angry = Stand("client02");
    // The lock that starts at arrival has run out for the angry client only.
    angry->scandalCountdown.Clear();
    TakeSounds();
    Frames(1);
    EXPECT_NEAR(angry->patience, 20.05f - 0.1f - 10.0f, 1e-3f);
    EXPECT_NEAR(calm->patience, 100.0f - 0.1f - 10.0f, 1e-3f);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"client_scandal"});
    std::string content, style;
    ASSERT_TRUE(angry->GetBubbleContent(content));
    angry->GetBubbleStyle(style);
    EXPECT_EQ(content, "scandal");
    EXPECT_EQ(style, "aggro");
    // Within the lock no second scandal: the calm client only falls by its own speed.
    const float before = calm->patience;
    // Half a second at 0.1 a frame is a fall of 5. The angry client goes from 9.95 to 4.95, so it
    // does not give up in that time and adds no sound of its own.
    Frames(50);
    EXPECT_NEAR(calm->patience, before - 5.0f, 1e-3f);
    EXPECT_TRUE(TakeSounds().empty());
}

// Kind 1 raises and kind 2 lowers by the amount given: 50 + 20 is 70, and 70 - 30 is 40. No frame
// runs, so the clients' own falling does not blur the numbers.
TEST_F(ClientRules, ChangeAllClientsPatienceReachesOnlyPresentClients) {
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), 50.0f));
    ChangeAllClientsPatience(1, 20.0f);
    EXPECT_FLOAT_EQ(Stand("client01")->patience, 70.0f);
    ChangeAllClientsPatience(2, 30.0f);
    EXPECT_FLOAT_EQ(Stand("client01")->patience, 40.0f);
    ChangeAllClientsPatience(3, 30.0f);
    EXPECT_FLOAT_EQ(Stand("client01")->patience, 40.0f) << "other kinds do nothing";
    EXPECT_FLOAT_EQ(Stand("client02")->patience, 100.0f) << "an absent client keeps its value";
}

// The hand-over takes two steps. Serving "1000" leaves "sit" as the next order and puts the
// standing client in MovingOn, and the next frame passes the event to the seated client. Patience
// goes along: 80 plus the bonus of 5 arrives as 85.
TEST_F(ClientRules, ASitOrderHandsTheClientOverToTheFirstParkedSeatedClient) {
    QCClientStand* stand = ArrivedWithWish({"1000", "sit", "0100"}, 80.0f);
    Boss()->SetHands("1000", "");
    ASSERT_TRUE(Reach(stand));
    EXPECT_EQ(stand->state, ClientState::MovingOn);
    Frames(1);
    QCClientSit* sit = Sit();
    EXPECT_EQ(stand->state, ClientState::Away);
    EXPECT_EQ(stand->currentAnim, "go_sitting");
    EXPECT_EQ(sit->state, ClientState::Busy);
    EXPECT_TRUE(sit->visible);
    EXPECT_EQ(sit->currentAnim, "eating_process");
    EXPECT_NEAR(sit->patience, 85.0f, 1e-3f) << "the patience comes with the hand-over";
    EXPECT_TRUE(AnyClientInCafe());
    // It eats for the eating time, then wishes its next order.
    Seconds(1.98f);
    EXPECT_EQ(sit->state, ClientState::Busy);
    Seconds(0.03f);
    EXPECT_EQ(sit->state, ClientState::Waiting);
    EXPECT_EQ(sit->held, "0100");
    Boss()->SetHands("0100", "");
    ASSERT_TRUE(Reach(sit));
    EXPECT_EQ(sit->state, ClientState::Away);
    EXPECT_FALSE(AnyClientInCafe());
}

TEST_F(ClientRules, AStandingClientWaitsInStateThreeWhileNoSeatIsFree) {
    // The seated client is busy with another client's orders.
    ASSERT_TRUE(SpawnSitClient(Event({"0100"}), 0, 100.0f));
    QCClientStand* stand = ArrivedWithWish({"1000", "sit"}, 80.0f);
    Boss()->SetHands("1000", "");
    ASSERT_TRUE(Reach(stand));
    Frames(10);
    EXPECT_EQ(stand->state, ClientState::MovingOn);
    EXPECT_TRUE(stand->visible);
    // The seated client gets its wish served and leaves; the seat is free on the next frame.
    Seconds(2.0f);
    Boss()->SetHands("0100", "");
    ASSERT_TRUE(Reach(Sit()));
    Frames(1);
    EXPECT_EQ(stand->state, ClientState::Away);
    EXPECT_EQ(Sit()->state, ClientState::Busy);
}

// A seated client cannot sit down again, so "sit" must not become its wish, which no product in
// the boss's hands matches. The second "sit" is passed over on the way to "0100". The last one is
// passed over after it, which leaves no order and lets the client go.
TEST_F(ClientRules, ASeatedClientSkipsAFurtherSitOrderSoTheDayCanEnd) {
    QCClientStand* stand = ArrivedWithWish({"1000", "sit", "sit", "0100", "sit"}, 80.0f);
    Boss()->SetHands("1000", "");
    ASSERT_TRUE(Reach(stand));
    Frames(1);
    Seconds(2.01f);
    QCClientSit* sit = Sit();
    EXPECT_EQ(sit->state, ClientState::Waiting);
    EXPECT_EQ(sit->held, "0100");
    Boss()->SetHands("0100", "");
    ASSERT_TRUE(Reach(sit));
    EXPECT_EQ(sit->state, ClientState::Away) << "the last \"sit\" is skipped: no order is left";
    EXPECT_FALSE(AnyClientInCafe());
    EXPECT_TRUE(Logged("skips a \"sit\" order"));
}

// Clients without orders are enough here, since the test looks at the order in which they are
// parked and called.
TEST_F(ClientRules, ParkedClientsAreCalledFirstInFirstOut) {
    ASSERT_TRUE(SpawnClientForEvent(Event({}), 100.0f));
    ASSERT_TRUE(SpawnClientForEvent(Event({}), 100.0f));
    // client01 leaves first, so it is called again before client02.
    Stand("client01")->SetState(ClientState::Away);
    Stand("client02")->SetState(ClientState::Away);
    ASSERT_EQ(client_registry::StandIdle().size(), 2u);
    EXPECT_EQ(client_registry::StandIdle().front()->name, "client01");
    // Hiding a client that is already parked must not add it again, or one client could be called
    // for two events at once.
    Stand("client01")->SetVisible(false);
    EXPECT_EQ(client_registry::StandIdle().size(), 2u) << "never parked twice";
}

TEST_F(ClientRules, WhileFrozenPatienceDoesNotFallButStillRisesAndNoScandalLockExpires) {
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), 50.0f));
    QCClientStand* client = Stand("client01");
    board->freezeCountdown.Start(1.0f);
    // Read after the freeze has started and before a frame runs, so that the two readings span
    // frozen frames alone.
    const float lockLeft = client->scandalCountdown.Remaining();
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(client->patience, 50.0f);
    EXPECT_NEAR(client->scandalCountdown.Remaining(), lockLeft, 1e-3f)
            << "the lock is extended by every frozen frame";
    ChangeAllClientsPatience(1, 10.0f);
    ChangeAllClientsPatience(2, 10.0f);
    EXPECT_FLOAT_EQ(client->patience, 60.0f) << "rises apply, falls do not";
    Seconds(0.6f);
    EXPECT_LT(client->patience, 60.0f) << "the freeze is over";
}

// The client reaches 0 in the first frame and leaves in the second, and the third shows that a
// single life is taken. Money stays at 0 where a normal level would charge the loss, while a
// served client still pays its 30.
TEST_F(ClientRules, AnUnsatisfiedClientCostsOneSurvivalLife) {
    board->survival = true;
    board->lives = 3;
    ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), 0.05f));
    Frames(3);
    EXPECT_EQ(board->lives, 2);
    EXPECT_EQ(board->money, 0) << "survival money never falls";
    // A served client costs nothing.
    QCClientStand* client = ArrivedWithWish({"1000"}, 100.0f);
    Boss()->SetHands("1000", "");
    ASSERT_TRUE(Reach(client));
    EXPECT_EQ(board->lives, 2);
    EXPECT_EQ(board->money, 30);
}

// The pause is 3 s: a spawn 2.9 s after the leaving is refused, and one at 3.1 s succeeds.
// client02 stays in the café throughout, so client01 is the one standing client that could come.
TEST_F(ClientRules, TheSpawnPauseDelaysOnlyAClientThatLeftDuringTheLevel) {
    BonusSettings.clientPause = 3.0f;
    // Both standing clients can come at once at level start.
    ASSERT_TRUE(SpawnClientForEvent(Event({}), 100.0f));
    ASSERT_TRUE(SpawnClientForEvent(Event({}), 100.0f));
    Stand("client01")->SetState(ClientState::Away);
    EXPECT_FALSE(SpawnClientForEvent(Event({}), 100.0f)) << "client01 pauses after leaving";
    Seconds(2.9f);
    EXPECT_FALSE(SpawnClientForEvent(Event({}), 100.0f));
    Seconds(0.2f);
    EXPECT_TRUE(SpawnClientForEvent(Event({}), 100.0f));
    EXPECT_TRUE(Stand("client01")->visible);
}

// The face changes at 30, not at the 60 where the payment changes: at 31 the client still turns
// with its green face though it would pay the yellow amount.
TEST_F(ClientRules, HoveringTheClientsPlaceTurnsAWaitingClientToThePlayer) {
    struct Case {
        float patience;
        ClientState state;
        const char* anim;
    };
    // Green face above the yellow level (30), yellow at or below it; a thinking client does
    // not turn.
    const Case cases[] = {{80.0f, ClientState::Waiting, "direct_green"},
                          {31.0f, ClientState::Waiting, "direct_green"},
                          {30.0f, ClientState::Waiting, "direct_yellow"},
                          {80.0f, ClientState::Busy, "idle_thinking"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patience);
        QCClientStand* client = client_registry::StandIdle().front();
        ASSERT_TRUE(SpawnClientForEvent(Event({"1000"}), c.patience));
        client->SetState(c.state);
        // The hover goes to the place and reaches the client from there, as it does when the
        // player points at the place.
        QCItem* place = client->place;
        place->SetHovered(Dovra::IntPoint(), true);
        EXPECT_EQ(client->currentAnim, c.anim);
        EXPECT_TRUE(client->hovered);
        place->SetHovered(Dovra::IntPoint(), false);
        // Written directly, as SetState would also run what belongs to entering Waiting. The
        // thinking case then leaves from the same state as the others.
        client->state = ClientState::Waiting;
        client->SetState(ClientState::Away);
    }
}

// With event 1 held back, a full second leaves patience at 50, and a rise still takes it to 60.
// Once the tutorial is cleared, the next second costs 10 at 0.1 a frame. That last value is
// compared with a tolerance because it is a sum of 100 small float steps.
TEST_F(ClientRules, WhileTheTutorialHoldsBackEventOnePatienceDoesNotFall) {
    board->tutorial->Load(1);
    ASSERT_FALSE(board->tutorial->IsEventAllowed(1));
    QCClientStand* client = ArrivedWithWish({"1000"}, 50.0f);
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(client->patience, 50.0f);
    ChangeAllClientsPatience(1, 10.0f);
    EXPECT_FLOAT_EQ(client->patience, 60.0f) << "rises still apply";
    board->tutorial->Clear();
    Seconds(1.0f);
    EXPECT_NEAR(client->patience, 50.0f, 1e-3f);
}

// "super" is wanted whatever the wish here, and a wish of "0" accepts "0100". An empty wish
// matches an empty product but not "1000", so a client whose order has not been taken does not
// make a product wanted.
TEST_F(ClientRules, AProductIsWantedWhileAPresentClientWishesIt) {
    struct Case {
        std::string wish;
        std::string product;
        bool wanted;
    };
    const Case cases[] = {{"1000", "1000", true}, {"1000", "0100", false}, {"1000", "super", true},
                          {"0", "0100", true},    {"", "", true},          {"", "1000", false}};
    EXPECT_FALSE(IsProductWanted("1000")) << "nobody in the café";
    QCClientStand* client = ArrivedWithWish({"1000"}, 100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wish + " / " + c.product);
        // The wish is replaced on the one client that is present, so no orders or frames are
        // needed between the cases.
        client->held = c.wish;
        EXPECT_EQ(IsProductWanted(c.product), c.wanted);
    }
}

} // namespace
