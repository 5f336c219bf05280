// The boss: what each kind of object does to its hands on a reach, the take rule at a worker's
// table, the wash delay, the animations by hands, the carried things' parts, and damaged scenes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCPickItem.h"
#include "game/clients/QCClient.h"
#include "game/clients/QCClientRegistry.h"
#include "game/staff/PersParams.h"
#include "platform/win32/DebugOutput.h"
#include "tests/game/staff/StaffSceneKit.h"

using namespace stafftest;

namespace {

class Boss : public StaffScene {
protected:
    // The café is loaded here and not in the base fixture, so that the tests of damaged scenes can
    // load their own objects instead.
    void SetUp() override {
        StaffScene::SetUp();
        LoadCafe();
    }
    // Sets both hands, so nothing is left over from an earlier row; an empty string empties a
    // hand.
    void Hands(const std::string& first, const std::string& second) {
        boss->SetFirstItem(first);
        boss->SetSecondItem(second);
    }
    // Puts the worker's product on its table.
    void MakeReady(QCWorker* worker) {
        // Starts the work and clears its countdown, so the next short frame finishes it instead of
        // waiting out the working time. A failed ASSERT in here leaves this helper but not the
        // calling test, which would go on with a worker that isn't ready.
        worker->SetState(WorkerState::Working);
        worker->workCountdown.Clear();
        Play(0.01f);
        ASSERT_EQ(worker->state, WorkerState::Ready);
    }
};

// ---- Hands by target kind ----

TEST_F(Boss, EachKindOfObjectChangesTheHandsAndTheChainByItsRule) {
    struct Case {
        const char* target;
        const char* first;
        const char* second;
        bool reached; // both sides agreed
        const char* firstAfter;
        const char* secondAfter;
        char chain; // '+' one more, '0' reset, '=' unchanged
    };
    // The returned value and the chain are separate results. A full second hand at the wash stand
    // still counts as reached though nothing changes hands, and an empty-handed visit to the trash
    // is refused without touching the chain.
    const Case cases[] = {
            // Material sources fill the first free hand.
            {"coffeemachine", "", "", true, "1000", "", '+'},
            {"coffeemachine", "0100", "", true, "0100", "1000", '+'},
            {"material_milk", "", "wash", true, "0100", "wash", '+'},
            {"super_material", "", "", true, "super", "", '+'},
            // Both hands full: nothing is taken and the chain resets, though the reach is refused.
            {"coffeemachine", "0100", "0010", false, "0100", "0010", '0'},
            // The wash stand fills only the second hand; a full second hand keeps its thing.
            {"wash_stand", "", "", true, "", "wash", '0'},
            {"wash_stand", "1000", "", true, "1000", "wash", '0'},
            {"wash_stand", "1000", "0100", true, "1000", "0100", '0'},
            // The trash takes one thing, the second hand first.
            {"trash_bin1", "1000", "0100", true, "1000", "", '0'},
            {"trash_bin1", "1000", "", true, "", "", '0'},
            {"trash_bin1", "", "wash", true, "", "", '0'},
            {"trash_bin1", "", "", false, "", "", '='},
            // A tray acts on its own side only; other objects do nothing.
            {"tray1", "1000", "", false, "1000", "", '='},
            {"door", "", "", false, "", "", '='},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.first + "/" + c.second);
        Hands(c.first, c.second);
        // Event 0 clears the chain and each event 1 adds one, so a row starts at 2. From there the
        // three outcomes differ: 3 for one more, 0 for a reset and 2 for unchanged. Starting at 0,
        // a reset and no change would look the same.
        board->bonus.HandleEvent(0, nullptr);
        board->bonus.HandleEvent(1, nullptr);
        board->bonus.HandleEvent(1, nullptr);
        EXPECT_EQ(Reach(c.target), c.reached);
        EXPECT_EQ(boss->held, c.firstAfter);
        EXPECT_EQ(boss->secondHand, c.secondAfter);
        const int chain = c.chain == '+' ? 3 : (c.chain == '0' ? 0 : 2);
        EXPECT_EQ(board->bonus.ChainCount(), chain);
    }
}

