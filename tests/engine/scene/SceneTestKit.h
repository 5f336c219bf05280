#pragma once
// What the scene tests share: the scene engine (tests/engine/scene/SceneEngine.h), the working
// folder in the scratch folder so that animation sets ("anm\<part>.anm", written by the ANM writer)
// and documents are found there, play frames of 10 ms, and a clean item registry, class table and
// effect table around every test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/QCEngine.h"
#include "engine/base/XmlAccess.h"
#include "framework/render/MemoryImage.h"
#include "tests/engine/effects/EffectRecorder.h"
#include "tests/engine/scene/AnmTestFiles.h"
#include "tests/engine/scene/SceneEngine.h"

namespace enginetest {

// An animation on a sprite sheet: frames `first` .. `first + count - 1` of the sheet.
AnmSourceAnimation SheetAnimation(const std::string& name, int count, int fps, int mode,
                                  const std::string& sheet = "images\\sheet.png", int first = 0);

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes and opens a document (UTF-16 with the mark) in the scratch folder; its top element.
    XmlNode OpenDocument(const std::string& relative, const std::u16string& text,
                         const char16_t* top);
    // Loads a scene's objects, then applies a level document to them.
    void LoadScene(const std::u16string& scene, const std::u16string& level);
    // Runs play frames: UpdateItems.
    void Frames(int count);
    // A black display picture of the given size.
    std::unique_ptr<Dovra::MemoryImage> Canvas(int width, int height);
    static bool Logged(const std::string& text);

    std::unique_ptr<SceneEngine> engine;
    std::optional<InScratchFolder> folder;
    EffectRecorder recorder;
    std::vector<std::unique_ptr<XmlDocument>> documents;
};

// The effects the scene tests give items and parts: "appear" has an "onshow" message that starts
// a timer calling FrameA; "quiet" has only a "render_ps" call.
extern const char16_t* const kSceneEffects;

// Compares a picture with tests/data/engine/<name>.png, or writes it there when
// TOVINA_UPDATE_GOLDEN=1.
void CompareGolden(const std::string& name, Dovra::MemoryImage& picture);

} // namespace enginetest
