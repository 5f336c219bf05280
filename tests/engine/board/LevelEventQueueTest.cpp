// The level event queue: fixed lists handed out in document order when due, events drawn from
// survival stages with a seeded generator (the order of the draws shows through delays that equal
// the raw draw), the goals after the last stage, and records recycled through the pool and freed
// on every reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/board/LevelEvent.h"
#include "engine/board/LevelEventQueue.h"
#include "engine/effects/GameClock.h"
#include "platform/win32/CRandom.h"

namespace {

class LevelEventQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameSeconds = 0.01f;
        win32::srand(1);
        liveBefore = LevelEvent::LiveCount();
    }
    void TearDown() override {
        queue.Clear();
        LevelEventPool::FreeAll();
        FrameSeconds = 0.0f;
        EXPECT_EQ(LevelEvent::LiveCount(), liveBefore);
    }

    // Loads the "level" element of the text in the given mode.
    void Load(const std::u16string& text, int mode) {
        document = std::make_unique<XmlDocument>();
        ASSERT_TRUE(document->loadXML(text));
        queue.Clear();
        queue.mode = mode;
        queue.Load(document->selectSingleNode(u"level"));
    }

    // Generated mode: the pending event once it is due, used by the game, which keeps it (as a
    // client does) or not.
    LevelEvent* TakeNow(bool keep = false) {
        queue.levelTime = std::max(queue.levelTime, queue.Events().back()->time);
        LevelEvent* event = queue.PeekDueEvent();
        if (keep) event->AddRef();
        queue.TakeEvent();
        return event;
    }

    std::unique_ptr<XmlDocument> document;
    LevelEventQueue queue;
    size_t liveBefore = 0;
};

// The raw generator values after srand(seed).
std::vector<int> Draws(unsigned seed, int count) {
    win32::srand(seed);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) draws.push_back(win32::rand());
    win32::srand(seed);
    return draws;
}

// A half of the range [0, 2] drawn from a raw value, as the prob-1/prob-1 documents below split it.
bool Low(int draw) { return 2.0 * draw / 32767 < 1.0; }

const char16_t* const kFixed = u"<level><events_queue>"
                               u"<time_point time=\"5\" type=\"client\" event=\"girl\">"
                               u"<param name=\"tea\"/><param/><param name=\"cake\"/></time_point>"
                               u"<time_point time=\"3\" event=\"boy\"/>"
                               u"<time_point time=\"10.5\"/>"
                               u"</events_queue></level>";

