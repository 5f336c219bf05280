// A level of 40 walkers and 20 particle systems, driven through the items directly: the walkers
// (two animated parts each) walk routes on a grid graph of 48 points and pick a new destination
// whenever they stop; 20 emitters (one part each) own a particle system of 45 tinted particles.
// A frame's update (items, walkers, particle systems) and its draw (the z-order rebuilt because
// walkers moved, every part, every particle, into an 800 x 600 display picture) are timed apart
// and together, and printed beside the 10 ms frame step.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "bench/BenchScene.h"
#include "bench/FrameBench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/board/QCBoard_Game.h"
#include "engine/board/QCMoveItem.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/GameClock.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/ZOrderManager.h"
#include "framework/render/Graphics.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/Threads.h"
#include "tests/engine/board/StubGameBoard.h"
#include "tests/engine/scene/SceneEngine.h"
#include "tools/anm/AnmWriter.h"

namespace {

namespace fs = std::filesystem;

// Builds a complete small level from generated files and times its update and draw, apart and
// together. Prepare writes the sets and documents, opens the scene, gives each walker a navigator
// and each emitter a particle system, and leaves pointers to them in the globals. UpdateFrame and
// DrawFrame work on those globals, and the benchmarks wrap them or repeat a single share of the
// draw. The level is never reset between benchmarks, so each carries on from the state the one
// before left. main must prepare first and tear down in a set order at the end.
constexpr int WALKERS = 40;
constexpr int EMITTERS = 20;
constexpr int GRID_X = 8;
constexpr int GRID_Y = 6;
// Orientation codes placed between a part's name and its action to form animation names: "body",
// "tr" and "walk" give "bodytrwalk".
const char* const kOrientations[] = {"t", "tr", "r", "br", "b", "bl", "l", "tl"};

// gBench holds the engine and the z-order manager, so gEngine and gManager are borrowed and end
// with it. The item vectors hold borrowed pointers too, valid only until the items are cleared.
std::unique_ptr<bench::BenchScene> gBench;
fs::path gFolder;
enginetest::SceneEngine* gEngine = nullptr;
std::unique_ptr<enginetest::StubGameBoard> gBoard;
ZOrderManager* gManager = nullptr;
std::vector<QCMoveItem*> gWalkers;
std::vector<QCItem*> gEmitters;
std::vector<ParticleSystem*> gSystems;
std::unique_ptr<Dovra::DDImage> gScreen;

// The start points, the graph's points and edges, and the WalkTo targets all use this spelling,
// for example "p3_2", so they must all go through this function.
std::string PointName(int x, int y) { return "p" + std::to_string(x) + "_" + std::to_string(y); }

// "body" and "head": a walk of 8 frames in every orientation; "torch": an idle of 4 frames.
void WriteSets() {
    fs::create_directories(gFolder / "anm");
    auto animation = [](const std::string& name, int count) {
        AnmSourceAnimation a;
        a.name = name;
        a.imageFile = "images\\sheet.png";
        a.width = 26;
        a.playMode = 0;
        a.fps = 12;
        for (int f = 0; f < count; ++f) a.frames.push_back({f * 20, 0, 20, 20, 3, 2});
        return a;
    };
    for (const char* part : {"body", "head"}) {
        std::vector<AnmSourceAnimation> animations;
        for (const char* o : kOrientations)
            animations.push_back(animation(part + std::string(o) + "walk", 8));
        SaveAnmSet((gFolder / "anm" / (std::string(part) + ".anm")).string(), animations);
    }
    // The name joins "torch", "b" and "idle", matching the orient="b" and anim="idle" that Prepare
    // writes for the emitters.
    SaveAnmSet((gFolder / "anm" / "torch.anm").string(), {animation("torchbidle", 4)});
}

// Builds a graph named after one walker, so all 40 walkers have their own copy of the same grid.
// Points lie 100 apart from (40, 40) to (740, 540), which keeps every route inside the 800 x 600
// picture.
std::string GraphXml(const std::string& walker) {
    std::string xml = "<graph name=\"" + walker + "\"><points>";
    for (int y = 0; y < GRID_Y; ++y)
        for (int x = 0; x < GRID_X; ++x)
            xml += "<point name=\"" + PointName(x, y) + "\" x=\"" + std::to_string(40 + x * 100) +
                   "\" y=\"" + std::to_string(40 + y * 100) + "\" direction=\"b\"/>";
    xml += "</points><edges>";
    // Each point links to its right, lower and lower-right neighbours. The conditions stop edges
    // from naming points outside the grid, and looking only forward lists each pair once: 42 + 40
    // + 35 = 117 edges.
    for (int y = 0; y < GRID_Y; ++y) {
        for (int x = 0; x < GRID_X; ++x) {
            if (x + 1 < GRID_X)
                xml += "<edge p1=\"" + PointName(x, y) + "\" p2=\"" + PointName(x + 1, y) + "\"/>";
            if (y + 1 < GRID_Y)
                xml += "<edge p1=\"" + PointName(x, y) + "\" p2=\"" + PointName(x, y + 1) + "\"/>";
            if (x + 1 < GRID_X && y + 1 < GRID_Y)
                xml += "<edge p1=\"" + PointName(x, y) + "\" p2=\"" + PointName(x + 1, y + 1) +
                       "\"/>";
        }
    }
    return xml + "</edges></graph>";
}

// Describes one emitter at the given position. The rate and life set the load: 30 particles a
// second living about 1.5 seconds give roughly 45 alive at a time, so changing either changes what
// the draw benchmarks measure.
ParticleSystemDesc Sparks(float x, float y) {
    ParticleSystemDesc desc;
    desc.textureId = "spark";
    // Must agree with the number of colorKeys entries filled in below.
    desc.colorKeyCount = 3;
    desc.colorKeys[0] = {0.0f, Dovra::RgbaColor(255, 240, 120, 0)};
    desc.colorKeys[1] = {0.2f, Dovra::RgbaColor(255, 160, 40, 255)};
    desc.colorKeys[2] = {1.01f, Dovra::RgbaColor(120, 40, 20, 0)};
    desc.rate = 30.0f;
    desc.life = 1.5f;
    desc.speed = 60.0f;
    desc.startSize = 1.0f;
    desc.endSize = 2.5f;
    desc.spawnShape = ParticleSpawn::HalfDisc;
    desc.radius = 10.0f;
    desc.emitterX = x;
    desc.emitterY = y;
    desc.driftY = -20.0;
    desc.direction = 180.0f;
    desc.directionSpread = 60.0f;
    desc.slowDownTime = 1.0f;
    desc.spreadFraction = 0.3f;
    desc.spreadFlags = ParticleSpread::Speed | ParticleSpread::Life | ParticleSpread::EndSize;
    return desc;
}

// The order matters: the files must exist before they are opened, the engine must be started
// before its registries are used, and the navigators read the documents that OpenScene loads.
// Items are sorted into the global lists only after ActivateScene.
void Prepare() {
    // A fixed seed makes win32::rand give the same sequence in every run, so the walkers'
    // destinations are comparable between runs.
    win32::srand(5);
    gBench = std::make_unique<bench::BenchScene>("level-frame-bench");
    gFolder = gBench->folder;
    WriteSets();
    bench::WriteUtf16Document(gFolder / "effect.xml",
                              "<effects><effect name=\"fire\"><messages/></effect></effects>");
    std::string scene = "<root><objects>";
    std::string level = "<level><objects>";
    std::string graphs = "<graphs>";
    for (int i = 0; i < WALKERS; ++i) {
        const std::string name = "walker" + std::to_string(i);
        // Walkers fill the grid row by row: walker 13 starts at p5_1. With 40 walkers and 48
        // points no two share a start.
        const std::string start = PointName(i % GRID_X, (i / GRID_X) % GRID_Y);
        scene += "<object class=\"boss\" name=\"" + name + "\" orient=\"b\" start_point=\"" +
                 start + "\"><part name=\"body\"/><part name=\"head\" offs_y=\"-18\"/></object>";
        level += "<object name=\"" + name + "\" anim=\"walk\"/>";
        graphs += GraphXml(name);
    }
    for (int i = 0; i < EMITTERS; ++i) {
        const std::string name = "torch" + std::to_string(i);
        // The multipliers scatter the emitters while the remainders bound them: x stays within 20
        // to 779 and y within 30 to 569. Emitter 6 gets x = 20 + 822 % 760 = 82 and y = 30 + 534 =
        // 564.
        const int x = 20 + (i * 137) % 760;
        const int y = 30 + (i * 89) % 540;
        scene += "<object class=\"item\" name=\"" + name +
                 "\" effect=\"fire\" orient=\"b\" pos_x=\"" + std::to_string(x) + "\" pos_y=\"" +
                 std::to_string(y) + "\"><part name=\"torch\" " + "order0_x=\"" +
                 std::to_string(x) + "\" order0_y=\"" + std::to_string(y + 20) + "\" order1_x=\"" +
                 std::to_string(x + 10) + "\" order1_y=\"" + std::to_string(y + 20) +
                 "\" order2_x=\"" + std::to_string(x + 20) + "\" order2_y=\"" +
                 std::to_string(y + 20) + "\"/></object>";
        level += "<object name=\"" + name + "\" anim=\"idle\"/>";
    }
    scene += "</objects>" + graphs + "</graphs></root>";
    level += "</objects></level>";
    bench::WriteUtf16Document(gFolder / "scene.xml", scene);
    bench::WriteUtf16Document(gFolder / "level.xml", level);

    gBench->Start();
    gEngine = gBench->engine.get();
    gManager = &gBench->manager;
    LoadEffectDefinitions((gFolder / "effect.xml").c_str());
    // A soft 8 x 8 spark, brightest in the middle.
    gEngine->imageRegistry->loader = [](const std::string&) -> std::unique_ptr<Dovra::Image> {
        std::vector<uint32_t> pixels(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Doubling the coordinates puts the centre, which falls between pixels 3 and 4, on
                // a whole number. The four middle pixels have d = 2 and alpha 255 - 36 = 219; the
                // corners have d = 14 and alpha 3. The colour bits stay white, so only the alpha
                // varies across the picture.
                const int d = std::abs(2 * x - 7) + std::abs(2 * y - 7);
                pixels[size_t(y * 8 + x)] = uint32_t(std::max(0, 255 - d * 18)) << 24 | 0xFFFFFFu;
            }
        auto image = std::make_unique<Dovra::DDImage>(gEngine->display);
        image->SetPixels(pixels.data(), 8, 8, true);
        return image;
    };
    // The loader above ignores its path and builds the pixels itself, so this file's content has
    // no effect on the picture. The registered name must equal the textureId set in Sparks.
    bench::WriteUtf16Document(gFolder / "spark.png", "x");
    gEngine->imageRegistry->Register("spark", (gFolder / "spark.png").string());

    // Registered before the scene is opened, so that objects of class "boss" become QCMoveItem;
    // the dynamic_cast below depends on that to tell walkers from emitters.
    SetItemClass("boss", [] { return std::unique_ptr<QCItem>(std::make_unique<QCMoveItem>()); });
    gBoard = std::make_unique<enginetest::StubGameBoard>();
    gBench->OpenScene("scene.xml", "level.xml");
    // One navigator per walker name, loaded as the play board loads its own.
    for (int i = 0; i < WALKERS; ++i) {
        const std::string name = "walker" + std::to_string(i);
        // The walker's name is used for the navigator, its graph, its pick points and the board's
        // key, so all of them must stay equal.
        auto navigator = std::make_unique<WalkNavigator>(name);
        navigator->LoadSceneGraph(gBench->scene->selectSingleNode(u"root"));
        navigator->AddPickPoints(name);
        navigator->LoadLevelGraph(gBench->level->selectSingleNode(u"level"));
        gBoard->navigators[name] = std::move(navigator);
    }
    gBench->ActivateScene();
    for (auto& item : Items().items) {
        // Everything that is not a QCMoveItem is taken for an emitter. An item of another kind
        // added to the scene would have to carry an effect too, or the program ends here.
        if (auto* walker = dynamic_cast<QCMoveItem*>(item.get())) {
            gWalkers.push_back(walker);
        } else {
            if (item->Effect() == nullptr) {
                std::fprintf(stderr, "emitter %s has no effect\n", item->name.c_str());
                std::exit(1);
            }
            gEmitters.push_back(item.get());
            // posX + 10 is the middle point of the order line written for the emitter above.
            const ParticleSystemDesc desc = Sparks(float(item->posX + 10), float(item->posY));
            // The item's effect is the owner key. UpdateFrame passes the same pointer to
            // UpdateOwner to reach this system.
            gSystems.push_back(gEngine->particleSystems->Create(&desc, item->Effect()));
            gSystems.back()->emitting = true;
        }
    }
    // Sets the global time step that UpdateFrame hands to the particle systems, so it must be in
    // place before the first update.
    FrameSeconds = bench::STEP_SECONDS;
    gScreen = gEngine->Screen(800, 600);
}

// One play frame's update: the items (walkers advance), a new walk for every walker that stopped,
// and the emitters' particle systems.
void UpdateFrame() {
    // Items are updated first, so a walker that arrives in this frame gets its next walk in the
    // same frame. Prepare starts no walks; the first ones begin here.
    UpdateItems();
    for (QCMoveItem* walker : gWalkers) {
        if (!walker->IsMoving()) {
            // The remainders keep x in 0 to 7 and y in 0 to 5, so the name always belongs to a
            // point of the graph.
            const int x = win32::rand() % GRID_X;
            const int y = win32::rand() % GRID_Y;
            walker->WalkTo(PointName(x, y), 150.0f);
        }
    }
    for (QCItem* emitter : gEmitters)
        gEngine->particleSystems->UpdateOwner(emitter->Effect(), FrameSeconds);
}

// One draw: the parts in z-order (rebuilt when a walker moved), then every particle.
void DrawFrame(size_t& particles) {
    Dovra::Graphics g(gScreen.get());
    // Reads and clears the flag in one atomic step, so a move reported after this line is kept for
    // the next draw.
    const bool moved = gBoard->zOrderDirty.exchange(false);
    for (ZOrderedPart* part : gManager->GetDrawList(moved)) static_cast<QCItemPart*>(part)->Draw(g);
    // Starts from zero on each draw, so the benchmarks' "particles" counter shows the last frame's
    // number and not a total over all steps.
    particles = 0;
    for (ParticleSystem* system : gSystems) {
        system->Render(g);
        particles += system->Particles().size();
    }
}

void BM_LevelUpdate(benchmark::State& state) { bench::TimeSteps(state, UpdateFrame); }
BENCHMARK(BM_LevelUpdate)->Unit(benchmark::kMicrosecond);

// No update runs here, so the flag is raised before each draw; otherwise the first draw would
// clear it and the later ones would skip the rebuild. The walkers and particles stay as they were
// left.
void BM_LevelDraw(benchmark::State& state) {
    size_t particles = 0;
    bench::TimeSteps(state, [&] {
        // As after a frame in which walkers moved.
        gBoard->zOrderDirty = true;
        DrawFrame(particles);
    });
    state.counters["particles"] = double(particles);
}
BENCHMARK(BM_LevelDraw)->Unit(benchmark::kMicrosecond);

// The draw's shares: the z-order rebuild alone, the parts alone, the particles alone.
void BM_ZOrderRebuild(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gManager->GetDrawList(true).size());
}
BENCHMARK(BM_ZOrderRebuild)->Unit(benchmark::kMicrosecond);

