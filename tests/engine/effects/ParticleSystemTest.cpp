// Particle systems: the particle count, bursts and ages, death, colour keys, rejected key sets,
// stop and reset, directions and drift, spawn shapes, drawing, the block pool, and systems that
// go with their effect (memory stays flat over many level loads).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/effects/BlockPool.h"
#include "engine/effects/GameClock.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/QCEffect.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "framework/render/Graphics.h"
#include "platform/win32/CRandom.h"
#include "tests/engine/media/EngineTestSupport.h"
#include "tests/engine/scene/SceneTestKit.h"

using namespace enginetest;

namespace {

// Both sizes are 1, so a particle keeps its size unless a test sets them apart. The fields not set
// here keep the descriptor's defaults.
ParticleSystemDesc Desc(float rate, float life) {
    ParticleSystemDesc desc;
    desc.rate = rate;
    desc.life = life;
    desc.startSize = 1.0f;
    desc.endSize = 1.0f;
    return desc;
}

// Callers often pass a temporary, as in Emitting(Desc(30, 2)), which is gone before the first
// Update. The system therefore has to work from its own copy of the descriptor. There is no owner,
// so the test alone holds the system.
std::unique_ptr<ParticleSystem> Emitting(const ParticleSystemDesc& desc) {
    auto system = std::make_unique<ParticleSystem>(&desc, nullptr);
    system->emitting = true;
    return system;
}

// For example 5 x 1.5 = 7.5 is rounded up to 8 particles and the pool gets 9 blocks. A rate of 0
// gives no particles but still a pool of one block.
TEST(ParticleSetup, MaximumIsTheCeilingOfRateTimesLifeAndThePoolHoldsOneMore) {
    struct Case {
        float rate, life;
        int most;
    };
    for (const Case& c : {Case{5, 1.5f, 8}, Case{30, 1, 30}, Case{0, 5, 0}, Case{2.5f, 2, 5},
                          Case{0.1f, 0.5f, 1}}) {
        const ParticleSystemDesc desc = Desc(c.rate, c.life);
        ParticleSystem system(&desc, nullptr);
        EXPECT_EQ(system.Descriptor().maxParticles, c.most) << c.rate << " x " << c.life;
        ASSERT_NE(system.Pool(), nullptr);
        EXPECT_EQ(system.Pool()->Capacity(), unsigned(c.most + 1));
    }
}

TEST(ParticleSetup, InvalidKeySetsAndCountsAreRejectedAndNeverEmit) {
    struct Case {
        const char* what;
        int count;
        std::vector<float> ages;
        float rate, life;
        bool accepted;
    };
    // The accepted sets give the rules: no keys at all or two to eight, the first at age 0 or
    // before and the last beyond 1. The last must lie beyond 1 because a particle whose age equals
    // its life is still alive and needs a key ahead of it to blend towards.
    const Case cases[] = {
            {"no keys", 0, {}, 10, 1, true},
            {"two keys", 2, {0.0f, 1.01f}, 10, 1, true},
            {"eight keys", 8, {-1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1.5f}, 10, 1, true},
            {"one key", 1, {0.0f}, 10, 1, false},
            {"a negative count", -3, {}, 10, 1, false},
            {"nine keys", 9, {0, 0, 0, 0, 0, 0, 0, 2}, 10, 1, false},
            {"first key after 0", 2, {0.1f, 1.5f}, 10, 1, false},
            {"last key at 1", 3, {0.0f, 0.5f, 1.0f}, 10, 1, false},
            {"negative life", 0, {}, 10, -1, false},
            {"life not a number", 0, {}, 10, std::nanf(""), false},
    };
    for (const Case& c : cases) {
        ParticleSystemDesc desc = Desc(c.rate, c.life);
        desc.colorKeyCount = c.count;
        // The limit of 8 keeps the copy inside the key array, whatever count a case claims; the
        // nine keys exist only as a number.
        for (size_t i = 0; i < c.ages.size() && i < 8; ++i) desc.colorKeys[i].age = c.ages[i];
        // The system is built without a descriptor so that Setup can be called directly and its
        // result checked, which the constructor can't return.
        ParticleSystem system(nullptr, nullptr);
        EXPECT_EQ(system.Setup(&desc), c.accepted) << c.what;
        system.emitting = true;
        system.Update(1.0f);
        // An accepted case gives rate 10 x 1 second = 10 particles. A rejected one has no pool,
        // and its Update must make nothing even with emission switched on.
        EXPECT_EQ(system.Particles().size(), c.accepted ? 10u : 0u) << c.what;
        EXPECT_EQ(system.Pool() != nullptr, c.accepted) << c.what;
    }
    ParticleSystem system(nullptr, nullptr);
    EXPECT_TRUE(system.Setup(nullptr)) << "no descriptor changes nothing";
}

// The births are spread over the step as if it had run smoothly: one every 1/30 second, so the
// ages go from 0 for the first in the list to 29/30 for the last.
TEST(ParticleUpdate, ASecondOfEmissionMakesTheWholeBurstWithGrowingAges) {
    auto system = Emitting(Desc(30, 2));
    system->Update(1.0f);
    ASSERT_EQ(system->Particles().size(), 30u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_FLOAT_EQ(system->Particles()[i]->age, float(double(i) / 30.0)) << i;
        EXPECT_EQ(system->Particles()[i]->color, Dovra::RgbaColor(0, 0, 0, 0)) << "newborn";
    }
    // A step of zero length adds no age but works out the colours, which newborn particles don't
    // have yet.
    system->Update(0.0f);
    EXPECT_EQ(system->Particles()[0]->color, Dovra::RgbaColor(255, 255, 255, 255))
            << "without keys a particle is opaque white";
    // All 30 old particles pass their life of 2 seconds in this step, and 5 seconds at rate 30
    // would make 150 new ones. The limit of 30 x 2 = 60 holds, and no block comes from outside the
    // pool.
    system->Update(5.0f);
    EXPECT_EQ(system->Particles().size(), 60u) << "never more than the maximum";
    EXPECT_EQ(system->Pool()->Overflow(), 0);
    EXPECT_EQ(system->Pool()->Used(), 60u);
}

TEST(ParticleUpdate, AParticleDiesAfterItsAgePassesItsLife) {
    auto system = Emitting(Desc(1, 1));
    system->Update(1.0f);
    ASSERT_EQ(system->Particles().size(), 1u);
    // Emission is stopped so that the count can only fall; otherwise a new particle could hide the
    // death of the old one.
    system->Stop();
    system->Update(1.0f);
    ASSERT_EQ(system->Particles().size(), 1u) << "age exactly 1 still lives";
    system->Update(0.01f);
    EXPECT_TRUE(system->Particles().empty());
    EXPECT_EQ(system->Pool()->Used(), 0u) << "the block went back";
}

TEST(ParticleUpdate, DeadParticlesMakeWayAndTheRestLiveOn) {
    ParticleSystemDesc desc = Desc(4, 1);
    desc.spreadFlags = ParticleSpread::Life;
    desc.spreadFraction = 0.9f;
    // The lives are drawn at random when the particles are made, so the seed has to be set before
    // the first Update.
    win32::srand(7);
    auto system = Emitting(desc);
    system->Update(1.0f);
    system->Stop();
    ASSERT_EQ(system->Particles().size(), 4u);
    std::vector<float> survivors;
    for (size_t i = 0; i < 4; ++i) {
        const Particle& p = *system->Particles()[i];
        // This repeats the rule of the system in advance: a particle stays while its new age is
        // not greater than its own life. The lives serve as marks by which the survivors are
        // recognised after the step.
        if (p.age + 0.3f <= p.life) survivors.push_back(p.life);
    }
    ASSERT_GT(survivors.size(), 0u);
    ASSERT_LT(survivors.size(), 4u) << "the seed gives lives on both sides";
    system->Update(0.3f);
    std::vector<float> left;
    for (const Particle* p : system->Particles()) left.push_back(p->life);
    // Both lists are sorted because the order of the particles after a removal is not part of what
    // is tested.
    std::sort(survivors.begin(), survivors.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, survivors);
    EXPECT_EQ(system->Pool()->Used(), survivors.size());
}

// At age 0.05 the particle is halfway from the key at 0 to the key at 0.1, so red is 127.5 cut to
// 127 and alpha 154.5 cut to 154. At 0.5 it is 0.4 / 0.91 = 0.44 of the way from the second key to
// the third, and red is 43. The size runs from 2 to 4 over the whole life, regardless of the keys.
TEST(ParticleUpdate, ColourFollowsTheKeysAroundTheNormalisedAge) {
    ParticleSystemDesc desc = Desc(1, 1);
    desc.colorKeyCount = 3;
    desc.colorKeys[0] = {0.0f, Dovra::RgbaColor(255, 10, 0, 255)};
    desc.colorKeys[1] = {0.1f, Dovra::RgbaColor(0, 21, 255, 54)};
    desc.colorKeys[2] = {1.01f, Dovra::RgbaColor(100, 100, 100, 0)};
    desc.startSize = 2.0f;
    desc.endSize = 4.0f;
    auto system = Emitting(desc);
    system->Update(1.0f);
    system->Stop();
    system->Update(0.05f);
    // The reference stays good over the next Update because the list holds pointers and a living
    // particle keeps its block.
    const Particle& p = *system->Particles()[0];
    EXPECT_EQ(p.color, Dovra::RgbaColor(127, 15, 127, 154)) << "halfway between the first keys";
    EXPECT_FLOAT_EQ(p.size, 2.1f);
    system->Update(0.45f);
    // The index names the key ahead of the particle, not the one it has passed.
    EXPECT_EQ(p.keyIndex, 2);
    const float f = (0.5f - 0.1f) / (1.01f - 0.1f);
    EXPECT_EQ(p.color, Dovra::RgbaColor(int(100 * f), int(21 + 79 * f), int(255 - 155 * f),
                                        int(54 - 54 * f)));
    EXPECT_FLOAT_EQ(p.size, 3.0f);
}

TEST(ParticleUpdate, StopLetsParticlesLiveOutResetRemovesThem) {
    auto system = Emitting(Desc(10, 1));
    // Half a second at rate 10 gives five particles aged 0 to 0.4. After 0.3 more the oldest is
    // 0.7 and all live; after another 0.8 even the youngest is 1.1 and past its life of 1.
    system->Update(0.5f);
    ASSERT_EQ(system->Particles().size(), 5u);
    system->Stop();
    EXPECT_FALSE(system->emitting);
    system->Update(0.3f);
    EXPECT_EQ(system->Particles().size(), 5u) << "stopped: no new ones, the old ones live on";
    system->Update(0.8f);
    EXPECT_TRUE(system->Particles().empty());

    system->emitting = true;
    system->Update(0.5f);
    ASSERT_EQ(system->Particles().size(), 5u);
    // Unlike Stop, this gives the blocks back at once and also clears the emission time. Emission
    // has to be switched on again afterwards before new particles appear.
    system->Reset();
    EXPECT_TRUE(system->Particles().empty());
    EXPECT_EQ(system->Pool()->Used(), 0u);
    EXPECT_EQ(system->EmissionTime(), 0.0f);
    system->Update(1.0f);
    EXPECT_TRUE(system->Particles().empty()) << "reset switches emission off";
}

TEST(ParticleUpdate, DirectionsDriftAndSlowDown) {
    struct Case {
        float direction;
        double driftX;
        float slowDown;
        double dx, dy; // movement in 0.1 s after birth
    };
    // Direction 0 moves down the screen, 90 left, 180 up and 270 right. The speed is reduced first
    // and then applied to the step: 100 x (1 - 0.1 / 10) x 0.1 = 9.9, and with a slow-down time of
    // 0.2 it is 100 x 0.5 x 0.1 = 5. A slow-down time of 0 means no motion of its own. The drift
    // adds 50 x 0.1 = 5 and is not slowed down.
    for (const Case& c : {Case{0, 0, 10, 0, 9.9}, Case{180, 0, 10, 0, -9.9},
                          Case{90, 0, 10, -9.9, 0}, Case{270, 0, 10, 9.9, 0},
                          Case{0, 50, 10, 5, 9.9}, Case{0, 50, 0, 5, 0}, Case{0, 0, 0.2f, 0, 5}}) {
        ParticleSystemDesc desc = Desc(1, 10);
        desc.speed = 100.0f;
        desc.direction = c.direction;
        desc.slowDownTime = c.slowDown;
        desc.driftX = c.driftX;
        desc.emitterX = 100.7f;
        desc.emitterY = 50.0f;
        auto system = Emitting(desc);
        // One second at rate 1 makes a single particle of age 0, so it has not moved yet and shows
        // the bare spawn position.
        system->Update(1.0f);
        system->Stop();
        ASSERT_EQ(system->Particles().size(), 1u);
        const Particle& p = *system->Particles()[0];
        EXPECT_EQ(p.x, 100.0) << "the emitter is truncated";
        system->Update(0.1f);
        EXPECT_NEAR(p.x - 100.0, c.dx, 1e-4) << c.direction << " slow " << c.slowDown;
        EXPECT_NEAR(p.y - 50.0, c.dy, 1e-4) << c.direction << " slow " << c.slowDown;
    }
}

TEST(ParticleUpdate, SpawnShapesPlaceParticlesInTheirArea) {
    win32::srand(3);
    ParticleSystemDesc desc = Desc(200, 1);
    desc.emitterX = 100;
    desc.emitterY = 100;
    desc.spawnShape = ParticleSpawn::HalfDisc;
    desc.radius = 20;
    auto disc = Emitting(desc);
    disc->Update(1.0f);
    ASSERT_EQ(disc->Particles().size(), 200u);
    // The limits alone would also hold if all particles sat on the emitter, so these flags ask for
    // some at least 5 to each side.
    bool left = false, right = false;
    for (const Particle* p : disc->Particles()) {
        const double dx = p->x - 100, dy = p->y - 100;
        EXPECT_GE(dy, 0.0) << "below the emitter";
        EXPECT_LE(dx * dx + dy * dy, 20.0 * 20.0);
        left |= dx < -5;
        right |= dx > 5;
    }
    EXPECT_TRUE(left && right);

    // The descriptor is reused with the same emitter, which for the rectangle is the corner with
    // the smallest coordinates: x runs from 100 to 140 and y from 100 to 110.
    desc.spawnShape = ParticleSpawn::Rectangle;
    desc.rectWidth = 40;
    desc.rectHeight = 10;
    desc.spreadFraction = 0.5f;
    auto box = Emitting(desc);
    box->Update(1.0f);
    for (const Particle* p : box->Particles()) {
        EXPECT_GE(p->x, 100.0);
        EXPECT_LE(p->x, 140.0);
        EXPECT_GE(p->y, 100.0);
        EXPECT_LE(p->y, 110.0);
    }
}

TEST(BlockPoolTest, ArrayFirstThenHeapAndBlocksComeBack) {
    // The live bytes are counted over all pools, so the test compares with the value at its start
    // and doesn't expect zero.
    const size_t before = BlockPool::LiveBytes();
    {
        BlockPool pool(24, 2);
        EXPECT_GE(BlockPool::LiveBytes(), before + 48);
        void* a = pool.Allocate();
        void* b = pool.Allocate();
        // The array has two blocks, so the third comes from the heap. It counts as overflow and
        // not as used, and Free has to tell the two kinds apart by the pointer alone.
        void* c = pool.Allocate();
        EXPECT_NE(a, b);
        EXPECT_EQ(pool.Used(), 2u);
        EXPECT_EQ(pool.Overflow(), 1);
        EXPECT_FALSE(pool.HasFreeBlock());
        pool.Free(c);
        EXPECT_EQ(pool.Overflow(), 0);
        pool.Free(a);
        EXPECT_EQ(pool.Used(), 1u);
        EXPECT_EQ(pool.Allocate(), a) << "the slot given back is the next one out";
        pool.Free(b);
        pool.Free(a);
        EXPECT_EQ(pool.Used(), 0u);
    }
    // The pool is gone at the end of the block above, and its array of 2 x 24 = 48 bytes must have
    // left the count.
    EXPECT_EQ(BlockPool::LiveBytes(), before);
}

class ParticleScene : public SceneTest {
protected:
    void SetUp() override {
        // The base class comes first, because it sets up the engine whose image registry is
        // changed next.
        SceneTest::SetUp();
        // The loader ignores the path and makes a white 4 x 4 picture, so the file written below
        // needs no real image data. White takes on a tint unchanged, which makes the drawn colour
        // easy to predict.
        engine->imageRegistry->loader = [](const std::string&) -> std::unique_ptr<Dovra::Image> {
            return SolidImage(4, 4, 0xFFFFFFFFu);
        };
        const std::string file = ScratchFile("images/spark.png");
        WriteBytes(file, "x");
        ASSERT_TRUE(engine->imageRegistry->Register("spark", file));
    }
    ParticleRegistry& registry() { return *engine->particleSystems; }
};

TEST_F(ParticleScene, ParticlesDrawScaledAndTintedAroundTheirPosition) {
    ParticleSystemDesc desc = Desc(1, 10);
    desc.textureId = "spark";
    desc.startSize = desc.endSize = 2.5f;
    desc.emitterX = 20;
    desc.emitterY = 20;
    desc.colorKeyCount = 2;
    // Both keys hold the same red, so the tint doesn't depend on the particle's age.
    desc.colorKeys[0] = {0.0f, Dovra::RgbaColor(255, 0, 0, 255)};
    desc.colorKeys[1] = {2.0f, Dovra::RgbaColor(255, 0, 0, 255)};
    auto system = Emitting(desc);
    system->Update(1.0f);
    // Without this zero step the particle would still have its newborn colour, fully transparent,
    // and nothing would be seen.
    system->Update(0.0f);
    auto canvas = Canvas(40, 40);
    Dovra::Graphics g(canvas.get());
    // The flag starts switched off, so the check after Render shows that it was restored and not
    // merely left on.
    g.SetTintImages(false);
    system->Render(g);
    EXPECT_FALSE(g.GetTintImages()) << "the tint flag is given back";
    // 4 x 2.5 = 10 pixels wide and high, centred on (20, 20): 15 .. 24.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The border rows of the scaled picture may be blended; inside and outside are not.
            const bool inside = x >= 16 && x < 24 && y >= 16 && y < 24;
            const bool outside = x < 14 || x >= 26 || y < 14 || y >= 26;
            if (!inside && !outside) continue;
            const uint32_t pixel = PixelAt(*canvas, x, y);
            if (inside) {
                // White tinted red: full red (up to the blend's rounding), no green or blue.
                EXPECT_GE((pixel >> 16) & 0xFF, 250u) << x << "," << y;
                EXPECT_EQ(pixel & 0xFF00FFFFu, 0xFF000000u) << x << "," << y;
            } else {
                EXPECT_EQ(pixel, 0xFF000000u) << x << "," << y;
            }
            // One wrong pixel is enough; going on would report hundreds of them.
            if (HasFailure()) return;
        }
    }

    ParticleSystemDesc unknown = desc;
    unknown.textureId = "nosuch";
    auto blind = Emitting(unknown);
    blind->Update(1.0f);
    auto blank = Canvas(40, 40);
    Dovra::Graphics g2(blank.get());
    blind->Render(g2);
    EXPECT_EQ(blind->Particles().size(), 1u) << "an unknown texture still updates";
    EXPECT_EQ(PixelAt(*blank, 20, 20), 0xFF000000u);
}

