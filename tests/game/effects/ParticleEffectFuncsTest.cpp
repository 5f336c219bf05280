// The particle effect functions through a factory that records what it is asked to make: the
// sparkles start at the begin call of their range and stop at its end, the smoke leaves a part by
// its orientation and mirror flag and is made only once, and drawing and stopping need the
// Graphics of a draw in progress.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/QCEffect.h"
#include "engine/effects/QCTimer.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "game/effects/EffectFuncs.h"
#include "game/effects/ParticleEffectFuncs.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace gametest {
namespace {

// Puts a recording factory in the place of the real one. When a function under test asks for a
// particle system, the fixture makes it, keeps it alive and notes the descriptor and effect it was
// asked with, so tests can compare what was requested with what ended up in the effect's slots.
// The name table and the factory are shared state, so both are set before and restored after each
// test.
class ParticleEffectFuncs : public ::testing::Test {
protected:
    // One request to the factory. The descriptor is a copy, so it can be examined after the
    // caller's own is gone; the two pointers own nothing.
    struct Made {
        ParticleSystemDesc descriptor;
        QCEffect* owner;
        ParticleSystem* system;
    };

    void SetUp() override {
        ClearEffectFunctions();
        RegisterCafeEffectFunctions();
        // Captures the fixture by its this pointer, which is why TearDown has to put the usual
        // factory back before the fixture is destroyed.
        CafeParticleFactory() = [this](const ParticleSystemDesc& d, QCEffect* owner) {
            // The system is built without the descriptor, since the tests only watch its emitting
            // flag. When the vector grows it moves the owning pointers, not the systems, so
            // addresses handed out earlier stay valid.
            systems.push_back(std::make_unique<ParticleSystem>(nullptr, owner));
            made.push_back({d, owner, systems.back().get()});
            return systems.back().get();
        };
    }
    void TearDown() override {
        ResetCafeParticleFactory();
        ClearEffectFunctions();
    }

    // Calls the sparkle function as a range control would, with t as its progress: 0 is the begin
    // call, 1 the end call and values between are progress calls.
    static int Range(QCEffect& effect, float t) {
        EffectFrame frame;
        frame.kind = 2;
        frame.effect = &effect;
        frame.value = t;
        return FindEffectFunction("FuncOnGoalExpertPSEffect", EffectArg::Frame)(&frame);
    }
    static int CallWith(const char* name, QCEffect& effect) {
        return FindEffectFunction(name, EffectArg::Effect)(&effect);
    }
    // The slots are consecutive parameter ids counted from Particles0. An empty slot gives null.
    static ParticleSystem* Slot(QCEffect& effect, int index) {
        return static_cast<ParticleSystem*>(effect.GetParam(EffectParamId::Particles0 + index));
    }