// Passes false to draw from the list without asking for a rebuild, which leaves the cost of
// sorting to BM_ZOrderRebuild.
void BM_PartsDraw(benchmark::State& state) {
    bench::TimeSteps(state, [] {
        Dovra::Graphics g(gScreen.get());
        for (ZOrderedPart* part : gManager->GetDrawList(false))
            static_cast<QCItemPart*>(part)->Draw(g);
    });
}
BENCHMARK(BM_PartsDraw)->Unit(benchmark::kMicrosecond);

// The systems are not advanced between steps, so each step renders the same particles.
void BM_ParticlesDraw(benchmark::State& state) {
    bench::TimeSteps(state, [] {
        Dovra::Graphics g(gScreen.get());
        for (ParticleSystem* system : gSystems) system->Render(g);
    });
}
BENCHMARK(BM_ParticlesDraw)->Unit(benchmark::kMicrosecond);

// Unlike BM_LevelDraw this does not force the flag: whether the order is rebuilt depends on what
// the update just did.
void BM_LevelFrame(benchmark::State& state) {
    size_t particles = 0;
    bench::TimeSteps(state, [&] {
        UpdateFrame();
        DrawFrame(particles);
    });
    state.counters["particles"] = double(particles);
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// The 200 updates before timing cover 2 seconds at the 10 ms step, longer than the 1.5 second life
// set in Sparks, so particles are already dying as fast as new ones appear when timing begins.
int main(int argc, char** argv) {
    Prepare();
    // Let the emitters fill up before timing.
    for (int i = 0; i < 200; ++i) UpdateFrame();
    std::printf("level of %d walkers and %d particle systems\n", WALKERS, EMITTERS);
    bench::RunBesideStep(argc, argv,
                         {"BM_LevelUpdate", "BM_LevelDraw", "BM_ZOrderRebuild", "BM_PartsDraw",
                          "BM_ParticlesDraw", "BM_LevelFrame"},
                         "BM_LevelFrame");
    // Items go first, while the engine and board still exist. gBench goes last because it holds
    // the engine that made the screen and the systems. gWalkers and gEmitters must not be used
    // from here on.
    gBench->ClearItems();
    gSystems.clear();
    gBoard.reset();
    gScreen.reset();
    gBench.reset();
    return 0;
}