// The registry owns the systems and hands out plain pointers. A system is tied to the effect given
// to Create and is destroyed along with it, so a pointer must not be used after its effect is
// gone.
TEST_F(ParticleScene, TheRegistryUpdatesByOwnerResetsAllAndFreesSystemsWithTheirEffect) {
    auto first = std::make_unique<QCEffect>();
    auto second = std::make_unique<QCEffect>();
    const ParticleSystemDesc desc = Desc(10, 5);
    ParticleSystem* a = registry().Create(&desc, first.get());
    ParticleSystem* b = registry().Create(&desc, first.get());
    ParticleSystem* c = registry().Create(&desc, second.get());
    for (ParticleSystem* s : {a, b, c}) s->emitting = true;
    // At rate 10 a second gives ten particles in both systems of the first effect. The half second
    // of UpdateAll below then gives the untouched third system five.
    registry().UpdateOwner(first.get(), 1.0f);
    EXPECT_EQ(a->Particles().size(), 10u);
    EXPECT_EQ(b->Particles().size(), 10u);
    EXPECT_TRUE(c->Particles().empty()) << "another owner's system stays";
    registry().UpdateAll(0.5f);
    EXPECT_EQ(c->Particles().size(), 5u);
    registry().ResetAll();
    for (ParticleSystem* s : {a, b, c}) {
        EXPECT_TRUE(s->Particles().empty());
        EXPECT_FALSE(s->emitting);
    }
    EXPECT_EQ(registry().CountOwnedBy(first.get()), 2u);
    // From here on a and b point to destroyed systems; only c may still be used.
    first.reset();
    EXPECT_EQ(registry().Count(), 1u) << "the effect's systems went with it";
    EXPECT_EQ(c->Owner(), second.get());
}

