// The game's effect functions found by name: every name resolves for the argument it is called
// with, the formulas at t = 0, 0.25, 0.5, 5/7 and 1 for each family, the edge cases of the
// piecewise ones, the random draws through replaceable sources, and nothing done (nor any crash)
// when a function's parameter is absent.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/QCEngine.h"
#include "engine/effects/QCEffect.h"
#include "engine/effects/QCTimer.h"
#include "engine/scene/QCItemPart.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/QCText.h"
#include "game/effects/EffectFuncs.h"
#include "game/effects/ParticleEffectFuncs.h"
#include "tests/game/screens/ScreenTestGame.h"

namespace gametest {
namespace {

// The fifth sample time. Being neither a quarter nor a half, it leaves fractions that show how a
// curve rounds, such as 40 × 5/7 = 28.57, expected as 28. It is also where the stamp comes to
// rest, its scale falling as 4 − 4.2t, and 4 − 4.2 × 5/7 = 1.
const float kFiveSevenths = 5.0f / 7.0f;
// The tables below with five values per row are indexed in step with this array, so adding,
// removing or reordering a time means changing each such row and the loops that run to 5.
const float kTimes[] = {0.0f, 0.25f, 0.5f, kFiveSevenths, 1.0f};

// Gives each test a freshly filled name table and puts the random sources back afterwards. The
// table and the sources live outside the fixture, so whatever a test changes in them would
// otherwise reach the next one.
class EffectFuncs : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before registering, so a name left by earlier code cannot make a lookup succeed
        // that the registration itself does not support.
        ClearEffectFunctions();
        RegisterCafeEffectFunctions();
    }
    void TearDown() override {
        // Needed even when a test fails half-way: the replacement sources are lambdas that capture
        // locals of the test by reference, and a later draw through them would use variables that
        // are gone.
        ResetCafeEffectRandom();
        ClearEffectFunctions();
    }

    // Calls the function of that name as a range control of `effect` would, at value t.
    static int Call(const std::string& name, float t, QCEffect* effect) {
        // Looked up on each call, so the curve tests below also exercise the registration and not
        // just the function behind it.
        EffectFunction function = FindEffectFunction(name, EffectArg::Frame);
        EXPECT_NE(function, nullptr) << name;
        // EXPECT_NE records the failure but does not leave the function, so this return keeps the
        // null pointer from being called. The −1 also differs from the 1 that the callers expect.
        if (function == nullptr) {
            return -1;
        }
        // The frame lives only for this call. The functions reach their owner and parameters
        // through its effect, and take their progress from its value.
        EffectFrame frame;
        frame.kind = 2;
        frame.effect = effect;
        frame.value = t;
        return function(&frame);
    }
};

// ---- The name table ----

