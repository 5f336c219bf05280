#pragma once
// The start-up and the end that the scene benchmarks share: a temporary folder of their own that
// becomes the working folder (so "anm\<set>.anm" and the documents written there are found), a
// scene engine with a display on the headless desktop, a scene document and a level document
// loaded into the item registry with the z-order registered and the items active, and the
// timings printed beside the 10 ms play step.
//
// Order of use: construct (the folder exists, nothing else), write the files, Start (the engine;
// a program without a display ends here), then OpenScene and ActivateScene (a program hands its
// items what they need in between, such as walk graphs). At the end ClearItems before anything
// the items point at goes (a board, particle systems), then the object's end removes the rest.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "bench/BenchFiles.h"
#include "bench/RatioReporter.h"
#include "engine/base/XmlAccess.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/ZOrderManager.h"
#include "platform/win32/Threads.h"
#include "tests/engine/scene/SceneEngine.h"

namespace bench {

class BenchScene {
public:
    explicit BenchScene(const std::string& prefix) {
        win32::CoInitialize(nullptr);
        folder = MakeTemporaryFolder(prefix);
    }

    ~BenchScene() {
        ClearItems();
        scene.reset();
        level.reset();
        FreeEffectDefinitions();
        if (!startFolder.empty()) std::filesystem::current_path(startFolder);
        engine.reset();
        std::filesystem::remove_all(folder);
    }

    BenchScene(const BenchScene&) = delete;
    BenchScene& operator=(const BenchScene&) = delete;

    // Makes the engine (a plain scene engine unless one is handed in), starts its display and
    // moves into the folder.
    void Start(std::unique_ptr<enginetest::SceneEngine> made = nullptr) {
        engine = made ? std::move(made) : std::make_unique<enginetest::SceneEngine>();
        if (!engine->StartDisplay()) {
            std::fprintf(stderr, "no display\n");
            std::exit(1);
        }
        startFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }

    // Opens both documents of the folder, creates the scene's items and applies the level to them.
    void OpenScene(const std::string& sceneFile, const std::string& levelFile) {
        scene = XmlOpenFile((folder / sceneFile).c_str());
        level = XmlOpenFile((folder / levelFile).c_str());
        if (!scene || !level) {
            std::fprintf(stderr, "cannot open %s or %s\n", sceneFile.c_str(), levelFile.c_str());
            std::exit(1);
        }
        LoadLevelObjects(scene->selectSingleNode(u"root"));
        ApplyLevelSettingsToItems(level->selectSingleNode(u"level"));
    }

    // Registers the items' parts with the z-order and activates the items.
    void ActivateScene() {
        ZOrderManagerInstance = &manager;
        RegisterItemsZOrder();
        ActivateItems();
    }

    void ClearItems() {
        if (ZOrderManagerInstance == &manager) ZOrderManagerInstance = nullptr;
        manager.Clear();
        DeactivateItems();
        DeleteItems();
    }

    std::filesystem::path folder;
    std::unique_ptr<enginetest::SceneEngine> engine;
    std::unique_ptr<XmlDocument> scene;
    std::unique_ptr<XmlDocument> level;
    ZOrderManager manager;

private:
    std::filesystem::path startFolder;
};

// One line per benchmark that ran: its wall-clock time per iteration beside the play step, and
// its processor time (the steadier figure on a busy machine).
inline void PrintBesideStep(const RatioReporter& reporter, std::initializer_list<const char*> names,
                            double stepSeconds) {
    for (const char* name : names) {
        const auto found = reporter.seconds.find(name);
        if (found == reporter.seconds.end()) continue;
        const double cpu = reporter.cpuSeconds.at(name);
        std::printf(
                "%-18s %8.3f ms  = %5.1f%% of the %g ms frame step (processor %.3f ms = %.1f%%)\n",
                name, found->second * 1e3, 100.0 * found->second / stepSeconds, stepSeconds * 1e3,
                cpu * 1e3, 100.0 * cpu / stepSeconds);
    }
}

} // namespace bench