TEST_F(Boss, TheTableRuleDecidesWhichHandTakesTheProduct) {
    struct Case {
        const char* first;
        const char* second;
        bool reached;
        const char* firstAfter;
        const char* secondAfter;
    };
    // No client wants anything here, so no combination is wanted.
    const Case cases[] = {
            {"", "", true, "1000", ""},
            {"0100", "", true, "0100", "1000"},
            {"", "0100", true, "1000", "0100"},
            {"0100", "0010", false, "0100", "0010"},
            {"0110", "0011", false, "0110", "0011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        // A taken product leaves the worker idle, so a new one has to be made for the next row.
        MakeReady(cook);
        Hands(c.first, c.second);
        // The chain starts from zero here, so a product taken gives 1.
        board->bonus.HandleEvent(0, nullptr);
        EXPECT_EQ(Reach("table1"), c.reached);
        EXPECT_EQ(boss->held, c.firstAfter);
        EXPECT_EQ(boss->secondHand, c.secondAfter);
        // A product not taken stays on the table, and the worker keeps waiting.
        EXPECT_EQ(cook->held, c.reached ? "" : "1000");
        EXPECT_EQ(cook->state, c.reached ? WorkerState::Idle : WorkerState::Ready);
        EXPECT_EQ(board->bonus.ChainCount(), c.reached ? 1 : 0);
        // A refused product stays on the table with its worker ready. Clearing both by hand keeps
        // it out of the next row.
        cook->held.clear();
        cook->state = WorkerState::Idle;
    }
}

TEST_F(Boss, ReachingAnIdleWorkerStartsItWithAnyHands) {
    struct Case {
        const char* first;
        int chain; // a free hand counts the start; hands that cannot take the mask reset
    };
    // The second hand holds 0100 in both rows, so the first hand decides: empty, it leaves room
    // and the chain goes from 2 to 3; with 1000 there is no room and the chain drops to 0. The
    // worker starts either way and the hands stay as they were.
    for (const Case& c : {Case{"", 3}, Case{"1000", 0}}) {
        // The row before left the worker working, and a start needs an idle one.
        cook->state = WorkerState::Idle;
        Hands(c.first, "0100");
        board->bonus.HandleEvent(0, nullptr);
        board->bonus.HandleEvent(1, nullptr);
        board->bonus.HandleEvent(1, nullptr);
        EXPECT_TRUE(Reach("table1"));
        EXPECT_EQ(cook->state, WorkerState::Working);
        EXPECT_EQ(boss->held, c.first);
        EXPECT_EQ(boss->secondHand, "0100");
        EXPECT_EQ(board->bonus.ChainCount(), c.chain) << c.first;
    }
}

TEST_F(Boss, ActionsPlayTheirSounds) {
    // The first two reaches fill one hand each, with 1000 and the wash, so both trash visits have
    // something to drop and make their sound. They also leave both hands empty for the product
    // taken from the table later.
    Reach("coffeemachine");
    Reach("wash_stand");
    Reach("trash_bin1");
    Reach("trash_bin1");
    MakeReady(cook);
    // Taking the sounds empties the list, so the checks after this one see new sounds alone.
    EXPECT_EQ(TakeSounds(),
              (std::vector<std::string>{"boss_take_item", "boss_take_item", "make_trash",
                                        "make_trash", "worker_finish"}));
    Reach("table1");
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"boss_take_item"}));
    boss->SetSecondItem("wash");
    cook->state = WorkerState::Working;
    // Five seconds are far more than the next frame, so the worker can't finish first; with its
    // tidiness at zero it breaks instead.
    cook->workCountdown.Start(5.0f);
    cook->tidiness = 0.0f;
    Play(0.01f);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"worker_broke"}));
    // With the wash in hand the same table gives the cleaning sound, and no sound of taking a
    // product.
    Reach("table1");
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"worker_clean"}));
}

// ---- Serving at a client's place ----

