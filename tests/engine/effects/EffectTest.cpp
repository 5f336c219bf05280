// Effects built from "cfg\effect.xml": timers by document position, messages by event name in
// document order, the zero step after every event, "call" messages, and damaged definitions.
#include <gtest/gtest.h>

#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/QCEffect.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tests/engine/effects/EffectRecorder.h"

namespace {

using enginetest::EffectRecorder;
using Trace = std::vector<std::pair<std::string, float>>;

// The two timers of "two" run in opposite directions, so their values tell them apart: on
// starting, a stands at 0 and b at 1, where each has its point control. The last four messages of
// "two" are each broken in one way: an unknown command, a timer that doesn't exist, a function
// that isn't registered and a function of the wrong kind.
const char16_t* const kEffects =
        u"<effects>"
        // Two "onshow" messages start two timers in document order.
        u"<effect name=\"two\">"
        u" <timers>"
        u"  <timer name=\"a\" type=\"usual\" ftime=\"1\" direction=\"forward\">"
        u"   <control id=\"1\" type=\"point\" starttime=\"0\" function=\"FrameA\" active=\"true\"/>"
        u"  </timer>"
        u"  <timer name=\"b\" type=\"usual\" ftime=\"1\" direction=\"backward\">"
        u"   <control id=\"2\" type=\"point\" starttime=\"1\" function=\"FrameB\" active=\"true\"/>"
        u"  </timer>"
        u" </timers>"
        u" <messages>"
        u"  <message name=\"onshow\" command=\"start\" timer_id=\"a\"/>"
        u"  <message name=\"onshow\" command=\"start\" timer_id=\"b\"/>"
        u"  <message name=\"onhide\" command=\"stop\" timer_id=\"a\"/>"
        u"  <message name=\"onhide\" command=\"stop\" timer_id=\"b\"/>"
        u"  <message name=\"hold\" command=\"pause\" timer_id=\"a\"/>"
        u"  <message name=\"go\" command=\"resume\" timer_id=\"a\"/>"
        u"  <message name=\"render_ps\" command=\"call\" timer_id=\"RenderPSFunc\"/>"
        u"  <message name=\"odd\" command=\"jump\" timer_id=\"a\"/>"
        u"  <message name=\"lost\" command=\"start\" timer_id=\"nosuch\"/>"
        u"  <message name=\"nocall\" command=\"call\" timer_id=\"NotExported\"/>"
        u"  <message name=\"wrongkind\" command=\"call\" timer_id=\"FrameA\"/>"
        u" </messages>"
        u"</effect>"
        // Two timers of one name: messages reach the later one.
        u"<effect name=\"dup\">"
        u" <timers>"
        u"  <timer name=\"t\" type=\"cycle\" ftime=\"1\" direction=\"forward\">"
        u"   <control id=\"1\" type=\"point\" starttime=\"0\" function=\"FrameA\" active=\"true\"/>"
        u"  </timer>"
        u"  <timer name=\"t\" type=\"cycle\" ftime=\"1\" direction=\"forward\">"
        u"   <control id=\"1\" type=\"point\" starttime=\"0\" function=\"FrameB\" active=\"true\"/>"
        u"  </timer>"
        u" </timers>"
        u" <messages><message name=\"onshow\" command=\"start\" timer_id=\"t\"/></messages>"
        u"</effect>"
        // Controls with unknown functions, odd types, no "active" and absurd values.
        u"<effect name=\"odd\">"
        u" <timers>"
        u"  <timer name=\"t\" type=\"USUAL\" ftime=\"abc\" direction=\"sideways\">"
        u"   <control id=\"1\" type=\"point\" starttime=\"0\" function=\"Unknown\" "
        u"active=\"true\"/>"
        u"   <control id=\"2\" type=\"line\" starttime=\"0\" function=\"FrameA\" active=\"true\"/>"
        u"   <control id=\"3\" type=\"point\" starttime=\"0\" function=\"FrameA\"/>"
        u"   <control id=\"4\" type=\"range\" starttime=\"1e30\" endtime=\"-1e30\" "
        u"function=\"FrameB\" active=\"1\"/>"
        u"  </timer>"
        u" </timers>"
        u"</effect>"
        u"</effects>";

// The recorder is a member, so it fills the function table before SetUp loads the definitions and
// empties it after TearDown. Effects are locals of the test bodies and go before either.
class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        win32::CoInitialize(nullptr);
        std::string path = enginetest::WriteXml("effects/effect.xml", kEffects);
        // A fatal failure in SetUp keeps the test body from running, so the tests can take the
        // definitions as loaded.
        ASSERT_TRUE(LoadEffectDefinitions(path.c_str()));
    }
    void TearDown() override {
        // The definitions came from XML read through the component library, so they are freed
        // while it is still open.
        FreeEffectDefinitions();
        win32::CoUninitialize();
    }
    EffectRecorder recorder;
};