TEST_F(EffectFuncs, EveryNameResolvesForTheArgumentItIsCalledWith) {
    // The 61 names that resolve for a frame alone. With the 3 effect names and the 2 names that
    // resolve for both they make the 66 counted at the end, so a newly registered function needs
    // its name in one of these lists and both totals raised.
    const std::vector<std::string> frameNames = {"DlgFadeIn",
                                                 "DlgFadeOut",
                                                 "DlgShow",
                                                 "EffectItemShow",
                                                 "DlgHide",
                                                 "EffectItemHide",
                                                 "DlgReset",
                                                 "DlgScaleUpRecoil",
                                                 "DlgScaleUpEaseOut",
                                                 "DlgSmallScaleUpAccel",
                                                 "DlgSmallScaleDownAccel",
                                                 "DlgBigScaleDownAccel",
                                                 "DlgStampSplash",
                                                 "DlgTypeIn",
                                                 "DlgUpgradeBtnBlink",
                                                 "DlgSetCenterScalePoint",
                                                 "DlgShiftDown",
                                                 "DlgShiftDownAccel",
                                                 "DlgShiftToRight",
                                                 "DlgSlideDownAccel",
                                                 "DlgSlideRightAccel",
                                                 "DlgSlideLeftAccel",
                                                 "DlgSlideUp20",
                                                 "DlgSlideDown20",
                                                 "DlgSlideLeftAccel400",
                                                 "DlgSlideLeftAccel400M",
                                                 "DlgSlideFromRightAccel",
                                                 "DlgSlideFromBottomAccel",
                                                 "DlgSlideFromLeftAccel",
                                                 "DlgSlideFromLeftAccel400",
                                                 "DlgSlideFromLeftAccel400M",
                                                 "DlgSlideDownAccel485",
                                                 "DlgSlideFromBottomAccel485",
                                                 "DlgSlideRightAccelGirl",
                                                 "DlgSlideFromRightAccelGirl",
                                                 "Rotate360",
                                                 "SparklingStar",
                                                 "EffectScaleZero",
                                                 "EffectScaleUpRecoil",
                                                 "EffectScaleDownToOne",
                                                 "EffectScaleDown",
                                                 "EffectScalePulse",
                                                 "EffectFadeIn",
                                                 "EffectFadeOut",
                                                 "EffectFadeOne",
                                                 "EffectBlinkHPOff",
                                                 "EffectFadeZero",
                                                 "UpgradeEffectBlink",
                                                 "EffectBlinkHP",
                                                 "EffectSlideUpAccel",
                                                 "EffectSlideFromBottomDecel",
                                                 "EffectJumpUp",
                                                 "EffectShake",
                                                 "EffectSetCashPenaltyOffset",
                                                 "EffectSetCheckmarkScalepoint",
                                                 "EffectSetCashBonusColor",
                                                 "EffectSetCashPenaltyColor",
                                                 "EffectSetChainColor",
                                                 "WindowFadeOut",
                                                 "WindowReset",
                                                 "FuncOnGoalExpertPSEffect"};
    const std::vector<std::string> effectNames = {"FuncOnWorkerWorkingPSEffect", "RenderPSFunc",
                                                  "StopPSFunc"};
    const std::vector<std::string> eitherNames = {"WidgetsLock", "WidgetsUnlock"};
    std::set<std::string> all;
    // Each list is paired with the argument it must resolve for and the one it must be refused
    // for. The tuples hold pointers to the vectors, which avoids copying them.
    for (const auto& [names, argument, other] :
         {std::tuple{&frameNames, EffectArg::Frame, EffectArg::Effect},
          std::tuple{&effectNames, EffectArg::Effect, EffectArg::Frame}}) {
        for (const std::string& name : *names) {
            EXPECT_NE(FindEffectFunction(name, argument), nullptr) << name;
            // Asked for with the other kind of argument, it is not handed out.
            EXPECT_EQ(FindEffectFunction(name, other), nullptr) << name;
            all.insert(name);
        }
    }
    for (const std::string& name : eitherNames) {
        // The two lock names must resolve under both kinds, unlike the lists above, where the
        // second lookup has to give null.
        EXPECT_NE(FindEffectFunction(name, EffectArg::Frame), nullptr) << name;
        EXPECT_NE(FindEffectFunction(name, EffectArg::Effect), nullptr) << name;
        all.insert(name);
    }
    // The set collapses duplicates, so 61 + 3 + 2 = 66 holds only if no name is listed twice or in
    // two lists.
    EXPECT_EQ(all.size(), 66u);
    // Counts from the other side: the lists prove that their names are registered, while this
    // total fails when the tables gain an entry that the lists do not have.
    EXPECT_EQ(CafeEffectFunctions().size() + ParticleEffectFunctions().size(), 66u);

    // Three functions carry two names each.
    for (const auto& [a, b] :
         {std::pair{"DlgShow", "EffectItemShow"}, std::pair{"DlgHide", "EffectItemHide"},
          std::pair{"EffectFadeOne", "EffectBlinkHPOff"}}) {
        // Equal pointers mean one function behind both names. Two separate functions with the same
        // effect would fail here.
        EXPECT_EQ(FindEffectFunction(a, EffectArg::Frame), FindEffectFunction(b, EffectArg::Frame))
                << a;
    }
}

// ---- Owner functions ----

// Records the setter calls of an effect's owner in order.
class RecordingOwner : public QCIEffect {
public:
    void SetAlpha(float v) override { calls.emplace_back("alpha", v); }
    void SetScale(float v) override { calls.emplace_back("scale", v); }
    // Flags and integers are stored as floats, so that calls of different setters share one list
    // and their relative order can be compared.
    void SetVisible(bool v) override { calls.emplace_back("visible", v ? 1.0f : 0.0f); }
    void SetScalePointX(int v) override { calls.emplace_back("spx", float(v)); }
    void SetScalePointY(int v) override { calls.emplace_back("spy", float(v)); }
    void SetOffsetX(int v) override { calls.emplace_back("ox", float(v)); }
    void SetOffsetY(int v) override { calls.emplace_back("oy", float(v)); }
    // Grows with each setter call and is not emptied by the owner itself. A test that reuses an
    // owner either clears it or expects the calls of all its steps together.
    std::vector<std::pair<std::string, float>> calls;
};

using Calls = std::vector<std::pair<std::string, float>>;

// Compares setter names exactly and values within 1e-5, since the expected curve values are
// written with about seven digits.
void ExpectCalls(const Calls& got, const Calls& expected) {
    // A missing or extra call ends the comparison here, before the loop could index past the
    // shorter list. The ASSERT leaves only this helper; the calling test goes on with its next
    // case.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "call " << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-5) << "call " << i;
    }
}

