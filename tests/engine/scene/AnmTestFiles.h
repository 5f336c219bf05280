#pragma once
// ANM animation sets for the scene tests, written with the project's ANM writer into "anm\" under
// the scratch folder, and a working folder switched to the scratch folder so that the engine's
// relative paths ("anm\<set>.anm") find them on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/base/XmlTestFiles.h"
#include "tools/anm/AnmWriter.h"

namespace enginetest {

// An animation of `count` frames; frame i is the rectangle (i * w, 0, w, h) drawn at (0, 0).
inline AnmSourceAnimation Strip(const std::string& name, int count, int fps, int mode,
                                const std::string& image = "images\\strip.png", int w = 10,
                                int h = 10) {
    AnmSourceAnimation animation;
    animation.name = name;
    animation.imageFile = image;
    animation.width = w;
    animation.playMode = mode;
    animation.fps = fps;
    for (int i = 0; i < count; ++i) {
        animation.frames.push_back({i * w, 0, w, h, 0, 0});
    }
    return animation;
}

inline void SaveTestSet(const std::string& setName,
                        const std::vector<AnmSourceAnimation>& animations) {
    ASSERT_TRUE(SaveAnmSet(ScratchFile("anm/" + setName + ".anm"), animations)) << setName;
}

// Runs the test in the scratch folder and goes back afterwards.
class InScratchFolder {
public:
    InScratchFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(tovina::test::ScratchDir());
    }
    ~InScratchFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

} // namespace enginetest