TEST_F(Effects, OneEventStartsEveryTimerOfItsMessagesInOrderThenStepsByZero) {
    std::unique_ptr<QCEffect> effect = CreateEffect("two");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->TimerCount(), 2u);
    EXPECT_TRUE(effect->SendEvent("onshow"));
    // Both timers started before the one zero step; the backward one starts at its end.
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 0.0f}, {"FrameB", 1.0f}}));
    EXPECT_TRUE(effect->GetTimer(0)->IsRunning());
    EXPECT_TRUE(effect->GetTimer(1)->IsRunning());
    // A frame function learns which effect it belongs to from the frame it is given.
    EXPECT_EQ(recorder.calls[0].effect, effect.get());
}

TEST_F(Effects, StopResetsPauseAndResumeContinue) {
    std::unique_ptr<QCEffect> effect = CreateEffect("two");
    effect->SendEvent("onshow");
    effect->Update(0.25f);
    effect->SendEvent("hold");
    effect->Update(0.25f);
    EXPECT_DOUBLE_EQ(effect->GetTimer(0)->Time(), 0.25);
    effect->SendEvent("go");
    effect->Update(0.25f);
    EXPECT_DOUBLE_EQ(effect->GetTimer(0)->Time(), 0.5);
    EXPECT_DOUBLE_EQ(effect->GetTimer(1)->Time(), 0.25);
    effect->SendEvent("onhide");
    EXPECT_FALSE(effect->GetTimer(0)->IsRunning());
    // Stopping takes a timer back to where its direction begins: 0 for the forward one, its full
    // length of 1 for the backward one.
    EXPECT_DOUBLE_EQ(effect->GetTimer(0)->Time(), 0.0);
    EXPECT_DOUBLE_EQ(effect->GetTimer(1)->Time(), 1.0);
}

TEST_F(Effects, DisabledMessagesDoNothingButTheEventStillCounts) {
    std::unique_ptr<QCEffect> effect = CreateEffect("two");
    effect->SetMessageEnabled("onshow", false);
    EXPECT_FALSE(effect->IsMessageEnabled("onshow"));
    // The result of SendEvent says whether the effect has a message of that name, not whether
    // anything was done. A disabled event is still a known event.
    EXPECT_TRUE(effect->SendEvent("onshow"));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(effect->GetTimer(0)->IsRunning());
    effect->SetMessageEnabled("onshow", true);
    EXPECT_TRUE(effect->IsMessageEnabled("onshow"));
    // An event the effect doesn't have counts as not enabled, so this answer alone doesn't tell a
    // disabled event from a missing one; HasMessage does.
    EXPECT_FALSE(effect->IsMessageEnabled("no such event"));
    EXPECT_FALSE(effect->SendEvent("no such event"));
    EXPECT_TRUE(effect->HasMessage("render_ps"));
    EXPECT_FALSE(effect->HasMessage("oncreate"));
}

TEST_F(Effects, CallMessagesHandTheEffectItselfAndUnknownNamesCallNothing) {
    std::unique_ptr<QCEffect> effect = CreateEffect("two");
    EXPECT_TRUE(effect->SendEvent("render_ps"));
    EXPECT_TRUE(effect->SendEvent("render_ps"));
    // Exactly two calls also show that the zero step after each event called no control, since
    // neither timer is running.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].name, "RenderPSFunc");
    EXPECT_EQ(recorder.calls[0].effect, effect.get());
    recorder.Clear();
    // A function not in the table, a frame function named by a "call", an unknown command and a
    // timer the effect lacks: each event is handled and nothing is called.
    for (const char* event : {"nocall", "wrongkind", "odd", "lost"}) {
        EXPECT_TRUE(effect->SendEvent(event)) << event;
    }
    EXPECT_TRUE(recorder.calls.empty());
}

// Both timers exist and can be reached by index, but a message finds its timer by name and gets
// the later one. A trace with FrameB alone proves that the first timer was not started along with
// it.
TEST_F(Effects, MessagesReachTheLaterOfTwoTimersWithOneName) {
    std::unique_ptr<QCEffect> effect = CreateEffect("dup");
    effect->SendEvent("onshow");
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameB", 0.0f}}));
    EXPECT_FALSE(effect->GetTimer(0)->IsRunning());
    EXPECT_TRUE(effect->GetTimer(1)->IsRunning());
}