TEST_F(EffectFuncs, OwnerCurvesAtTheSamplePoints) {
    struct Case {
        const char* name;
        const char* setter;
        float values[5]; // at kTimes
    };
    // The rows fit simple curves: DlgScaleUpEaseOut is 1 + 2.2t − 1.2t², which at 0.25 gives 1 +
    // 0.55 − 0.075 = 1.475, and DlgBigScaleDownAccel is 4 − 3t², so 3.25 at 0.5. DlgScaleUpRecoil
    // overshoots, with 1.034 at 5/7 before it settles at 1. DlgSmallScaleUpAccel falls from 1.1 to
    // 1 despite its name.
    const Case cases[] = {
            {"DlgFadeIn", "alpha", {0.0f, 0.25f, 0.5f, 0.7142857f, 1.0f}},
            {"DlgFadeOut", "alpha", {1.0f, 0.75f, 0.5f, 0.2857143f, 0.0f}},
            {"DlgScaleUpRecoil", "scale", {0.0f, 0.5441176f, 0.8921568f, 1.0344137f, 1.0f}},
            {"DlgScaleUpEaseOut", "scale", {1.0f, 1.475f, 1.8f, 1.9591837f, 2.0f}},
            {"DlgSmallScaleUpAccel", "scale", {1.1f, 1.09375f, 1.075f, 1.0489796f, 1.0f}},
            {"DlgSmallScaleDownAccel", "scale", {1.0f, 0.99375f, 0.975f, 0.9489796f, 0.9f}},
            {"DlgBigScaleDownAccel", "scale", {4.0f, 3.8125f, 3.25f, 2.4693878f, 1.0f}},
            {"DlgUpgradeBtnBlink", "alpha", {1.0f, 1.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(kTimes[i]));
            // A new owner and effect for each sample, so the list must hold exactly one call: a
            // curve that also touched a second setter would fail on the count. The owner is
            // declared first and therefore outlives the effect that points to it.
            RecordingOwner owner;
            QCEffect effect;
            effect.SetOwner(&owner);
            EXPECT_EQ(Call(c.name, kTimes[i], &effect), 1);
            ExpectCalls(owner.calls, {{c.setter, c.values[i]}});
        }
    }
}