TEST_F(LevelEventQueueTest, FixedEventsComeInDocumentOrderEachWhenItsTimeHasCome) {
    Load(kFixed, LevelEventQueue::MODE_FIXED);
    ASSERT_EQ(queue.Events().size(), 3u);
    const LevelEvent& first = *queue.Events()[0];
    EXPECT_EQ(first.type, "client");
    EXPECT_EQ(first.event, "girl");
    EXPECT_EQ(first.orderNames, (std::vector<std::string>{"tea", "cake"}));
    EXPECT_EQ(queue.Events()[1]->type, "");

    struct Step {
        float time;
        const char* due; // the event expected under the cursor, or null
        float progressAfter;
    };
    const Step steps[] = {
            {0.0f, nullptr, 0.0f},       // the second event's time (3 s) is not enough: it waits
            {4.99f, nullptr, 0.0f},      //
            {5.0f, "girl", 1 / 3.0f},    //
            {5.0f, "boy", 2 / 3.0f},     // its time passed long ago: the next frame has it
            {10.49f, nullptr, 2 / 3.0f}, //
            {10.5f, "", 1.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        queue.levelTime = step.time;
        LevelEvent* due = queue.PeekDueEvent();
        if (step.due == nullptr) {
            EXPECT_EQ(due, nullptr);
        } else {
            ASSERT_NE(due, nullptr);
            EXPECT_EQ(due->event, step.due);
            queue.TakeEvent();
        }
        EXPECT_FLOAT_EQ(queue.GetProgress(), step.progressAfter);
    }
    EXPECT_TRUE(queue.IsFinished());
    EXPECT_EQ(queue.PeekDueEvent(), nullptr);
    // Taking past the end changes nothing.
    queue.TakeEvent();
    EXPECT_EQ(queue.consumed, 3);
}

TEST_F(LevelEventQueueTest, AnEventTheGameDidNotUseIsOfferedAgain) {
    Load(kFixed, LevelEventQueue::MODE_FIXED);
    queue.levelTime = 6.0f;
    LevelEvent* due = queue.PeekDueEvent();
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(queue.PeekDueEvent(), due);
    queue.TakeEvent();
    EXPECT_NE(queue.PeekDueEvent(), due);
}

TEST_F(LevelEventQueueTest, TimeAdvancesByTheFrameStep) {
    Load(kFixed, LevelEventQueue::MODE_FIXED);
    for (int i = 0; i < 300; ++i) queue.AdvanceTime();
    EXPECT_NEAR(queue.levelTime, 3.0f, 1e-3f);
    queue.Reset();
    EXPECT_EQ(queue.levelTime, 0.0f);
}

TEST_F(LevelEventQueueTest, ADocumentWithoutEventsGivesAFinishedQueue) {
    const char16_t* const documents[] = {
            u"<level/>",
            u"<level><events_queue/></level>",
            u"<level><events_queue><stages><stage/></stages></events_queue></level>",
    };
    for (int mode : {int{LevelEventQueue::MODE_FIXED}, int{LevelEventQueue::MODE_NONE}, 7}) {
        for (const char16_t* text : documents) {
            Load(text, mode);
            EXPECT_TRUE(queue.IsFinished());
            EXPECT_EQ(queue.PeekDueEvent(), nullptr);
            EXPECT_EQ(queue.GetProgress(), 0.0f);
        }
    }
    Load(u"<level/>", LevelEventQueue::MODE_GENERATED);
    EXPECT_TRUE(queue.IsFinished());
    EXPECT_EQ(queue.GetStageGoal(), 0);
    queue.TakeEvent();
    EXPECT_TRUE(queue.IsFinished());
    // No node at all (a level document that could not be read).
    queue.Clear();
    queue.mode = LevelEventQueue::MODE_GENERATED;
    queue.Load(XmlNode());
    EXPECT_TRUE(queue.IsFinished());
}

// Two kinds of event with equal weight; delays spread over the raw range; a client that may sit,
// with one stand list and one sit list of two equal choices each.
const char16_t* const kDrawOrder =
        u"<level><events_queue><templates>"
        u"<order_template name=\"o\">"
        u"<stand prob=\"1\"><order_list prob=\"1\">"
        u"<order name=\"s1\" prob=\"1\"/><order name=\"s2\" prob=\"1\"/></order_list></stand>"
        u"<sit prob=\"1\"><order_list prob=\"1\">"
        u"<order name=\"t1\" prob=\"1\"/><order name=\"t2\" prob=\"1\"/></order_list></sit>"
        u"</order_template></templates>"
        u"<stages><stage points=\"100\">"
        u"<time_point_template event=\"e1\" type=\"client\" prob=\"1\" time_min=\"0\" "
        u"time_max=\"32767\" order_template=\"o\"/>"
        u"<time_point_template event=\"e2\" type=\"client\" prob=\"1\" time_min=\"0\" "
        u"time_max=\"32767\" order_template=\"o\"/>"
        u"</stage></stages></events_queue></level>";

TEST_F(LevelEventQueueTest, GeneratedEventsDrawInTheFixedOrder) {
    for (unsigned seed : {1u, 7u, 4357u}) {
        SCOPED_TRACE(seed);
        const std::vector<int> draws = Draws(seed, 400);
        Load(kDrawOrder, LevelEventQueue::MODE_GENERATED);
        size_t next = 0;
        float levelTime = 0.0f;
        for (int n = 0; n < 30; ++n) {
            SCOPED_TRACE(n);
            // template r, delay, seat a, stand b, stand choice, then sit c and sit choice.
            const bool firstKind = Low(draws[next++]);
            const int delay = draws[next++];
            const bool seated = 2.0 * draws[next++] / 32767 > 1.0;
            std::vector<std::string> orders;
            if (draws[next++] > 0) orders.push_back(Low(draws[next++]) ? "s1" : "s2");
            if (seated && draws[next++] > 0) orders.push_back(Low(draws[next++]) ? "t1" : "t2");

            ASSERT_FALSE(queue.IsFinished());
            const LevelEvent& event = *queue.Events()[0];
            EXPECT_EQ(event.event, firstKind ? "e1" : "e2");
            EXPECT_EQ(event.type, "client");
            EXPECT_NEAR(event.time, levelTime + float(delay), 0.01f + levelTime * 1e-6f);
            EXPECT_EQ(event.orderNames, orders);
            levelTime = event.time;
            queue.levelTime = levelTime;
            ASSERT_EQ(queue.PeekDueEvent(), &event);
            queue.TakeEvent();
        }
    }
}

TEST_F(LevelEventQueueTest, StageWeightsAndOrderListsDecideAsTheirProbsSay) {
    struct Case {
        const char* name;
        std::u16string stage;
        std::u16string orderTemplate;
        // Checked on each of 500 generated events.
        bool (*check)(const LevelEvent&);
    };
    const Case cases[] = {
            // Every weight 0: the total is 0, no template is chosen, the event is empty and due
            // at once.
            {"all weights 0",
             u"<time_point_template event=\"a\" prob=\"0\" time_min=\"1\" time_max=\"2\"/>"
             u"<time_point_template event=\"b\" time_min=\"1\" time_max=\"2\"/>",
             u"",
             [](const LevelEvent& e) {
                 return e.event.empty() && e.type.empty() && e.orderNames.empty() && e.time == 0;
             }},
            // Stand prob 0: the client always sits, and its stand order still comes first.
            {"always seated", u"<time_point_template event=\"a\" prob=\"1\" order_template=\"o\"/>",
             u"<order_template name=\"o\"><stand prob=\"0\"><order_list prob=\"1\">"
             u"<order name=\"stand\" prob=\"1\"/></order_list></stand>"
             u"<sit prob=\"3\"><order_list prob=\"1\"><order name=\"sit\" prob=\"1\"/>"
             u"</order_list></sit></order_template>",
             [](const LevelEvent& e) {
                 return e.orderNames == std::vector<std::string>{"stand", "sit"};
             }},
            // Without a "sit" element nobody sits.
            {"never seated", u"<time_point_template event=\"a\" prob=\"1\" order_template=\"o\"/>",
             u"<order_template name=\"o\"><stand prob=\"1\"><order_list prob=\"1\">"
             u"<order name=\"x\" prob=\"1\"/></order_list></stand></order_template>",
             [](const LevelEvent& e) { return e.orderNames == std::vector<std::string>{"x"}; }},
            // A template naming no order template gives events without orders; the delay stays
            // in its range.
            {"unknown order template",
             u"<time_point_template event=\"a\" prob=\"2\" time_min=\"1\" time_max=\"2\" "
             u"order_template=\"none\"/>",
             u"",
             [](const LevelEvent& e) {
                 return e.event == "a" && e.orderNames.empty() && e.time >= 1 && e.time <= 2;
             }},
            // The first of two templates of one name counts; a choice of prob 0 is never taken.
            {"first template of a name",
             u"<time_point_template event=\"a\" prob=\"1\" order_template=\"o\"/>",
             u"<order_template name=\"o\"><stand prob=\"1\"><order_list prob=\"1\">"
             u"<order name=\"never\" prob=\"0\"/><order name=\"first\" prob=\"1\"/>"
             u"</order_list></stand></order_template>"
             u"<order_template name=\"o\"><stand prob=\"1\"><order_list prob=\"1\">"
             u"<order name=\"second\" prob=\"1\"/></order_list></stand></order_template>",
             [](const LevelEvent& e) { return e.orderNames == std::vector<std::string>{"first"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(u"<level><events_queue><templates>" + c.orderTemplate +
                     u"</templates><stages><stage>" + c.stage +
                     u"</stage></stages></events_queue></level>",
             LevelEventQueue::MODE_GENERATED);
        for (int n = 0; n < 500; ++n) {
            ASSERT_FALSE(queue.IsFinished());
            const LevelEvent& event = *queue.Events()[0];
            ASSERT_TRUE(c.check(event))
                    << "event " << n << ": " << event.event << " at " << event.time << ", "
                    << event.orderNames.size() << " orders";
            queue.TakeEvent();
        }
    }
}

TEST_F(LevelEventQueueTest, AListsProbIsTheChanceToGoOnToTheNextList) {
    Load(u"<level><events_queue><templates><order_template name=\"o\"><stand prob=\"1\">"
         u"<order_list prob=\"60\"><order name=\"first\" prob=\"1\"/></order_list>"
         u"<order_list prob=\"40\"><order name=\"second\" prob=\"1\"/></order_list>"
         u"</stand></order_template></templates><stages><stage>"
         u"<time_point_template prob=\"1\" order_template=\"o\"/>"
         u"</stage></stages></events_queue></level>",
         LevelEventQueue::MODE_GENERATED);
    const int count = 4000;
    int firsts = 0;
    int seconds = 0;
    for (int n = 0; n < count; ++n) {
        for (const std::string& name : queue.Events()[0]->orderNames) {
            firsts += name == "first";
            seconds += name == "second";
        }
        queue.TakeEvent();
    }
    // The first list adds an order unless b is exactly 0 (one value in 32768).
    EXPECT_GE(firsts, count - 3);
    EXPECT_GT(seconds, count * 35 / 100);
    EXPECT_LT(seconds, count * 45 / 100);
}

TEST_F(LevelEventQueueTest, GoalsGoOnLinearlyAfterTheLastStage) {
    struct Case {
        std::u16string stages;
        std::vector<int> goals; // at load, then after each NextStage
    };
    const Case cases[] = {
            {u"<stage points=\"100\"/><stage points=\"250\"/>", {100, 250, 400, 550}},
            {u"<stage points=\"100\"/>", {100, 200, 300}},
            {u"<stage/><stage points=\"30\"/>", {0, 30, 60}},
            {u"<stage points=\"50\"/><stage points=\"20\"/>", {50, 20, -10}},
            {u"", {0, 0, 0}},
            // Goals stay inside the 32-bit range whatever the document says.
            {u"<stage points=\"-2147483648\"/><stage points=\"2147483647\"/>",
             {-2147483647 - 1, 2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        Load(u"<level><events_queue><stages>" + c.stages + u"</stages></events_queue></level>",
             LevelEventQueue::MODE_GENERATED);
        std::vector<int> goals{queue.GetStageGoal()};
        while (goals.size() < c.goals.size()) {
            queue.NextStage();
            goals.push_back(queue.GetStageGoal());
        }
        EXPECT_EQ(goals, c.goals);
    }
}

TEST_F(LevelEventQueueTest, TheLastStageKeepsGeneratingAfterTheGoalsMoveOn) {
    Load(u"<level><events_queue><stages>"
         u"<stage points=\"10\"><time_point_template event=\"one\" prob=\"1\"/></stage>"
         u"<stage points=\"20\"><time_point_template event=\"two\" prob=\"1\"/></stage>"
         u"</stages></events_queue></level>",
         LevelEventQueue::MODE_GENERATED);
    EXPECT_EQ(TakeNow()->event, "one");
    for (int i = 0; i < 4; ++i) queue.NextStage();
    EXPECT_EQ(queue.StageIndex(), 1u);
    EXPECT_EQ(queue.PeekDueEvent()->event, "one"); // drawn before the stage changed
    queue.TakeEvent();
    EXPECT_EQ(TakeNow()->event, "two");
    EXPECT_EQ(TakeNow()->event, "two");
}

TEST_F(LevelEventQueueTest, ReleasedRecordsAreReusedAndEveryReloadFreesThem) {
    Load(kDrawOrder, LevelEventQueue::MODE_GENERATED);
    // A game that keeps every event it uses, as clients do.
    std::vector<LevelEvent*> kept;
    for (int n = 0; n < 5; ++n) kept.push_back(TakeNow(true));
    EXPECT_EQ(LevelEvent::LiveCount(), liveBefore + 6);
    // A client leaves: its record goes to the pool and the next event takes it from there.
    kept[2]->Release();
    EXPECT_TRUE(LevelEventPool::Contains(kept[2]));
    EXPECT_TRUE(kept[2]->event.empty());
    // An unbalanced release cannot enter it twice.
    kept[2]->Release();
    EXPECT_EQ(LevelEventPool::Size(), 1u);
    LevelEvent* pending = queue.Events()[0];
    queue.TakeEvent();
    EXPECT_EQ(queue.Events()[0], kept[2]);
    EXPECT_EQ(LevelEventPool::Size(), 1u); // the record nobody kept went back
    EXPECT_TRUE(LevelEventPool::Contains(pending));
    EXPECT_EQ(LevelEvent::LiveCount(), liveBefore + 6);

    // The clients go with the level's items before the queue is cleared.
    for (LevelEvent* event : kept) event->Release();
    for (int reload = 0; reload < 50; ++reload) {
        Load(kDrawOrder, LevelEventQueue::MODE_GENERATED);
        queue.Reset();
        kept.clear();
        for (int n = 0; n < 4; ++n) kept.push_back(TakeNow(true));
        kept[1]->Release();
        TakeNow();
        // The rest leave with the level's items, before the next load clears the queue.
        for (LevelEvent* event : kept) event->Release();
        EXPECT_LE(LevelEvent::LiveCount(), liveBefore + 6);
    }
    queue.Clear();
    EXPECT_EQ(LevelEventPool::Size(), 0u);
    EXPECT_EQ(LevelEvent::LiveCount(), liveBefore);
}

TEST_F(LevelEventQueueTest, AFixedRecordReleasedByTheGameIsFreedOnce) {
    Load(kFixed, LevelEventQueue::MODE_FIXED);
    queue.levelTime = 20.0f;
    LevelEvent* first = queue.PeekDueEvent();
    first->AddRef();
    queue.TakeEvent();
    first->Release();
    // In the list and in the pool at once; a level start keeps it in the list.
    EXPECT_TRUE(LevelEventPool::Contains(first));
    queue.Reset();
    EXPECT_EQ(queue.Events().size(), 3u);
    EXPECT_EQ(queue.Events()[0], first);
    first->AddRef();
    first->Release();
    queue.Clear();
    EXPECT_EQ(LevelEventPool::Size(), 0u);
    EXPECT_EQ(LevelEvent::LiveCount(), liveBefore);
}

} // namespace