TEST_F(Effects, EachCreationIsAnIndependentInstance) {
    std::unique_ptr<QCEffect> one = CreateEffect("two");
    std::unique_ptr<QCEffect> other = CreateEffect("two");
    one->SendEvent("onshow");
    one->Update(0.5f);
    EXPECT_FALSE(other->GetTimer(0)->IsRunning());
    // The effect hands back the very pointer it was given and makes no copy of the array, so the
    // array has to stay alive while the parameter is used. A parameter that was never set, or was
    // removed, reads as null.
    int offset[2] = {3, 4};
    one->SetParam(EffectParamId::Offset, offset);
    one->SetParamInt(EffectParamId::EmitterX, -12);
    EXPECT_EQ(one->GetParam(EffectParamId::Offset), offset);
    EXPECT_EQ(one->GetParamInt(EffectParamId::EmitterX), -12);
    EXPECT_EQ(other->GetParam(EffectParamId::Offset), nullptr);
    one->RemoveParam(EffectParamId::Offset);
    EXPECT_EQ(one->GetParam(EffectParamId::Offset), nullptr);
}

TEST_F(Effects, AddTimerKeepsAnExistingIndex) {
    std::unique_ptr<QCEffect> effect = CreateEffect("two");
    QCTimer* first = effect->GetTimer(1);
    // Adding a timer at a used index returns false and leaves the old timer in place, so pointers
    // to it stay good.
    EXPECT_FALSE(effect->AddTimer(1));
    EXPECT_EQ(effect->GetTimer(1), first);
    // Indices need not follow on from each other: after 0 and 1 comes 9, and asking for the unused
    // 5 gives null.
    EXPECT_TRUE(effect->AddTimer(9));
    EXPECT_FALSE(effect->GetTimer(9)->IsRunning());
    EXPECT_EQ(effect->GetTimer(9)->Effect(), effect.get());
    EXPECT_EQ(effect->GetTimer(5), nullptr);
}

TEST_F(Effects, OddTextsKeepDefaultsAndOddControlsNeverCall) {
    std::unique_ptr<QCEffect> effect = CreateEffect("odd");
    ASSERT_NE(effect, nullptr);
    QCTimer* timer = effect->GetTimer(0);
    // Texts are compared with their case, so "USUAL" is not "usual" and the type stays None. The
    // length "abc" reads as 0.
    EXPECT_EQ(timer->Type(), TimerType::None);
    EXPECT_EQ(timer->Direction(), TimerDirection::None);
    EXPECT_EQ(timer->Length(), 0.0f);
    ASSERT_EQ(timer->Controls().size(), 4u);
    // The damaged controls are kept in the list, not skipped, so the indices still match the
    // document: an unknown function gives a null pointer, an unknown type no flags, a missing
    // "active" false, and "1" counts as true.
    EXPECT_EQ(timer->Controls()[0].function, nullptr);
    EXPECT_EQ(timer->Controls()[1].kindFlags, 0);
    EXPECT_FALSE(timer->Controls()[2].active);
    EXPECT_TRUE(timer->Controls()[3].active);
    EXPECT_EQ(timer->Controls()[0].effect, effect.get());
    // Driven hard, none of it calls anything (the timer has no direction).
    TimerSettings s;
    // The flags name the fields that are being given, here direction, length and type, which
    // replace the defaults left by the odd texts.
    s.flags = TimerFlag::Direction | TimerFlag::Length | TimerFlag::Type;
    s.direction = TimerDirection::Forward;
    s.ftime = 1.0f;
    s.type = TimerType::Cycle;
    s.run = true;
    timer->SetSettings(s);
    // With a length of 1 the cycle goes round ten times in this single update, so each control
    // gets many chances to react. FrameA would show that the control without a kind or the
    // inactive one had been called.
    effect->Update(10.5f);
    for (const auto& call : recorder.calls) {
        EXPECT_EQ(call.name, "FrameB"); // only the inverted range reacts
    }
}

TEST_F(Effects, MissingDefinitionsOrNamesGiveNoEffect) {
    EXPECT_EQ(CreateEffect("no such effect"), nullptr);
    // Put unchanged into a query, this name would close the quotes and select two effects. It has
    // to be treated as a plain name that matches nothing.
    EXPECT_EQ(CreateEffect("two\"] | //effect[@name=\"dup"), nullptr);
    FreeEffectDefinitions();
    EXPECT_EQ(CreateEffect("two"), nullptr);
    EXPECT_FALSE(LoadEffectDefinitions(enginetest::ScratchFile("effects/none.xml").c_str()));
    EXPECT_EQ(CreateEffect("two"), nullptr);
    std::string wrongTop =
            enginetest::WriteXml("effects/wrong.xml", u"<root><effect name=\"two\"/></root>");
    // Loading succeeds for a readable document whatever its top element is; the wrong top shows
    // only when an effect is looked up and not found.
    EXPECT_TRUE(LoadEffectDefinitions(wrongTop.c_str()));
    EXPECT_EQ(CreateEffect("two"), nullptr);
}

} // namespace