TEST_F(ParticleScene, SystemsDyingOnTheLevelThreadGiveTheirTexturesBackSafely) {
    // A level's effects go on the level-loading thread while the main thread draws with the same
    // picture: both change the entry's count and image. Under ThreadSanitizer an unguarded entry
    // is reported here; without it a lost count shows as a picture that stays or goes too soon.
    ParticleSystemDesc desc = Desc(10, 1);
    desc.textureId = "spark";
    constexpr int kSystems = 200;
    std::vector<std::unique_ptr<QCEffect>> owners;
    for (int i = 0; i < kSystems; ++i) {
        owners.push_back(std::make_unique<QCEffect>());
        ParticleSystem* system = registry().Create(&desc, owners.back().get());
        system->emitting = true;
        system->Update(1.0f);
        auto canvas = Canvas(8, 8);
        Dovra::Graphics g(canvas.get());
        system->Render(g); // takes one count of "spark" for the system
    }
    // The entry is fetched once and read again after the thread has ended. Neither this Find nor
    // the one for the main thread's reference adds to the count, which is exactly one for each
    // system that has drawn.
    ImageEntry* entry = engine->imageRegistry->Find("spark").Entry();
    ASSERT_EQ(entry->ReferenceCount(), kSystems);

    // The thread works on the list by reference, so the main thread leaves owners alone until the
    // join.
    std::thread level([&owners] {
        for (auto& owner : owners) owner.reset(); // the systems go with their effects
    });
    ImageRef mine = engine->imageRegistry->Find("spark");
    for (int i = 0; i < 2000; ++i) {
        // While this count is held the picture has to stay, even if the other thread gives back
        // the last system's count at the same moment. After Release it may be dropped and has to
        // be loaded again by the next Acquire.
        mine.Acquire();
        EXPECT_NE(mine.GetImage(), nullptr);
        mine.Release();
    }
    // The counts are read only after the join, when all the systems are gone and nothing changes
    // the entry any more.
    level.join();
    EXPECT_EQ(registry().Count(), 0u);
    EXPECT_EQ(entry->ReferenceCount(), 0);
    EXPECT_EQ(entry->GetImage(), nullptr);
}