    // Owns the systems for the whole test. Effects declared in a test body are destroyed before
    // the fixture's members, so their slots do not outlive the systems they point to.
    std::vector<std::unique_ptr<ParticleSystem>> systems;
    // May be cleared between cases without harm, because the systems themselves are held by the
    // other list.
    std::vector<Made> made;
};

void ExpectKeys(const ParticleSystemDesc& d, const std::vector<ParticleColorKey>& keys) {
    // Stops before the loop when the counts differ, so that no key beyond the expected ones is
    // read.
    ASSERT_EQ(d.colorKeyCount, static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_FLOAT_EQ(d.colorKeys[i].age, keys[i].age) << "key " << i;
        EXPECT_EQ(d.colorKeys[i].color, keys[i].color) << "key " << i;
    }
}

TEST_F(ParticleEffectFuncs, TheThreeLooksCarryTheirFields) {
    struct Case {
        const char* what;
        ParticleSystemDesc d;
        const char* texture;
        float rate, speed, startSize, endSize, life, emitterX, emitterY;
        double driftY;
        float direction, spread, slowDown;
        int flags;
        std::vector<ParticleColorKey> keys;
    };
    // Both sparkles share these keys: the fourth component climbs from 1 to 255 by age 0.1 and
    // then falls back to 1. The smoke instead holds 255 from 0.2 to 0.8.
    const std::vector<ParticleColorKey> sparkleKeys = {
            {0.0f, {255, 255, 255, 1}}, {0.1f, {255, 255, 255, 255}}, {1.01f, {255, 255, 255, 1}}};
    // The values follow the field order of Case, so a field inserted there shifts each row. The
    // two sparkles differ in texture, speed, life and downward drift only; the smoke takes its
    // emitter from the arguments 10 and 20.
    const std::vector<Case> cases = {
            {"small sparkle", GoalSparkleSmallDesc(), "fx_goal_star_small", 30, 400, 0.3f, 1.2f,
             1.0f, 400, 300, 20.0, 0, 360, 1.3f, 15, sparkleKeys},
            {"big sparkle", GoalSparkleBigDesc(), "fx_goal_star_big", 30, 300, 0.3f, 1.2f, 0.8f,
             400, 300, 50.0, 0, 360, 1.3f, 15, sparkleKeys},
            {"smoke",
             WorkSmokeDesc(10, 20, "", false),
             "fx_work_smoke",
             5,
             30,
             0.5f,
             1.0f,
             1.5f,
             10,
             20,
             0.0,
             0,
             180,
             1.5f,
             10,
             {{0.0f, {255, 255, 255, 1}},
              {0.2f, {255, 255, 255, 255}},
              {0.8f, {255, 255, 255, 255}},
              {1.01f, {255, 255, 255, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParticleSystemDesc& d = c.d;
        EXPECT_EQ(d.textureId, c.texture);
        EXPECT_FLOAT_EQ(d.rate, c.rate);
        EXPECT_FLOAT_EQ(d.speed, c.speed);
        EXPECT_FLOAT_EQ(d.startSize, c.startSize);
        EXPECT_FLOAT_EQ(d.endSize, c.endSize);
        EXPECT_FLOAT_EQ(d.life, c.life);
        // The same for all three looks: particles start at a point, so the rectangle width and
        // radius checked below stay at 0.
        EXPECT_EQ(d.spawnShape, ParticleSpawn::Point);
        EXPECT_FLOAT_EQ(d.emitterX, c.emitterX);
        EXPECT_FLOAT_EQ(d.emitterY, c.emitterY);
        EXPECT_EQ(d.driftX, 0.0);
        EXPECT_DOUBLE_EQ(d.driftY, c.driftY);
        EXPECT_FLOAT_EQ(d.direction, c.direction);
        EXPECT_FLOAT_EQ(d.directionSpread, c.spread);
        EXPECT_FLOAT_EQ(d.slowDownTime, c.slowDown);
        EXPECT_FLOAT_EQ(d.spreadFraction, 0.5f);
        EXPECT_EQ(d.spreadFlags, c.flags);
        EXPECT_EQ(d.rectWidth, 0.0f);
        EXPECT_EQ(d.radius, 0.0f);
        ExpectKeys(d, c.keys);
        // The engine's particle system takes each look as it is.
        ParticleSystem check(&d, nullptr);
        // Goes past comparing fields: a system built from the descriptor must end up with a
        // particle pool.
        EXPECT_NE(check.Pool(), nullptr);
    }
}

TEST_F(ParticleEffectFuncs, TheSparklesStartAtTheBeginCallAndStopAtTheEnd) {
    QCEffect effect;
    EXPECT_EQ(Range(effect, 0.0f), 1);
    // An ASSERT because the next lines index both entries.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].descriptor.textureId, "fx_goal_star_small");
    EXPECT_EQ(made[1].descriptor.textureId, "fx_goal_star_big");
    EXPECT_EQ(made[0].owner, &effect);
    // Ties the slots to the order of the requests: the small sparkle goes into slot 0, the big one
    // into slot 1.
    EXPECT_EQ(Slot(effect, 0), made[0].system);
    EXPECT_EQ(Slot(effect, 1), made[1].system);
    EXPECT_TRUE(Slot(effect, 0)->emitting);
    EXPECT_TRUE(Slot(effect, 1)->emitting);

    // Progress calls do nothing, not even switch emission back on.
    Slot(effect, 0)->emitting = false;
    // Two of the times lie a thousandth from the ends, so a comparison with 0 or 1 that is too
    // generous would be caught. The first system was switched off by hand and the second left on,
    // which shows a change in either direction.
    for (float t : {0.001f, 0.5f, 0.999f}) {
        EXPECT_EQ(Range(effect, t), 1);
    }
    EXPECT_FALSE(Slot(effect, 0)->emitting);
    EXPECT_TRUE(Slot(effect, 1)->emitting);

    EXPECT_EQ(Range(effect, 1.0f), 1);
    EXPECT_FALSE(Slot(effect, 0)->emitting);
    EXPECT_FALSE(Slot(effect, 1)->emitting);

    // A second begin starts the same systems again.
    Range(effect, 0.0f);
    // Still two requests: the begin call finds both slots filled and just switches emission back
    // on.
    EXPECT_EQ(made.size(), 2u);
    EXPECT_TRUE(Slot(effect, 0)->emitting);
    EXPECT_TRUE(Slot(effect, 1)->emitting);

    // An end without systems does nothing.
    QCEffect fresh;
    EXPECT_EQ(Range(fresh, 1.0f), 1);
    // The end call on an effect with empty slots must not make systems merely to stop them.
    EXPECT_EQ(made.size(), 2u);
}

// A part's effect with the emitter, orientation and mirror parameters of an item part.
struct SmokePart {
    // Coordinates go in as numbers, but orientation and mirror as addresses of this object's
    // members. A test can therefore change them between calls, and the object must not be copied
    // or moved while its effect is in use.
    SmokePart(int x, int y, std::string facing, bool mirrored)
        : orientation(std::move(facing)), mirror(mirrored) {
        effect.SetParamInt(EffectParamId::EmitterX, x);
        effect.SetParamInt(EffectParamId::EmitterY, y);
        effect.SetParam(EffectParamId::Orientation, &orientation);
        effect.SetParam(EffectParamId::Mirror, &mirror);
    }
    std::string orientation;
    bool mirror;
    QCEffect effect;
};

TEST_F(ParticleEffectFuncs, TheSmokeLeavesThePartByItsOrientationAndMirror) {
    struct Case {
        const char* orientation;
        bool mirror;
        float x, y, direction;
    };
    // From the emitter at 300, 200 the shift is 25, −5 for "tr" and 24, 2 for "br"; the mirror
    // flips only the horizontal part, giving 275 and 276. The directions are separate values for
    // each case and not reflections of one another. "tl" and "bl" keep the emitter and direction
    // 0, and the mirror flag does not change that.
    const Case cases[] = {
            {"tr", false, 325, 195, 228}, {"br", false, 324, 202, -60}, {"tr", true, 275, 195, 139},
            {"br", true, 276, 202, 20},   {"tl", false, 300, 200, 0},   {"bl", true, 300, 200, 0},
            {"", false, 300, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + (c.mirror ? " mirrored" : ""));
        // Only the records are dropped, so that entry 0 is this case's request.
        made.clear();
        SmokePart part(300, 200, c.orientation, c.mirror);
        EXPECT_EQ(CallWith("FuncOnWorkerWorkingPSEffect", part.effect), 1);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].descriptor.textureId, "fx_work_smoke");
        EXPECT_FLOAT_EQ(made[0].descriptor.emitterX, c.x);
        EXPECT_FLOAT_EQ(made[0].descriptor.emitterY, c.y);
        EXPECT_FLOAT_EQ(made[0].descriptor.direction, c.direction);
        EXPECT_EQ(Slot(part.effect, 0), made[0].system);
        EXPECT_TRUE(made[0].system->emitting);
    }
    // Without orientation and mirror parameters the smoke rises from the emitter itself.
    made.clear();
    QCEffect bare;
    // Just one coordinate is set. The missing orientation and mirror must be tolerated, and 50
    // must arrive without a shift.
    bare.SetParamInt(EffectParamId::EmitterX, 50);
    CallWith("FuncOnWorkerWorkingPSEffect", bare);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0].descriptor.emitterX, 50);
    EXPECT_FLOAT_EQ(made[0].descriptor.direction, 0);
}

TEST_F(ParticleEffectFuncs, TheSmokeIsMadeOnceAndKeepsItsPlace) {
    SmokePart part(300, 200, "br", true);
    CallWith("FuncOnWorkerWorkingPSEffect", part.effect);
    ParticleSystem* first = Slot(part.effect, 0);
    // Switched off by hand, so that the second call has to show that it restarts emission.
    first->emitting = false;
    part.orientation = "tr";
    part.mirror = false;
    CallWith("FuncOnWorkerWorkingPSEffect", part.effect);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Slot(part.effect, 0), first);
    EXPECT_TRUE(first->emitting);
    // This is the place of the first call, 300 − 24. Had the changed orientation and mirror been
    // used, it would be 325.
    EXPECT_FLOAT_EQ(made[0].descriptor.emitterX, 276);
}