TEST_F(EffectFuncs, OwnerStepsAndPiecewiseCurvesCallTheirSettersInOrder) {
    struct Case {
        const char* name;
        float t;
        Calls expected;
    };
    // Each row lists the complete sequence of setter calls, so swapping two calls inside a
    // function fails even if the values are right. DlgReset, for example, must set alpha, scale, x
    // offset and y offset in that order.
    const std::vector<Case> cases = {
            {"DlgShow", 0.5f, {{"visible", 1}}},
            {"EffectItemShow", 0.0f, {{"visible", 1}}},
            {"DlgHide", 1.0f, {{"visible", 0}}},
            {"EffectItemHide", 0.25f, {{"visible", 0}}},
            {"DlgReset", 0.5f, {{"alpha", 1}, {"scale", 1}, {"ox", 0}, {"oy", 0}}},
            // The stamp: alpha before scale; fading in while shrinking, then resting.
            {"DlgStampSplash", 0.0f, {{"alpha", 0}, {"scale", 4}}},
            {"DlgStampSplash", 0.25f, {{"alpha", 0.175f}, {"scale", 2.95f}}},
            {"DlgStampSplash", 0.5f, {{"alpha", 0.35f}, {"scale", 1.9f}}},
            {"DlgStampSplash", 0.6f, {{"alpha", 0.412f}, {"scale", 1.48f}}},
            {"DlgStampSplash", kFiveSevenths, {{"alpha", 1}, {"scale", 1}}},
            {"DlgStampSplash", 1.0f, {{"alpha", 1}, {"scale", 1}}},
            // The blink: two dips, full alpha between and after them.
            {"DlgUpgradeBtnBlink", 0.1f, {{"alpha", 0.5f}}},
            {"DlgUpgradeBtnBlink", 0.2f, {{"alpha", 0.0f}}},
            {"DlgUpgradeBtnBlink", 0.3f, {{"alpha", 1.0f}}},
            {"DlgUpgradeBtnBlink", 0.4f, {{"alpha", 0.5f}}},
            {"DlgUpgradeBtnBlink", 0.6f, {{"alpha", 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        // Nothing but the owner is set on the effect. The blink rows therefore also show that the
        // blink runs without a widget parameter.
        RecordingOwner owner;
        QCEffect effect;
        effect.SetOwner(&owner);
        EXPECT_EQ(Call(c.name, c.t, &effect), 1);
        ExpectCalls(owner.calls, c.expected);
    }
}

TEST_F(EffectFuncs, TheUpgradeButtonDoesNotBlinkWhileTheMouseIsOverIt) {
    // The button is a separate object from the recording owner: the blink reads the mouse state
    // from the widget parameter but sends its alpha to the owner.
    QCCandyWidget button(nullptr);
    RecordingOwner owner;
    QCEffect effect;
    effect.SetOwner(&owner);
    effect.SetParam(EffectParamId::Widget, &button);
    // The time 0.1 lies half-way down the first dip, where the plain blink gives 0.5, so a full
    // alpha of 1 can only come from the mouse state.
    button.isOver = true;
    Call("DlgUpgradeBtnBlink", 0.1f, &effect);
    button.isOver = false;
    Call("DlgUpgradeBtnBlink", 0.1f, &effect);
    // Both calls went to the same owner: 1 with the mouse over the button, then 0.5 at the same t
    // without it. The state is thus read on each call, not kept from the first.
    ExpectCalls(owner.calls, {{"alpha", 1.0f}, {"alpha", 0.5f}});
}

TEST_F(EffectFuncs, TypingShowsTheCharactersUpToTheCeiling) {
    QCText text(nullptr, nullptr);
    text.SetText(u"0123456789");
    text.SetVisible(true);
    text.Update();
    // The counts below assume ten characters. If the text had not been resolved by the update,
    // each expectation would fail for a reason that has nothing to do with typing, so the test
    // stops here.
    ASSERT_EQ(text.ResolvedText().size(), 10u);
    RecordingOwner owner;
    QCEffect effect;
    effect.SetOwner(&owner);
    // Parameters take pointers to unrelated types, so the type is lost on the way in. Casting to
    // the base first stores the address of the QCCandyWidget part, which is how the button's
    // widget is passed too.
    effect.SetParam(EffectParamId::Widget, static_cast<QCCandyWidget*>(&text));
    // The count is 10t rounded up: 0.01 gives 0.1 and shows 1 character, 0.25 gives 2.5 and shows
    // 3, 5/7 gives 7.14 and shows 8. The first character thus appears as soon as t leaves 0, and
    // the whole text only as t nears 1.
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.01f, 1},         {0.25f, 3},
                                           {0.5f, 5}, {kFiveSevenths, 8}, {1.0f, 10}};
    for (const auto& [t, shown] : cases) {
        SCOPED_TRACE(t);
        // The owner is shared by all the times, so its list is emptied to leave just the call of
        // this one. The alpha must be 1 at each step, even when no character shows yet.
        owner.calls.clear();
        Call("DlgTypeIn", t, &effect);
        EXPECT_EQ(text.VisibleLength(), shown);
        ExpectCalls(owner.calls, {{"alpha", 1.0f}});
    }
}

// ---- Widget functions ----

// A widget of 300 × 200 at (10, 20) whose effect reaches it through parameters 3, 5 and 6.
struct WidgetFixture {
    // Connects the effect to the widget's own fields by address, so what a function writes through
    // a parameter can be read straight from the widget. A copy of this struct would still point
    // into the original, so each test makes its own.
    WidgetFixture() {
        widget.SetBounds(10, 20, 300, 200);
        effect.SetParam(EffectParamId::Offset, &widget.effectOffset);
        effect.SetParam(EffectParamId::ScalePoint, &widget.scalePoint);
        effect.SetParam(EffectParamId::Widget, &widget);
        // Starting values that no row expects for a moved axis. An axis left alone still reads 7
        // or 9, while one wrongly reset would read 0.
        widget.effectOffset = {7, 9};
    }
    QCCandyWidget widget{nullptr};
    QCEffect effect;
};

TEST_F(EffectFuncs, WidgetSlidesAtTheSamplePointsMoveOneAxisOnly) {
    struct Case {
        const char* name;
        bool horizontal;
        int values[5]; // at kTimes, for a widget of 300 × 200
    };
    // The fraction is cut from the moving part before the start is added: DlgSlideLeftAccel400 at
    // 5/7 is 400 − trunc(204.08) = 196, where cutting the final 195.92 would give 195. The slides
    // from right and bottom shrink with (1 − t)², so 300 × 0.5625 = 168.75 gives 168. The first
    // 485 row is not monotonic: it stands at 0 at t = 0.5, at 19 at 5/7 and at 0 again at the end.
    const Case cases[] = {
            {"DlgShiftDown", false, {0, 10, 20, 28, 40}},
            {"DlgShiftDownAccel", false, {0, 2, 10, 20, 40}},
            {"DlgShiftToRight", true, {-200, -100, 0, 85, 200}},
            {"DlgSlideDownAccel", false, {0, 12, 50, 102, 200}},
            {"DlgSlideRightAccel", true, {0, 18, 75, 153, 300}},
            {"DlgSlideLeftAccel", true, {0, -18, -75, -153, -300}},
            {"DlgSlideUp20", false, {0, -5, -10, -14, -20}},
            {"DlgSlideDown20", false, {-20, -15, -10, -5, 0}},
            {"DlgSlideLeftAccel400", true, {400, 375, 300, 196, 0}},
            {"DlgSlideLeftAccel400M", true, {0, -25, -100, -204, -400}},
            {"DlgSlideFromRightAccel", true, {300, 168, 75, 24, 0}},
            {"DlgSlideFromBottomAccel", false, {200, 112, 50, 16, 0}},
            {"DlgSlideFromLeftAccel", true, {-300, -282, -225, -147, 0}},
            {"DlgSlideFromLeftAccel400", true, {0, 25, 100, 204, 400}},
            {"DlgSlideFromLeftAccel400M", true, {-400, -375, -300, -196, 0}},
            {"DlgSlideDownAccel485", false, {-242, -125, 0, 19, 0}},
            {"DlgSlideFromBottomAccel485", false, {0, -157, -242, -220, -242}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(kTimes[i]));
            // A new fixture per sample, because the functions overwrite the offset and a value
            // left by the previous time could hide a call that did nothing.
            WidgetFixture f;
            EXPECT_EQ(Call(c.name, kTimes[i], &f.effect), 1);
            EXPECT_EQ(c.horizontal ? f.widget.effectOffset.x : f.widget.effectOffset.y,
                      c.values[i]);
            // The axis the slide does not use must keep its start from the fixture, 9 for y when
            // moving sideways and 7 for x when moving vertically.
            EXPECT_EQ(c.horizontal ? f.widget.effectOffset.y : f.widget.effectOffset.x,
                      c.horizontal ? 9 : 7);
            // A slide must leave scale point and rotation alone, since other functions, which may
            // run on the same widget, set those.
            EXPECT_EQ(f.widget.scalePoint.x, 0);
            EXPECT_EQ(f.widget.rotation, 0.0f);
        }
    }
}