class BossAtClients : public StaffScene {
protected:
    void SetUp() override {
        StaffScene::SetUp();
        // The first text declares the extra objects with their classes and the second places them
        // by name; both are added to the usual café. The place is what the boss reaches, and the
        // client stands apart from it as an object of its own.
        LoadCafe(u"<object class=\"pickable\" name=\"client_place1\"/>"
                 u"<object class=\"client\" name=\"client1\"/>",
                 u"<object name=\"client_place1\"/><object name=\"client1\"/>");
        // The lookup returns a general item, so the cast also proves that the object was created
        // as a client; the check stops the setup before a null pointer is used.
        client = dynamic_cast<QCClient*>(FindItem("client1"));
        ASSERT_NE(client, nullptr);
    }
    // A client of type t1 comes with these orders; with `takeWish` its first order becomes its
    // wish at once.
    void Arrive(std::vector<std::string> orders, bool takeWish) {
        // The fixture owns the events for the length of the test. Later arrivals may make the
        // vector grow, but that moves the pointers and not the events, so an address given to an
        // earlier client stays valid.
        events.push_back(std::make_unique<LevelEvent>());
        LevelEvent* event = events.back().get();
        event->type = "client";
        event->event = "t1";
        event->orderNames = std::move(orders);
        event->AddRef();
        ASSERT_TRUE(SpawnClientForEvent(event, 100.0f));
        ASSERT_TRUE(client->visible);
        // With the wish set at once, the next reach serves; without it, the next reach takes the
        // order.
        if (takeWish) {
            client->TakeNextOrder(false);
        }
    }

    QCClient* client = nullptr;
    std::vector<std::unique_ptr<LevelEvent>> events;
};

// The client acts first: when the boss's side runs, the serve is done, and the chain counts only
// while the client is still there and its wish is empty or still in the boss's hands.
TEST_F(BossAtClients, AReachCountsWhileTheClientStaysAndWantsWhatIsCarried) {
    struct Case {
        const char* what;
        std::vector<std::string> orders;
        bool takeWish;
        const char* first;
        const char* second;
        bool reached;
        char chain; // '+' one more, '=' unchanged
    };
    // The chain starts at 1 in each row. In the second row one 1000 is served and the other is
    // still in the boss's hands, so the chain becomes 2. In the third row the one product is gone
    // after the serve: the reach succeeds but the chain stays at 1. A wrong product is refused
    // and, unlike full hands at a source, doesn't reset the chain.
    const Case cases[] = {
            {"taking the order", {"1000"}, false, "", "", true, '+'},
            {"serving with the same product in the other hand",
             {"1000", "0100"},
             true,
             "1000",
             "1000",
             true,
             '+'},
            {"serving the only product carried", {"1000", "0100"}, true, "1000", "", true, '='},
            {"a product not wished", {"1000"}, true, "0100", "", false, '='},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrive(c.orders, c.takeWish);
        boss->SetFirstItem(c.first);
        boss->SetSecondItem(c.second);
        board->bonus.HandleEvent(0, nullptr);
        board->bonus.HandleEvent(1, nullptr);
        EXPECT_EQ(Reach("client_place1"), c.reached);
        EXPECT_EQ(board->bonus.ChainCount(), c.chain == '+' ? 2 : 1);
        // The client leaves: from waiting, going away hides and parks it.
        client->state = ClientState::Waiting;
        client->SetState(ClientState::Away);
        // The scene has one client, and the next row's arrival asserts that it can be spawned, so
        // the frame has to complete the leaving first.
        Play(0.01f);
    }
}

TEST_F(BossAtClients, AClientThatIsGoneResetsTheChain) {
    Arrive({"1000"}, true);
    // Hides the client while its wish for 1000 still stands and the boss carries 1000, so its
    // absence is the sole reason for the refusal.
    client->SetVisible(false);
    boss->SetFirstItem("1000");
    // Raises the chain above zero, so that the 0 expected below proves a reset.
    board->bonus.HandleEvent(1, nullptr);
    int shared = 0;
    // Runs the boss's side alone, without the client acting first as it does in a full reach.
    EXPECT_FALSE(boss->Interact(FindItem("client_place1"), true, &shared));
    EXPECT_EQ(board->bonus.ChainCount(), 0);
}

// ---- The wash delay ----