TEST_F(ParticleEffectFuncs, DrawingAndStoppingNeedTheGraphicsOfADraw) {
    QCEffect effect;
    std::vector<std::unique_ptr<ParticleSystem>> own;
    // Fills four slots with systems that already emit, so that drawing and stopping are tested on
    // more slots than the sparkles use.
    for (int index = 0; index < 4; ++index) {
        own.push_back(std::make_unique<ParticleSystem>(nullptr, &effect));
        own.back()->emitting = true;
        effect.SetParam(EffectParamId::Particles0 + index, own.back().get());
    }
    // Without the Graphics parameter both functions answer 0 and, as the loop below shows,
    // stopping leaves the emission on.
    EXPECT_EQ(CallWith("RenderPSFunc", effect), 0);
    EXPECT_EQ(CallWith("StopPSFunc", effect), 0);
    for (const auto& system : own) {
        EXPECT_TRUE(system->emitting);
    }

    Dovra::MemoryImage screen;
    screen.CreateEmpty(8, 8);
    // Draws into the small image above, which must exist for as long as this object uses it.
    Dovra::Graphics g(&screen);
    effect.SetParam(EffectParamId::Graphics, &g);
    EXPECT_EQ(CallWith("RenderPSFunc", effect), 1);
    EXPECT_EQ(CallWith("StopPSFunc", effect), 1);
    // All four are checked after the single stop call, so a function that ends at the first or
    // second slot fails.
    for (const auto& system : own) {
        EXPECT_FALSE(system->emitting);
    }
    // Empty slots are passed over.
    QCEffect none;
    none.SetParam(EffectParamId::Graphics, &g);
    EXPECT_EQ(CallWith("RenderPSFunc", none), 1);
    EXPECT_EQ(CallWith("StopPSFunc", none), 1);
    // The systems were placed in the slots by the test itself; neither drawing nor stopping may
    // ask the factory for one.
    EXPECT_TRUE(made.empty());
}