TEST_F(EffectFuncs, SlideEdgeCasesTruncateTowardZero) {
    struct Case {
        const char* name;
        int width;
        float t;
        int x;
    };
    // The odd width separates the ways of rounding. With 301 at t = 0.5 the moving part is 75.25,
    // cut to 75, so the slide from the left gives −301 + 75 = −226; cutting the finished sum
    // −225.75 would give −225.
    const Case cases[] = {
            {"DlgSlideFromRightAccel", 300, 0.0f, 300},
            {"DlgSlideFromRightAccel", 300, 0.5f, 75},
            {"DlgSlideFromRightAccel", 300, 1.0f, 0},
            // -trunc(75.25), not trunc(-75.25) rounded down.
            {"DlgSlideLeftAccel", 301, 0.5f, -75},
            {"DlgSlideFromLeftAccel", 301, 0.5f, -226},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        WidgetFixture f;
        // Changing the bounds after the fixture has set up the effect is enough, because the
        // effect holds the widget's address and the function reads the width when called.
        f.widget.SetBounds(0, 0, c.width, 100);
        Call(c.name, c.t, &f.effect);
        EXPECT_EQ(f.widget.effectOffset.x, c.x);
    }
}

TEST_F(EffectFuncs, CentreScalePointAndRotation) {
    WidgetFixture f;
    f.widget.SetBounds(10, 20, 301, 201);
    Call("DlgSetCenterScalePoint", 0.5f, &f.effect);
    // The scale point includes the widget's position, and halves are cut to integers: 10 + 301 / 2
    // = 160 and 20 + 201 / 2 = 120. A function returning just the centre of the size would give
    // 150 and 100.
    EXPECT_EQ(f.widget.scalePoint.x, 160);
    EXPECT_EQ(f.widget.scalePoint.y, 120);
    for (int i = 0; i < 5; ++i) {
        Call("Rotate360", kTimes[i], &f.effect);
        // The rotation is in degrees and is set outright, not added up: after 90 at t = 0.25 the
        // next call gives 180, not 270.
        EXPECT_FLOAT_EQ(f.widget.rotation, 360.0f * kTimes[i]);
    }
    EXPECT_EQ(f.widget.effectOffset.x, 7);
}

TEST_F(EffectFuncs, TheGirlStaysInPlaceWhileHerWidgetSlides) {
    for (bool fromRight : {false, true}) {
        SCOPED_TRACE(fromRight ? "from right" : "right");
        WidgetFixture f;
        // The function finds this child by the name it is added under, so the string here must
        // match the one it looks for.
        auto* girl = new QCCandyWidget(&f.widget);
        f.widget.AddNamedChild("girl_front", girl);
        // Hidden on purpose, so that the alpha of 1 checked below must have been set by the slide
        // function.
        girl->alpha = 0.0f;
        Call(fromRight ? "DlgSlideFromRightAccelGirl" : "DlgSlideRightAccelGirl", 0.25f, &f.effect);
        // Both come from the width of 300 at t = 0.25: sliding in leaves 300 × 0.75² = 168.75,
        // sliding out has covered 300 × 0.25² = 18.75, each cut to an integer.
        const int x = fromRight ? 168 : 18;
        EXPECT_EQ(f.widget.effectOffset.x, x);
        // The opposite of the widget's offset, so the two cancel and the child keeps its place
        // while its parent moves.
        EXPECT_EQ(girl->effectOffset.x, -x);
        EXPECT_EQ(girl->alpha, 1.0f);
    }
    // Without the child nothing moves.
    WidgetFixture f;
    Call("DlgSlideRightAccelGirl", 0.25f, &f.effect);
    // The offset is still the fixture's 7, so the missing child is noticed before the widget is
    // moved, not after.
    EXPECT_EQ(f.widget.effectOffset.x, 7);
}

TEST_F(EffectFuncs, TheStarDrawsItsPlaceFromTheFrameworkGenerator) {
    std::vector<float> limits;
    // One draw per axis, x first. The fractions show that the places are cut and not rounded:
    // 123.9 must give 123.
    std::deque<float> draws = {123.9f, 45.5f};
    // Replaces the source with one that notes the limit asked for and hands out the prepared draws
    // in turn. A third draw would call front() on an empty deque, which is undefined, so the list
    // must cover the draws of the single call.
    CafeEffectRandom().upTo = [&](float limit) {
        limits.push_back(limit);
        const float value = draws.front();
        draws.pop_front();
        return value;
    };
    WidgetFixture f;
    f.widget.SetBounds(0, 0, 41, 31);
    Call("SparklingStar", 0.3f, &f.effect);
    // The limits leave room for the widget itself: 800 − 41 = 759 across and 600 − 31 = 569 down.
    // The unusual size shows that they are worked out from the bounds.
    EXPECT_EQ(limits, (std::vector<float>{759.0f, 569.0f}));
    EXPECT_EQ(f.widget.effectOffset.x, 123);
    EXPECT_EQ(f.widget.effectOffset.y, 45);
    // The scale point moves with the star: half the width, 41 / 2 = 20, plus the new offset. The
    // fixture's offset of 7 is replaced and does not enter the sum.
    EXPECT_EQ(f.widget.scalePoint.x, 20 + 123);
    EXPECT_EQ(f.widget.scalePoint.y, 15 + 45);
}