TEST_F(Boss, CleaningABrokenWorkersTableKeepsTheBossBusyForTheWashTime) {
    struct Case {
        WorkerState state;
        bool delayed;
    };
    // All three states use up the wash, but the broken worker alone keeps the boss busy
    // afterwards.
    for (const Case& c : {Case{WorkerState::Broken, true}, Case{WorkerState::Working, false},
                          Case{WorkerState::Idle, false}}) {
        baker->state = c.state;
        boss->SetSecondItem("wash");
        // Places the boss at the table already, so no walking time mixes with the wash time.
        boss->currentPoint = "table2";
        QCPickItem* table = FindPickItem("table2");
        ASSERT_NE(table, nullptr);
        // Two visits in a row: the second waits for the wash to end.
        boss->QueueTarget(table);
        // The second visit is there to wait. It goes to the wash stand, which would fill the
        // second hand again, so the empty hand checked below also shows that this visit hasn't
        // happened yet.
        boss->QueueTarget(FindPickItem("wash_stand"));
        Play(0.01f);
        ASSERT_TRUE(boss->secondHand.empty()) << int(c.state);
        EXPECT_EQ(boss->HasPendingEvent(), c.delayed) << int(c.state);
        if (c.delayed) {
            // The timer still holds its full 1.5 seconds after the frame that started it. Playing
            // 1.45 leaves about 0.05, so the boss is still busy, and another 0.1 passes the end.
            EXPECT_FLOAT_EQ(boss->eventTimer, 1.5f);
            Play(1.45f);
            EXPECT_TRUE(boss->IsBusy());
            EXPECT_EQ(boss->targets.size(), 1u) << "the next visit waits";
            Play(0.1f);
            EXPECT_FALSE(boss->HasPendingEvent());
        }
        // Drops the visit to the wash stand where it is still queued, so the next row doesn't
        // begin with it.
        boss->ClearTargets();
    }
}

// ---- Animations and carried things ----

TEST_F(Boss, AnimationsFollowTheHandsAndTheMoveState) {
    struct Case {
        const char* first;
        const char* second;
        int moveState;
        const char* animation;
    };
    // The first hand adds "full" and the second adds "second", whatever the thing is: the wash and
    // a product give the same name. Idle with empty hands is left out because that animation is
    // picked at random; it has a test of its own.
    const Case cases[] = {
            {"", "", 1, "boss_move_empty"},
            {"", "wash", 1, "boss_move_second"},
            {"1000", "", 1, "boss_move_full"},
            {"1000", "0100", 1, "boss_move_full_second"},
            {"", "wash", 0, "boss_idle_second"},
            {"1000", "", 0, "boss_idle_full"},
            {"1000", "0100", 0, "boss_idle_full_second"},
    };
    for (const Case& c : cases) {
        Hands(c.first, c.second);
        // The hands are set before the move state, since the animation is chosen from what they
        // hold at that call.
        boss->SetMoveState(c.moveState);
        EXPECT_EQ(boss->currentAnim, c.animation);
        EXPECT_EQ(boss->moveState, c.moveState);
    }
}

TEST_F(Boss, AtIdleTheBossFacesDownAndPicksAnEmptyHandedVariantAtRandom) {
    Hands("", "");
    std::set<std::string> seen;
    // If both variants are equally likely, the chance that 40 picks miss one of them is 2 / 2^40,
    // about two in a million million, so the test is random but in practice stable.
    for (int i = 0; i < 40; ++i) {
        // Turns the boss to the right before each pick, so facing down can't be left over from the
        // round before.
        boss->SetOrientation("r", false);
        boss->SetMoveState(0);
        EXPECT_EQ(boss->orientation, "b");
        seen.insert(boss->currentAnim);
    }
    // Comparing the whole set also rejects a third name, not just a missing one.
    EXPECT_EQ(seen, (std::set<std::string>{"boss_idle_empty1", "boss_idle_empty2"}));
}