TEST_F(ParticleScene, MemoryStaysFlatOverFiftyLevelLoads) {
    // The starting values are noted because both counters are static and cover more than this
    // test's systems.
    const int systemsBefore = ParticleSystem::LiveCount();
    const size_t bytesBefore = BlockPool::LiveBytes();
    ParticleSystemDesc desc = Desc(40, 1);
    desc.textureId = "spark";
    for (int level = 0; level < 50; ++level) {
        // Each round plays a whole level: load, give both items' effects their systems, run twenty
        // frames, and take everything down again.
        LoadScene(u"<root><objects>"
                  u"<object class=\"item\" name=\"fire\" effect=\"quiet\"/>"
                  u"<object class=\"item\" name=\"smoke\" effect=\"quiet\"/>"
                  u"</objects></root>",
                  u"<level><objects><object name=\"fire\"/><object name=\"smoke\"/></objects>"
                  u"</level>");
        for (const char* name : {"fire", "smoke"}) {
            QCEffect* effect = FindItem(name)->Effect();
            ASSERT_NE(effect, nullptr);
            // Two systems for each of the two effects make the four expected after the frames.
            for (int i = 0; i < 2; ++i) registry().Create(&desc, effect)->emitting = true;
        }
        ActivateItems();
        for (int frame = 0; frame < 20; ++frame) {
            UpdateItems();
            for (const char* name : {"fire", "smoke"})
                registry().UpdateOwner(FindItem(name)->Effect(), FrameSeconds);
        }
        EXPECT_EQ(registry().Count(), 4u);
        // The items are deactivated and deleted, which takes their effects and so the systems with
        // them. The documents are cleared last, so the next round's scene starts from an empty
        // list.
        DeactivateItems();
        DeleteItems();
        documents.clear();
        // A fatal check inside the loop names the first level that leaves a system behind, instead
        // of one total after fifty.
        ASSERT_EQ(registry().Count(), 0u) << "level " << level;
    }
    EXPECT_EQ(ParticleSystem::LiveCount(), systemsBefore);
    EXPECT_EQ(BlockPool::LiveBytes(), bytesBefore);
}

} // namespace
