// A scene of 150 items with 400 animated parts (some mirrored, tinted, translucent, scaled or
// repeated, 20 walkers whose parts move through the order every frame): one play frame (the items'
// update, the draw list with the walkers placed, every part drawn in z-order into an 800 x 600
// display picture), and the z-order rebuild of the whole scene. Prints frames per second, the
// rebuild time, and the frame's time against one memcpy of the 800 x 600 screen.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "bench/BenchScene.h"
#include "bench/RatioReporter.h"
#include "bench/ScreenMemcpy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/GameClock.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/ZOrderManager.h"
#include "framework/render/Graphics.h"
#include "platform/win32/Threads.h"
#include "tests/engine/scene/SceneEngine.h"
#include "tools/anm/AnmWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int ITEMS = 150;
constexpr int WALKERS = 20;
constexpr int PART_SETS = 8;

class Walker : public QCItem {
public:
    bool IsMovable() const override { return true; }
};

std::unique_ptr<bench::BenchScene> gBench;
fs::path gFolder;
ZOrderManager* gManager = nullptr;
int gParts = 0;

// Sets "part0" .. "part7", each with a looping "ridle" of 10 frames and a "rwalk" of 6.
void WriteSets() {
    fs::create_directories(gFolder / "anm");
    for (int s = 0; s < PART_SETS; ++s) {
        const std::string name = "part" + std::to_string(s);
        const bool big = s % 4 == 3;
        const int size = big ? 40 : 20;
        const std::string sheet = big ? "images\\big.png" : "images\\sheet.png";
        std::vector<AnmSourceAnimation> animations;
        for (const char* shortName : {"idle", "walk"}) {
            AnmSourceAnimation animation;
            // Every item faces right ("r", or "mr" mirrored).
            animation.name = name + "r" + shortName;
            animation.imageFile = sheet;
            animation.width = size + 6;
            animation.playMode = 0;
            animation.fps = 12;
            const int count = shortName[0] == 'i' ? 10 : 6;
            for (int f = 0; f < count; ++f)
                animation.frames.push_back({f * size, 0, size, size, 3, 2});
            animations.push_back(animation);
        }
        SaveAnmSet((gFolder / "anm" / (name + ".anm")).string(), animations);
    }
}

// A part element with an order line under the item (walkers' parts share their item's line).
std::string PartXml(int set, int x, int y, int index, bool walker) {
    const std::string n = std::to_string(index);
    std::string xml = "<part name=\"part" + std::to_string(set) + "\" offs_x=\"" +
                      std::to_string(index * 6) + "\" offs_y=\"" + std::to_string(-index * 4) +
                      "\" scale_point_x=\"10\" scale_point_y=\"10\"";
    const int y0 = y + 20 - (walker ? 0 : index);
    xml += " order0_x=\"" + std::to_string(x) + "\" order0_y=\"" + std::to_string(y0) +
           "\" order1_x=\"" + std::to_string(x + 15) + "\" order1_y=\"" + std::to_string(y0) +
           "\" order2_x=\"" + std::to_string(x + 30) + "\" order2_y=\"" + std::to_string(y0) +
           "\"/>";
    return xml;
}

void Prepare() {
    gBench = std::make_unique<bench::BenchScene>("scene-bench");
    gFolder = gBench->folder;
    WriteSets();
    std::string scene = "<root><objects>";
    std::string level = "<level><objects>";
    for (int i = 0; i < ITEMS; ++i) {
        const bool walker = i < WALKERS;
        // 100 items of 3 parts and 50 of 2: 400 parts.
        const int parts = i < 100 ? 3 : 2;
        const int x = 10 + (i * 53) % 740;
        const int y = 20 + (i * 97) % 540;
        const std::string name = "item" + std::to_string(i);
        scene += "<object class=\"" + std::string(walker ? "boss" : "item") + "\" name=\"" + name +
                 "\" pos_x=\"" + std::to_string(x) + "\" pos_y=\"" + std::to_string(y) +
                 "\" orient=\"" + (i % 3 == 0 ? "mr" : "r") + "\">";
        for (int p = 0; p < parts; ++p, ++gParts)
            scene += PartXml((i + p) % PART_SETS, x, y, p, walker);
        scene += "</object>";
        level += "<object name=\"" + name + "\" anim=\"" + (walker ? "walk" : "idle") + "\"/>";
    }
    scene += "</objects></root>";
    level += "</objects></level>";
    bench::WriteUtf16Document(gFolder / "scene.xml", scene);
    bench::WriteUtf16Document(gFolder / "level.xml", level);

    gBench->Start();
    gManager = &gBench->manager;
    SetItemClass("boss", [] { return std::unique_ptr<QCItem>(std::make_unique<Walker>()); });
    gBench->OpenScene("scene.xml", "level.xml");
    gBench->ActivateScene();
    // A few looks of every kind.
    int k = 0;
    for (auto& item : Items().items) {
        for (auto& part : item->parts) {
            switch (k++ % 7) {
            case 1:
                part->alpha = 0.6f;
                break;
            case 2:
                part->color = 0xFFFF8040u;
                break;
            case 3:
                part->scale = 1.25f;
                break;
            case 4:
                part->repeatCount = 2;
                part->repeatStepX = 12;
                break;
            default:
                break;
            }
        }
    }
    Items().items[40]->hovered = true;
    FrameSeconds = 0.01f;
}

void BM_SceneFrame(benchmark::State& state) {
    auto screen = gBench->engine->Screen(800, 600);
    size_t drawn = 0;
    int frame = 0;
    for (auto _ : state) {
        // The walkers move, so their parts are placed again in every draw list.
        for (int w = 0; w < WALKERS; ++w)
            Items().items[size_t(w)]->posX = 10 + (frame + w * 37) % 740;
        ++frame;
        UpdateItems();
        Dovra::Graphics g(screen.get());
        const std::vector<ZOrderedPart*>& order = gManager->GetDrawList(true);
        for (ZOrderedPart* part : order) static_cast<QCItemPart*>(part)->Draw(g);
        drawn = order.size();
        benchmark::ClobberMemory();
    }
    state.counters["parts"] = double(drawn);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

void BM_ZOrderRebuild(benchmark::State& state) {
    for (auto _ : state) {
        gManager->Clear();
        RegisterItemsZOrder();
        benchmark::DoNotOptimize(gManager->StaticOrder().size());
    }
}
BENCHMARK(BM_ZOrderRebuild)->Unit(benchmark::kMicrosecond);

using bench::BM_ScreenMemcpy;
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    Prepare();
    std::printf("scene of %zu items with %d parts\n", Items().items.size(), gParts);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.seconds.count("BM_SceneFrame")) {
        std::printf("frames per second (update, draw list, draw): %.0f\n",
                    1.0 / reporter.seconds["BM_SceneFrame"]);
        if (reporter.seconds.count("BM_ScreenMemcpy")) {
            std::printf("frame / memcpy of the 800 x 600 screen: %.1f\n",
                        reporter.seconds["BM_SceneFrame"] / reporter.seconds["BM_ScreenMemcpy"]);
        }
    }
    if (reporter.seconds.count("BM_ZOrderRebuild")) {
        std::printf("z-order rebuild of the scene: %.0f us\n",
                    reporter.seconds["BM_ZOrderRebuild"] * 1e6);
    }
    benchmark::Shutdown();
    gBench.reset();
    return 0;
}