TEST_F(Boss, CarriedThingsAreDrawnByTheirHandsParts) {
    struct Case {
        const char* first;
        const char* second;
        // Animation of each held part, or "" when the part is hidden.
        const char* parts[4];
    };
    // Parts 0 and 1 belong to the first hand, 2 and 3 to the second. A product takes two parts,
    // one named with 0000 and one with the product itself, while the wash takes part 3 alone. The
    // part's animation is the thing's name followed by that of its own hand, so with both hands
    // full the parts play boss_idle_full and boss_idle_second although the body plays
    // boss_idle_full_second.
    const Case cases[] = {
            {"1000", "", {"0000boss_idle_full", "1000boss_idle_full", "", ""}},
            {"", "wash", {"", "", "", "washboss_idle_second"}},
            {"1000",
             "0100",
             {"0000boss_idle_full", "1000boss_idle_full", "0000boss_idle_second",
              "0100boss_idle_second"}},
            {"", "", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        Hands(c.first, c.second);
        boss->SetMoveState(0);
        Play(0.01f);
        for (int i = 0; i < 4; ++i) {
            QCItemPart* part = boss->heldParts[i];
            ASSERT_NE(part, nullptr);
            // Made a string so that a hidden part is recognised by empty text and not by comparing
            // pointers.
            const std::string expected = c.parts[i];
            EXPECT_EQ(part->visible, !expected.empty()) << c.first << "/" << c.second << " " << i;
            if (!expected.empty()) {
                EXPECT_EQ(part->currentAnim, expected) << c.first << "/" << c.second << " " << i;
            }
        }
    }
}

TEST_F(Boss, AWalkingBossPlaysTheMovingAnimationOfItsHandsAndStopsFacingDown) {
    boss->SetFirstItem("1000");
    boss->QueueTarget(FindPickItem("door"));
    // Long enough to set off and far too short to arrive: the door is 50 pixels away, half a
    // second at a speed of 100.
    Play(0.02f);
    ASSERT_TRUE(boss->IsMoving());
    EXPECT_TRUE(boss->movingFlag);
    EXPECT_EQ(boss->moveState, 1);
    EXPECT_EQ(boss->orientation, "r");
    EXPECT_EQ(boss->currentAnim, "boss_move_full");
    // The carried product follows the change of animation too, or it would be drawn in the idle
    // pose on a walking body.
    EXPECT_EQ(boss->heldParts[1]->currentAnim, "1000boss_move_full");
    // Together with the first 0.02 seconds this passes the half second the walk takes, so the boss
    // has arrived and stands.
    Play(0.6f);
    EXPECT_FALSE(boss->IsMoving());
    EXPECT_EQ(boss->moveState, 0);
    EXPECT_EQ(boss->orientation, "b");
    EXPECT_EQ(boss->currentAnim, "boss_idle_full");
}

TEST_F(Boss, TheSpeedUpgradeMultipliesTheWalkingSpeed) {
    struct Case {
        bool upgrade;
        float speed;
        float arrival; // seconds for the 50 pixels to the door
    };
    // At 100 pixels a second the 50 pixels take 0.5 seconds, at 200 they take 0.25. Each row looks
    // 0.05 before and 0.05 after that moment, which pins the arrival without depending on the
    // exact frame. The plain row comes first because the upgrade stays bought.
    for (const Case& c : {Case{false, 100.0f, 0.5f}, Case{true, 200.0f, 0.25f}}) {
        SCOPED_TRACE(c.upgrade);
        if (c.upgrade) {
            BuyUpgrade("boss", "speed");
        }
        // Activated again in each row: the first one leaves the boss at the door, and the second
        // needs the full distance to walk.
        boss->Activate(true);
        EXPECT_FLOAT_EQ(boss->GetMoveSpeed(), c.speed);
        boss->QueueTarget(FindPickItem("door"));
        Play(c.arrival - 0.05f);
        EXPECT_TRUE(boss->IsMoving());
        Play(0.1f);
        EXPECT_FALSE(boss->IsMoving());
        EXPECT_EQ(boss->posX, 50);
    }
}

TEST_F(Boss, TheTrailRunsWhileTheSpeedBonusHoldsOrTheSpeedUpgradeIsBought) {
    Play(0.01f);
    EXPECT_FALSE(boss->trailOn);
    // The bonus lasts one second and 1.01 seconds are played after it starts, so it has run out by
    // the third check.
    board->speedCountdown.Start(1.0f);
    Play(0.01f);
    EXPECT_TRUE(boss->trailOn);
    EXPECT_FLOAT_EQ(boss->trailFadeRate, 600.0f);
    EXPECT_FLOAT_EQ(boss->GetMoveSpeed(), 100.0f) << "the bonus only draws the trail";
    Play(1.0f);
    EXPECT_FALSE(boss->trailOn);
    // No activation follows, so the trail has to notice the upgrade while playing. The fade rate
    // tells the two causes apart: 600 for the bonus, 500 for the upgrade.
    BuyUpgrade("boss", "speed");
    Play(0.01f);
    EXPECT_TRUE(boss->trailOn);
    EXPECT_FLOAT_EQ(boss->trailFadeRate, 500.0f);
    EXPECT_FLOAT_EQ(boss->trailInterval, 0.01f);
}

TEST_F(Boss, ActivationEmptiesTheFirstHandAndBindsTheParts) {
    boss->SetFirstItem("1000");
    boss->Activate(true);
    EXPECT_TRUE(boss->held.empty());
    EXPECT_NE(boss->bodyPart, nullptr);
    // Compares addresses: the boss points at the shared record and holds no copy of it.
    EXPECT_EQ(boss->pers, FindPersParams("boss"));
    for (QCItemPart* part : boss->heldParts) EXPECT_NE(part, nullptr);
    // The idle names seen in these tests also come to five: two for empty hands, then second,
    // full, and full with second.
    EXPECT_EQ(boss->idleAnims.size(), 5u);
}

// ---- Damaged scenes ----

class DamagedBossScenes : public StaffScene {};

TEST_F(DamagedBossScenes, ABossMissingPartsOrItsRecordPlaysOnWithALogLine) {
    struct Case {
        const char* what;
        std::u16string parts;
        const char* name;
        const char* logged;
    };
    // One row leaves out the parts for the carried things and the other the body, and both lead to
    // the same log line. The boss must still be created and able to take material.
    const Case cases[] = {
            {"no held item parts", u"<part name=\"boss\"/>", "boss", "carried things"},
            {"no body part", u"<part name=\"held_items\"/><part name=\"held_items\"/>", "boss",
             "carried things"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log gathers text from row to row; without clearing it, the first row's line would
        // satisfy the check in the second.
        win32::ClearDebugOutputLog();
        LoadObjects(
                u"<object class=\"boss\" name=\"boss\" start_point=\"x\">" + c.parts +
                        u"</object><object class=\"tray\" name=\"coffeemachine\" thing=\"1000\"/>",
                u"<object name=\"boss\"/><object name=\"coffeemachine\"/>");
        ASSERT_NE(boss, nullptr);
        EXPECT_TRUE(Logged(c.logged)) << win32::DebugOutputLog();
        EXPECT_TRUE(Reach("coffeemachine"));
        // Plays frames with a product in hand, the state in which the absent parts would be
        // needed.
        Play(0.05f);
        EXPECT_EQ(boss->held, "1000");
        // Takes the scene down within the loop, deactivating before unloading and deleting last,
        // so that the next row can load another boss under the same name.
        DeactivateItems();
        UnloadLevelItems();
        DeleteItems();
    }
}

TEST_F(DamagedBossScenes, ABossWithoutItsPersonsRecordWashesWithoutDelay) {
    // Has to come before the café is loaded, because the boss looks up its record while loading
    // and keeps the pointer.
    ClearPersParams();
    LoadCafe();
    EXPECT_TRUE(Logged("no persons parameters")) << win32::DebugOutputLog();
    EXPECT_EQ(boss->pers, nullptr);
    baker->state = WorkerState::Broken;
    boss->SetSecondItem("wash");
    // The table is cleaned and the worker goes back to work even though there is no record to
    // supply the wash time.
    EXPECT_TRUE(Reach("table2"));
    EXPECT_EQ(baker->state, WorkerState::Working);
    // The walking speed is the same 100 as with a record, so it doesn't depend on one.
    EXPECT_FLOAT_EQ(boss->GetMoveSpeed(), 100.0f);
}

} // namespace