TEST_F(ParticleEffectFuncs, WithoutAnEffectNothingHappens) {
    for (const EffectFunctionEntry& entry : ParticleEffectFunctions()) {
        SCOPED_TRACE(entry.name);
        const int answer = entry.function(nullptr);
        // The answers differ by function: drawing and stopping report 0 when they can do nothing,
        // while the functions that start particles answer 1 in any case.
        EXPECT_EQ(answer, std::string(entry.name) == "RenderPSFunc" ||
                                          std::string(entry.name) == "StopPSFunc"
                                  ? 0
                                  : 1);
    }
    // A factory that can make nothing leaves the slots empty.
    CafeParticleFactory() = [](const ParticleSystemDesc&, QCEffect*) -> ParticleSystem* {
        return nullptr;
    };
    QCEffect effect;
    // The begin call must cope with null from the factory: it may not switch on emission through
    // it, and it still answers 1.
    EXPECT_EQ(Range(effect, 0.0f), 1);
    EXPECT_EQ(Slot(effect, 0), nullptr);
    EXPECT_EQ(CallWith("FuncOnWorkerWorkingPSEffect", effect), 1);
    EXPECT_EQ(Slot(effect, 0), nullptr);
}

// Effects read from a definition document find the functions by name: a range control calls the
// sparkles at its begin, progress and end.
TEST_F(ParticleEffectFuncs, EffectsOfADefinitionDocumentCallTheFunctionsByName) {
    // Comes before the document is loaded and is matched by the last line of the test, after the
    // effect and the definitions have been released.
    win32::CoInitialize(nullptr);
    // One timer of one second with a single range control from 0 to 1, started by the message
    // "onshow". The function name is plain text here, so it is found through the table filled in
    // SetUp.
    const std::string path = enginetest::WriteXml(
            "particles/effect.xml",
            u"<effects><effect name=\"goal\"><timers>"
            u"<timer name=\"t\" type=\"usual\" ftime=\"1\" direction=\"forward\">"
            u"<control id=\"1\" type=\"range\" starttime=\"0\" endtime=\"1\" "
            u"function=\"FuncOnGoalExpertPSEffect\" active=\"true\"/></timer></timers>"
            u"<messages><message name=\"onshow\" command=\"start\" timer_id=\"t\"/>"
            u"</messages></effect></effects>");
    ASSERT_TRUE(LoadEffectDefinitions(path.c_str()));
    std::unique_ptr<QCEffect> effect = CreateEffect("goal");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->SendEvent("onshow"));
    // Both systems exist before the first update, so starting the timer makes the begin call at
    // once.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(Slot(*effect, 0)->emitting);
    // A mark to recognise progress calls by: if the update to 0.5 made a second begin call, the
    // emission would be on again.
    Slot(*effect, 0)->emitting = false;
    effect->Update(0.5f);
    EXPECT_FALSE(Slot(*effect, 0)->emitting);
    EXPECT_TRUE(Slot(*effect, 1)->emitting);
    // Brings the time to 1.1, past the end at 1. The end call must still arrive although no update
    // lands exactly on it.
    effect->Update(0.6f);
    EXPECT_FALSE(Slot(*effect, 1)->emitting);
    EXPECT_EQ(made.size(), 2u);
    // The effect is released before the definitions it was created from, and both before COM is
    // closed.
    effect.reset();
    FreeEffectDefinitions();
    win32::CoUninitialize();
}

} // namespace
} // namespace gametest