// ---- Part-block functions ----

// Storage for one part's block.
struct PartStore {
    // The starting values are chosen to be neither 0 nor 1 where curves begin or end there, so a
    // field that was written can be told from one that was left alone.
    Dovra::IntPoint offset{3, 4};
    float scale = 0.5f;
    Dovra::IntPoint scaleShift;
    float alpha = 0.5f;
    bool visible = true;
    bool noOrientation = false;
    uint32_t textColor = 0;
    uint32_t subTextColor = 0;
    // Hands out the addresses of this object's own fields. The store must therefore stay where it
    // is for as long as a table holds the result.
    PartEffectParams Params() {
        return {&offset,  &scale,         &scaleShift, &alpha,
                &visible, &noOrientation, &textColor,  &subTextColor};
    }
};

// An item of `count` parts (at most 3) whose effect has parameters 256 and 257.
struct ItemFixture {
    // Fills the table from the front, so parts beyond the count exist but are in no block. Tests
    // use those to catch writes that go too far. A count above 3 would run past the parts array.
    explicit ItemFixture(int count = 2) {
        table.count = count;
        for (int i = 0; i < count; ++i) {
            table.blocks[i] = parts[i].Params();
        }
        effect.SetParam(EffectParamId::PartTable, &table);
        effect.SetParam(EffectParamId::VisibleFlag, &itemVisible);
    }
    PartStore parts[3];
    ItemPartParamTable table;
    // Starts hidden, so that a function which shows the item leaves a visible trace.
    bool itemVisible = false;
    QCEffect effect;
};

TEST_F(EffectFuncs, PartCurvesAtTheSamplePointsReachEveryBlock) {
    enum Field { Scale, Alpha, OffsetY };
    struct Case {
        const char* name;
        Field field;
        float values[5];
    };
    // EffectScaleUpRecoil overshoots to about 1.168 before it settles at 1. EffectScalePulse fits
    // 1 + 0.2 · sin(πt), so 1.2 at the middle. The offsets are whole numbers cut toward zero: −20
    // × 0.25² = −1.25 gives −1, and EffectJumpUp, −5 · sin(πt), gives −3 from −3.54.
    const Case cases[] = {
            {"EffectScaleZero", Scale, {0, 0, 0, 0, 0}},
            {"EffectScaleUpRecoil", Scale, {0.0f, 0.6666667f, 1.055556f, 1.1678f, 1.0f}},
            {"EffectScaleDownToOne", Scale, {2.5f, 2.125f, 1.75f, 1.428571f, 1.0f}},
            {"EffectScaleDown", Scale, {1.0f, 0.75f, 0.5f, 0.2857143f, 0.0f}},
            {"EffectScalePulse", Scale, {1.0f, 1.141421f, 1.2f, 1.156366f, 1.0f}},
            {"EffectFadeIn", Alpha, {0.0f, 0.25f, 0.5f, 0.7142857f, 1.0f}},
            {"EffectFadeOut", Alpha, {1.0f, 0.75f, 0.5f, 0.2857143f, 0.0f}},
            {"EffectFadeOne", Alpha, {1, 1, 1, 1, 1}},
            {"EffectBlinkHPOff", Alpha, {1, 1, 1, 1, 1}},
            {"EffectFadeZero", Alpha, {0, 0, 0, 0, 0}},
            {"UpgradeEffectBlink", Alpha, {0.0f, 0.55f, 0.5f, 0.7142857f, 1.0f}},
            {"EffectSlideUpAccel", OffsetY, {0, -1, -5, -10, -20}},
            {"EffectSlideFromBottomDecel", OffsetY, {20, 11, 5, 1, 0}},
            {"EffectJumpUp", OffsetY, {0, -3, -5, -3, 0}},
            {"EffectSetCashPenaltyOffset", OffsetY, {50, 50, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(kTimes[i]));
            ItemFixture f;
            EXPECT_EQ(Call(c.name, kTimes[i], &f.effect), 1);
            // Both blocks must show the same result, so a function that stops after the first
            // block fails in the second round.
            for (int b = 0; b < 2; ++b) {
                const PartStore& p = f.parts[b];
                // Picks the field that the row is about; the whole-number offset becomes a float
                // so that one comparison serves the three kinds.
                EXPECT_NEAR(c.field == Scale   ? p.scale
                            : c.field == Alpha ? p.alpha
                                               : float(p.offset.y),
                            c.values[i], 1e-5)
                        << "block " << b;
                // The other fields stay as they were.
                EXPECT_EQ(p.offset.x, 3);
                // The field under test is skipped because it has just been checked against the
                // curve. The other two must still hold what PartStore gave them.
                if (c.field != Scale) {
                    EXPECT_EQ(p.scale, 0.5f);
                }
                if (c.field != Alpha) {
                    EXPECT_EQ(p.alpha, 0.5f);
                }
                if (c.field != OffsetY) {
                    EXPECT_EQ(p.offset.y, 4);
                }
                EXPECT_TRUE(p.visible);
            }
            // A block beyond the count is never touched.
            EXPECT_EQ(f.parts[2].scale, 0.5f);
            EXPECT_EQ(f.parts[2].alpha, 0.5f);
        }
    }
}

