// Loading the end-to-end fixture's "Init" group (tests/data/e2e, packed into archives at start):
// cold, where every image is decoded again, and warm, where the shared images are still there,
// beside decoding the same image files directly through the image loader. Prints images per
// second of each and the cold load's time over the direct decodes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "framework/base/PakArchiveWriter.h"
#include "framework/base/PakInterface.h"
#include "framework/core/DSoundManager.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/ResourceManager.h"
#include "framework/render/ImageLib.h"

namespace {

namespace fs = std::filesystem;

// The image records of the group (the font's glyph sheet comes on top of them).
const char* const kImages[] = {"images/back", "images/logo"};
constexpr int kImageCount = 2;

struct Fixture {
    fs::path folder;
    std::unique_ptr<Dovra::PakInterface> archives;
    std::unique_ptr<Dovra::DovraAppBase> app;
    std::unique_ptr<Dovra::ResourceManager> manager;
};

Fixture* gFixture = nullptr;

bool Prepare() {
    char pattern[] = "/tmp/resource-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    auto* f = new Fixture;
    f->folder = pattern;
    f->archives = std::make_unique<Dovra::PakInterface>();
    for (const char* name : {"loc", "data"}) {
        Dovra::PakArchiveWriter writer;
        const std::string pak = (f->folder / (std::string(name) + ".pak")).string();
        if (!writer.AddFolder(std::string(TOVINA_SOURCE_DIR) + "/tests/data/e2e/" + name) ||
            !writer.Write(pak) || !f->archives->MountArchive(pak)) {
            std::fprintf(stderr, "cannot pack the fixture: %s\n", writer.ErrorText().c_str());
            return false;
        }
    }
    f->app = std::make_unique<Dovra::DovraAppBase>();
    // Silent: sounds are accepted without being decoded, so the images and the font are measured.
    f->app->soundManager = new Dovra::DSoundManager(nullptr, false);
    f->manager = std::make_unique<Dovra::ResourceManager>(f->app.get());
    if (!f->manager->LoadManifest("properties\\resources.xml")) {
        std::fprintf(stderr, "%s\n", f->manager->LastError().c_str());
        return false;
    }
    gFixture = f;
    return true;
}

void CleanUp() {
    if (!gFixture) return;
    gFixture->manager->FreeGroup("");
    gFixture->manager.reset();
    gFixture->app.reset();
    gFixture->archives.reset();
    fs::remove_all(gFixture->folder);
    delete gFixture;
    gFixture = nullptr;
}

void BM_InitGroupCold(benchmark::State& state) {
    Fixture& f = *gFixture;
    for (auto _ : state) {
        if (!f.manager->LoadGroup("Init")) state.SkipWithError(f.manager->LastError().c_str());
        state.PauseTiming();
        f.manager->FreeGroup("Init");
        f.app->FreeUnusedSharedImages();
        state.ResumeTiming();
    }
    state.counters["images/s"] =
            benchmark::Counter(double(kImageCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InitGroupCold)->Unit(benchmark::kMicrosecond);

void BM_InitGroupWarm(benchmark::State& state) {
    Fixture& f = *gFixture;
    for (auto _ : state) {
        if (!f.manager->LoadGroup("Init")) state.SkipWithError(f.manager->LastError().c_str());
        state.PauseTiming();
        // Freed without the cleanup pass: the next load finds the shared images still there.
        f.manager->FreeGroup("Init");
        state.ResumeTiming();
    }
    f.app->FreeUnusedSharedImages();
    state.counters["images/s"] =
            benchmark::Counter(double(kImageCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InitGroupWarm)->Unit(benchmark::kMicrosecond);

void BM_DecodeDirectly(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* path : kImages) {
            auto image = Dovra::ImageLib::LoadImageFile(path, true);
            if (!image) state.SkipWithError(path);
            benchmark::DoNotOptimize(image.get());
        }
    }
    state.counters["images/s"] =
            benchmark::Counter(double(kImageCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeDirectly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Prepare()) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    CleanUp();
    auto seconds = [&](const char* name) {
        auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    for (const char* name : {"BM_InitGroupCold", "BM_InitGroupWarm", "BM_DecodeDirectly"})
        if (seconds(name) > 0)
            std::printf("%s: %.0f images/s\n", name + 3, kImageCount / seconds(name));
    if (seconds("BM_InitGroupCold") > 0 && seconds("BM_DecodeDirectly") > 0)
        std::printf("cold group load / direct decodes = %.2fx (the group also loads a font and "
                    "its sheet, and prepares each image)\n",
                    seconds("BM_InitGroupCold") / seconds("BM_DecodeDirectly"));
    benchmark::Shutdown();
    return 0;
}
