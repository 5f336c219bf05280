// The sample café as the game reads it: the three archives mount in the game's reader, every
// document parses through the engine's XML access with the top element the game looks for, every
// animation set and image and every sound decodes with the readers the game uses, and the whole
// data set stays small.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/XmlAccess.h"
#include "engine/scene/AnmSet.h"
#include "framework/base/PakInterface.h"
#include "framework/render/ImageLib.h"
#include "platform/squall/SampleDecoder.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "tests/tools/SampleArchives.h"

namespace {

// Mounts all the archives together in one reader before a test. An archive that does not mount
// fails SetUp fatally, so the test body is skipped, while TearDown still runs and balances
// CoInitialize.
class SampleData : public ::testing::Test {
protected:
    void SetUp() override {
        win32::CoInitialize(nullptr);
        for (const std::string& archive : SampleFiles::ArchiveNames()) {
            ASSERT_TRUE(reader.MountArchive(toolstest::ArchiveFolder() + "/" + archive + ".pak"))
                    << archive;
        }
    }
    void TearDown() override { win32::CoUninitialize(); }

    Dovra::PakInterface reader;
};

TEST_F(SampleData, DocumentsParseThroughTheEngineWithTheirTopElements) {
    struct Case {
        const char* file;
        const char16_t* top;
        const char16_t* inside; // a node the game reads below the top element
    };
    const Case cases[] = {
            {"cfg\\loc.xml", u"root", u"loc"},
            {"cfg\\cfg.xml", u"root", u"perses/pers"},
            {"cfg\\ui.xml", u"root", u"element"},
            {"cfg\\effect.xml", u"effects", u"effect/timers/timer"},
            {"cfg\\scene.xml", u"root", u"objects/object/part"},
            {"cfg\\l1.xml", u"level", u"events_queue/time_point"},
            {"cfg\\l2.xml", u"level", u"params"},
            {"cfg\\l3.xml", u"level", u"achparams"},
            {"cfg\\e1.xml", u"level", u"events_queue/stages/stage/time_point_template"},
            {"properties\\resources.xml", u"ResourceManifest", u"Resources/Image"},
    };
    for (const Case& c : cases) {
        // Emptied before each file, so the log printed for a null document speaks of this file
        // only.
        win32::ClearDebugOutputLog();
        std::unique_ptr<XmlDocument> document = XmlOpenFile(c.file);
        ASSERT_NE(document, nullptr) << c.file << ": " << win32::DebugOutputLog();
        // The top element must be found before anything is asked of it, hence ASSERT here and
        // EXPECT for the node below it.
        XmlNode top = document->selectSingleNode(c.top);
        ASSERT_TRUE(top) << c.file;
        EXPECT_TRUE(top.selectSingleNode(c.inside)) << c.file;
    }
}

TEST_F(SampleData, AnimationSetsImagesAndSoundsDecode) {
    SampleFiles files;
    std::string error;
    ASSERT_TRUE(toolstest::LoadSampleArchives(toolstest::ArchiveFolder(), files, error)) << error;
    int sets = 0, images = 0, sounds = 0;
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        for (const auto& [name, bytes] : files.Archive(archive)) {
            std::string ext = name.substr(name.rfind('.') + 1);
            if (ext == "anm") {
                AnmSet set;
                EXPECT_TRUE(set.Parse(bytes.data(), bytes.size())) << name << set.ErrorText();
                EXPECT_GT(set.Count(), 0) << name;
                ++sets;
            } else if (ext == "png") {
                // Through the archive, as the game loads it.
                Dovra::ImageLib::ImagePtr image = Dovra::ImageLib::LoadImageFile(name, false);
                ASSERT_NE(image, nullptr) << name << ": " << Dovra::ImageLib::ErrorText();
                EXPECT_GT(image->width, 0);
                ++images;
            } else if (ext == "ogg" || ext == "wav") {
                squall::SampleDecoder decoder;
                EXPECT_TRUE(decoder.Decode(bytes.data(), bytes.size()))
                        << name << ": " << decoder.ErrorText();
                ++sounds;
            }
        }
    }
    // The loop above checks nothing when it meets no file of a kind, so these floors keep the test
    // from passing on emptied archives: 20 animation sets would fail, 21 pass.
    EXPECT_GT(sets, 20);
    EXPECT_GT(images, 40);
    EXPECT_GT(sounds, 20);
}

// Measures the .pak files as they lie on disk, not the members inside them. The sum must stay
// below 20 * 1024 * 1024 = 20971520 bytes. The fixture has already mounted the same paths, so a
// missing archive is reported there before file_size could throw.
TEST_F(SampleData, TheThreeArchivesStayUnderTwentyMegabytes) {
    uintmax_t total = 0;
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        total += std::filesystem::file_size(toolstest::ArchiveFolder() + "/" + archive + ".pak");
    }
    EXPECT_LT(total, 20u * 1024 * 1024);
}

} // namespace