TEST_F(EffectFuncs, TheUpgradeBlinkFlashesOnTheFractionOfTenT) {
    // The alpha is t itself, raised by 0.3 and held at 1 when the fraction of 10t is large enough:
    // 0.35 gives 3.5, fraction 0.5, so 0.65, and 0.95 would reach 1.25 and stops at 1. For 0.32
    // and 0.91 the fractions 0.2 and 0.1 are too small, so the alpha stays at t.
    const std::pair<float, float> cases[] = {
            {0.35f, 0.65f}, {0.32f, 0.32f}, {0.95f, 1.0f}, {0.91f, 0.91f}};
    for (const auto& [t, alpha] : cases) {
        SCOPED_TRACE(t);
        ItemFixture f;
        Call("UpgradeEffectBlink", t, &f.effect);
        EXPECT_NEAR(f.parts[0].alpha, alpha, 1e-5);
    }
}

TEST_F(EffectFuncs, FirstAndSecondBlockFunctionsLeaveTheOtherBlocksAlone) {
    struct Case {
        const char* name;
        uint32_t text;
        uint32_t subText;
    };
    // Text colour first, then sub-text colour; the fixture starts both at 0, so a colour that was
    // not written shows up.
    const Case colours[] = {{"EffectSetCashBonusColor", 0x5AFF00FFu, 0x000000FFu},
                            {"EffectSetCashPenaltyColor", 0xFF0000FFu, 0xFFFFFFFFu},
                            {"EffectSetChainColor", 0xFFF7C2FFu, 0x4C1900FFu}};
    for (const Case& c : colours) {
        SCOPED_TRACE(c.name);
        ItemFixture f;
        Call(c.name, 0.5f, &f.effect);
        EXPECT_EQ(f.parts[0].textColor, c.text);
        EXPECT_EQ(f.parts[0].subTextColor, c.subText);
        // Setting the colours also raises the first block from its alpha of 0.5 to 1, while the
        // second keeps 0.5.
        EXPECT_EQ(f.parts[0].alpha, 1.0f);
        EXPECT_EQ(f.parts[1].textColor, 0u);
        EXPECT_EQ(f.parts[1].alpha, 0.5f);
    }
    ItemFixture checkmark;
    Call("EffectSetCheckmarkScalepoint", 0.0f, &checkmark.effect);
    EXPECT_EQ(checkmark.parts[0].scaleShift.x, 13);
    // The shift differs by axis, so swapping x and y would be noticed. The second block's shift
    // stays at 0.
    EXPECT_EQ(checkmark.parts[0].scaleShift.y, 15);
    EXPECT_EQ(checkmark.parts[1].scaleShift.x, 0);

    // The health blink drives the second block only, and needs one.
    for (int i = 0; i < 5; ++i) {
        ItemFixture f;
        Call("EffectBlinkHP", kTimes[i], &f.effect);
        // Worked out here instead of listed: the alpha goes from 0.5 at t = 0 up to 1 at the
        // middle and back to 0.5. The tolerance absorbs the shortened value of π.
        EXPECT_NEAR(f.parts[1].alpha, 0.5f + 0.5f * std::sin(3.14159265f * kTimes[i]), 1e-5);
        EXPECT_EQ(f.parts[0].alpha, 0.5f);
    }
    // With one part the second block lies outside the count. At t = 0.5 the blink would give 1, so
    // an alpha of 0.5 in both stores proves that neither was written, and the call still answers
    // 1.
    ItemFixture single(1);
    EXPECT_EQ(Call("EffectBlinkHP", 0.5f, &single.effect), 1);
    EXPECT_EQ(single.parts[0].alpha, 0.5f);
    EXPECT_EQ(single.parts[1].alpha, 0.5f);
}

TEST_F(EffectFuncs, TheWindowFadeHidesThePartsOnlyAtItsVeryEnd) {
    // Just short of the end the parts are almost transparent but still visible: hiding them is
    // tied to reaching 1, not to the alpha being small.
    ItemFixture nearly;
    Call("WindowFadeOut", 0.999f, &nearly.effect);
    for (int b = 0; b < 2; ++b) {
        EXPECT_NEAR(nearly.parts[b].alpha, 0.001f, 1e-6);
        EXPECT_TRUE(nearly.parts[b].visible);
    }
    // This item is kept for the reset below, which then has to undo a real fade: alpha 0 and
    // visible flags already switched off.
    ItemFixture end;
    Call("WindowFadeOut", 1.0f, &end.effect);
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(end.parts[b].alpha, 0.0f);
        EXPECT_FALSE(end.parts[b].visible);
    }
    // The reset shows the item and its parts again at full alpha.
    Call("WindowReset", 0.0f, &end.effect);
    // The fade does not touch this flag and the fixture starts it as false, so the true comes from
    // the reset alone.
    EXPECT_TRUE(end.itemVisible);
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(end.parts[b].alpha, 1.0f);
        EXPECT_TRUE(end.parts[b].visible);
    }
    // A part's own effect without parameter 256 still gets its visible flag back.
    bool partVisible = false;
    QCEffect own;
    // The effect has only the flag and no part table, so the reset must handle each parameter by
    // itself and not give up when the table is absent.
    own.SetParam(EffectParamId::VisibleFlag, &partVisible);
    Call("WindowReset", 0.0f, &own);
    EXPECT_TRUE(partVisible);
}

