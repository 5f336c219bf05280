/*
 * Builds the surroundings of each scene test and takes them down again, and gives tests short ways
 * to load a scene, run it and look at the outcome. SetUp starts the engine, enters the scratch
 * folder, loads the effects and resets clock, random numbers and log, in that order. A test then
 * loads a scene with its level settings and steps it with Frames. Items, class table, effects and
 * the debug log are shared by the whole process, so state left behind would reach the next test.
 */
#include "tests/engine/scene/SceneTestKit.h"

#include <cstdlib>

#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/GameClock.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "framework/render/ImageLib.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "tests/support/TestEnv.h"

namespace enginetest {

// Showing and hiding start the same timer, whose control runs its full 0.5 s, or 50 play frames.
const char16_t* const kSceneEffects =
        u"<effects>"
        u"<effect name=\"appear\"><timers>"
        u"<timer name=\"t\" type=\"usual\" ftime=\"0.5\" direction=\"forward\">"
        u"<control id=\"1\" type=\"range\" starttime=\"0\" endtime=\"0.5\" function=\"FrameA\" "
        u"active=\"true\"/></timer></timers><messages>"
        u"<message name=\"onshow\" command=\"start\" timer_id=\"t\"/>"
        u"<message name=\"onhide\" command=\"start\" timer_id=\"t\"/>"
        u"</messages></effect>"
        u"<effect name=\"quiet\"><messages>"
        u"<message name=\"render_ps\" command=\"call\" timer_id=\"RenderPSFunc\"/>"
        u"</messages></effect>"
        u"</effects>";

AnmSourceAnimation SheetAnimation(const std::string& name, int count, int fps, int mode,
                                  const std::string& sheet, int first) {
    const int size = sheet.find("big") != std::string::npos ? 40 : 20;
    AnmSourceAnimation animation;
    animation.name = name;
    animation.imageFile = sheet;
    animation.width = size + 10;
    animation.playMode = mode;
    animation.fps = fps;
    for (int i = first; i < first + count; ++i) {
        // Frames lie side by side in one row: first 4, count 4 and size 20 give x = 80, 100, 120
        // and 140.
        animation.frames.push_back({i * size, 0, size, size, 2, 3});
    }
    return animation;
}

void SceneTest::SetUp() {
    win32::CoInitialize(nullptr);
    engine = std::make_unique<SceneEngine>();
    ASSERT_TRUE(engine->StartDisplay());
    // The engine moved to its executable's folder; the scene's files live in the scratch folder.
    folder.emplace();
    std::string effects = WriteXml("scene/effect.xml", kSceneEffects);
    ASSERT_TRUE(LoadEffectDefinitions(effects.c_str()));
    // Each test's play starts at 0 on the play clock, as a level's does: the clock's floats
    // lose their hundredths once a long earlier test of the process left it far on.
    FrameSeconds = 0.01f;
    ResetGameClock();
    // A fixed seed makes random choices, and so the tests, repeat exactly.
    win32::srand(1);
    // Cleared last, so that Logged does not find lines written during the set-up.
    win32::ClearDebugOutputLog();
}

void SceneTest::TearDown() {
    // Items go before the tables and the engine they were made with, and the documents are
    // released before COM is closed.
    DeleteItems();
    ResetItemClasses();
    ClearNamedItems();
    documents.clear();
    FreeEffectDefinitions();
    FrameSeconds = 0.0f;
    folder.reset();
    engine.reset();
    host::Headless()->Reset();
    win32::CoUninitialize();
}

XmlNode SceneTest::OpenDocument(const std::string& relative, const std::u16string& text,
                                const char16_t* top) {
    std::string path = WriteXml(relative, text);
    // The document is kept until TearDown, so nodes handed out stay usable for the whole test. One
    // that does not open gives an empty node.
    documents.push_back(XmlOpenFile(path.c_str()));
    return documents.back() ? documents.back()->selectSingleNode(top) : XmlNode();
}

void SceneTest::LoadScene(const std::u16string& scene, const std::u16string& level) {
    // The level settings are matched to existing items by name, so the objects must be loaded
    // first.
    LoadLevelObjects(OpenDocument("scene/scene.xml", scene, u"root"));
    ApplyLevelSettingsToItems(OpenDocument("scene/level.xml", level, u"level"));
}

void SceneTest::Frames(int count) {
    for (int i = 0; i < count; ++i) UpdateItems();
}

std::unique_ptr<Dovra::MemoryImage> SceneTest::Canvas(int width, int height) {
    return engine->Screen(width, height);
}

bool SceneTest::Logged(const std::string& text) {
    return win32::DebugOutputLog().find(text) != std::string::npos;
}

void CompareGolden(const std::string& name, Dovra::MemoryImage& picture) {
    const int w = picture.width;
    const int h = picture.height;
    const uint32_t* pixels = picture.GetPixels();
    const std::string path = tovina::test::SourcePath("tests/data/engine/" + name + ".png");
    // Only the exact value "1" rewrites the picture; that run compares nothing.
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        Dovra::ImageLib::Image golden;
        ASSERT_TRUE(golden.Allocate(w, h));
        std::copy(pixels, pixels + size_t(w) * size_t(h), golden.pixels.get());
        ASSERT_TRUE(Dovra::ImageLib::SavePng(path, golden)) << Dovra::ImageLib::ErrorText();
        return;
    }
    auto golden = Dovra::ImageLib::LoadPng(path);
    ASSERT_TRUE(golden) << Dovra::ImageLib::ErrorText();
    // The sizes must agree before the loop, which uses one index for both pixel arrays. The first
    // differing pixel ends the comparison.
    ASSERT_EQ(golden->width, w);
    ASSERT_EQ(golden->height, h);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        ASSERT_EQ(pixels[i], golden->pixels[i])
                << name << " pixel (" << i % size_t(w) << "," << i / size_t(w) << ")";
}

} // namespace enginetest