TEST_F(EffectFuncs, TheShakeDrawsNewOffsetsOnEveryCall) {
    std::vector<std::pair<float, float>> bounds;
    // Eight draws for two calls, in the order part 0 x, part 0 y, part 1 x, part 1 y. Both signs
    // are present because cutting goes toward zero: −1.9 gives −1 and −0.5 gives 0, where rounding
    // down would give −2 and −1.
    std::deque<float> draws = {1.9f, -1.9f, 0.5f, -0.5f, -2.0f, 2.0f, 1.2f, 0.0f};
    CafeEffectRandom().between = [&](float a, float b) {
        bounds.emplace_back(a, b);
        const float value = draws.front();
        draws.pop_front();
        return value;
    };
    ItemFixture f;
    Call("EffectShake", 0.5f, &f.effect);
    EXPECT_EQ(f.parts[0].offset.x, 1);
    EXPECT_EQ(f.parts[0].offset.y, -1);
    EXPECT_EQ(f.parts[1].offset.x, 0);
    EXPECT_EQ(f.parts[1].offset.y, 0);
    // The same t again. The offsets change all the same and are replaced, not added: 1 followed by
    // a draw of −2 gives −2, not −1.
    Call("EffectShake", 0.5f, &f.effect);
    EXPECT_EQ(f.parts[0].offset.x, -2);
    EXPECT_EQ(f.parts[0].offset.y, 2);
    EXPECT_EQ(f.parts[1].offset.x, 1);
    // Two calls times two parts times two axes, each asking for the range −2 to 2. The parentheses
    // build eight copies of that pair.
    EXPECT_EQ(bounds, (std::vector<std::pair<float, float>>(8, {-2.0f, 2.0f})));

    // With the engine's own generator two calls differ in general.
    ResetCafeEffectRandom();
    // Two draws in a row may well agree by chance, so the test gathers eight calls and asks only
    // that they are not all alike.
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 8; ++i) {
        Call("EffectShake", 0.5f, &f.effect);
        seen.insert({f.parts[0].offset.x, f.parts[0].offset.y});
        EXPECT_LE(std::abs(f.parts[0].offset.x), 2);
    }
    EXPECT_GT(seen.size(), 1u);
}

// ---- Absent parameters ----

TEST_F(EffectFuncs, AFunctionWithoutItsParametersDoesNothingAndAnswersOne) {
    // A part table with a damaged count stays inside its sixteen blocks.
    ItemFixture damaged;
    // Raised only after the fixture has filled its two blocks. A loop that believed the number
    // would run far past the table's array.
    damaged.table.count = 1000;
    std::vector<std::string> names;
    // Taken from the registration table, so a function added there is tested here without further
    // work.
    for (const EffectFunctionEntry& entry : CafeEffectFunctions()) {
        names.push_back(entry.name);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // An effect without owner or parameters, which makes each function find nothing to work
        // on, whichever of the two it needs.
        QCEffect empty;
        EffectFunction function = FindEffectFunction(name, EffectArg::Frame);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(Call(name, 0.5f, &empty), 1);
        // The checks go one step further out each time: an effect without parameters, no frame at
        // all, then a frame whose effect was not set. Each level needs its own test for null
        // inside the function.
        EXPECT_EQ(function(nullptr), 1);
        EffectFrame noEffect;
        EXPECT_EQ(function(&noEffect), 1);
        // The two lock functions work even with a null argument, as the test below shows, so a
        // damaged part table would tell nothing about them.
        if (name != "WidgetsLock" && name != "WidgetsUnlock") {
            EXPECT_EQ(Call(name, 0.5f, &damaged.effect), 1);
        }
    }
    // Only the table's real blocks were reached.
    EXPECT_EQ(damaged.parts[2].alpha, 0.5f);
}

// ---- Input lock ----

TEST(EffectFuncsInTheGame, TheInputLockShowsAndHidesTheEnginesBlocker) {
    // A plain TEST, without the fixture that registers the functions, so the lookups in the script
    // depend on the names being registered by the running game.
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        ASSERT_NE(InputBlocker, nullptr);
        EXPECT_FALSE(InputBlocker->visible);
        // Called with null on purpose: the lock acts on the engine's blocker and needs nothing
        // from its argument.
        FindEffectFunction("WidgetsLock", EffectArg::Frame)(nullptr);
        EXPECT_TRUE(InputBlocker->visible);
        // Locking must also leave the blocker as the last child of the widget manager, behind none
        // of the other widgets in the list; being visible is not enough.
        EXPECT_EQ(g.widgetManager->children.back(), InputBlocker);
        // Looked up as an effect function this time, so the pair of calls covers both kinds of
        // argument.
        FindEffectFunction("WidgetsUnlock", EffectArg::Effect)(nullptr);
        EXPECT_FALSE(InputBlocker->visible);
    };
    // The script runs only in here. An ASSERT that fails inside it leaves the lambda, not the
    // test.
    Play(game);
}

} // namespace
} // namespace gametest
