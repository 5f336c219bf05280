// Loading groups of resources: images through the shared images (alpha images and grids, shared
// records, what each record asks of its image), sounds through a recording sound manager, system,
// image and copied fonts; lookups that throw and those that do not; freeing, counted.
#include <gtest/gtest.h>

#include <set>

#include "framework/core/DSoundManager.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/SoundManager.h"
#include "framework/render/DDImage.h"
#include "framework/render/ImageFont.h"
#include "framework/render/SysFont.h"
#include "tests/core/ResourceTestSupport.h"
#include "tests/core/SoundTestSupport.h"

using namespace Dovra;
using restest::Manifest;
using restest::WriteText;

namespace {

// Records what the manager asks; ids are handed out from 0 up to a limit.
class RecordingSounds : public SoundManager {
public:
    // The ids now holding a sound. FindFreeSoundId skips them and CountLoadedSounds returns their
    // number, so LoadSoundInto and UnloadSound must keep the set in step.
    std::set<int> loaded;
    // One text per request in call order, such as "load 0 <folder>/click". Tests compare the
    // entire list, so a request too many or in the wrong place fails them as much as a lost one.
    std::vector<std::string> calls;
    // Names whose load is to fail. They are matched against the full name the manager passes,
    // which includes the default path, so a test inserts dir + "/b" and not "b".
    std::set<std::string> missing;
    // Exclusive upper bound of the ids handed out. A test lowers it to run out of ids without
    // loading many sounds.
    int limit = kMaxSounds;

    bool IsReady() override { return true; }
    int LoadNamedSound(const std::string&) override { return -1; }
    bool LoadSoundInto(int id, const std::string& name) override {
        // Logged before the check for a missing name, so a failed attempt shows up in the calls
        // too. Its id stays out of the loaded set and is free for the next load.
        calls.push_back("load " + std::to_string(id) + " " + name);
        if (missing.count(name)) return false;
        loaded.insert(id);
        return true;
    }
    void UnloadSound(int id) override {
        calls.push_back("unload " + std::to_string(id));
        loaded.erase(id);
    }
    void SetEffectsVolume(double) override {}
    bool SetDefaultVolume(int id, double volume) override {
        // std::to_string writes a double with six decimals, which is why the expected text for 0.5
        // reads "volume 0 0.500000".
        calls.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
        return true;
    }
    bool SetDefaultPan(int id, int pan) override {
        calls.push_back("pan " + std::to_string(id) + " " + std::to_string(pan));
        return true;
    }
    SoundInstance* NewInstance(int) override { return nullptr; }
    void UnloadAllSounds() override { loaded.clear(); }
    void ReleaseAllInstances() override {}
    double GetSystemVolume() override { return 1.0; }
    void SetSystemVolume(double) override {}
    void SpareHook() override {}
    void SetOwnerWindow(win32::HWND, bool) override {}
    void StopAll() override {}
    // Gives the lowest free id: with 0 and 1 loaded the answer is 2, and after unloading 0 it is 0
    // again. When no id below the limit is free the answer is -1, which the manager reports as
    // "Out of free sound ids".
    int FindFreeSoundId() override {
        for (int i = 0; i < limit; ++i)
            if (!loaded.count(i)) return i;
        return -1;
    }
    int CountLoadedSounds() override { return int(loaded.size()); }
};

// The manager under test with two openings: the sound manager can be swapped for the recording
// one, and the loaded hook notes what was loaded and in which order. The inherited constructor
// takes the application.
class TestManager : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    // Not owned. While it is null the base class picks the sound manager, which is how the tests
    // with a real DSoundManager get to the application's own.
    RecordingSounds* sounds = nullptr;
    // Ids in the order the loads finished. Tests clear it before a second load to see what that
    // load alone adds.
    std::vector<std::string> loadedIds;

protected:
    SoundManager* SoundManagerInUse() override {
        return sounds ? sounds : ResourceManager::SoundManagerInUse();
    }
    void OnResourceLoaded(BaseRes* record) override { loadedIds.push_back(record->id); }
};

// Counts how often an image file is really read, which shows whether records share one image or a
// repeated load goes back to the file.
class CountingApp : public DovraAppBase {
public:
    std::unique_ptr<DDImage> LoadImageFile(const std::string& path, bool rescan) override {
        // Counted before the base class does the work, so a file that cannot be read counts as an
        // attempt too.
        ++decodes;
        return DovraAppBase::LoadImageFile(path, rescan);
    }
    int decodes = 0;
};

// Gives each test its own application, recording sounds, manager and folder. A test writes its
// files, declares them with Declare, then loads groups and looks at the records through
// ImageRecord and Loaded.
class ResourceLoading : public ::testing::Test {
protected:
    void SetUp() override {
        dir = restest::TestFolder("loading");
        manager.sounds = &sounds;
    }
    void TearDown() override {
        // The groups let go of their images first. The cleanup after it removes shared images
        // nobody uses, so in the reverse order it would still find them in use.
        manager.FreeGroup("");
        app.FreeUnusedSharedImages();
    }

    // The manifest with one section "G" holding the elements, paths under the test folder.
    void Declare(const std::string& elements, const std::string& group = "G") {
        // The counter gives a new file name per call, so a test can declare several groups one
        // after the other in the same manager.
        const std::string path = dir + "/manifest" + std::to_string(++count) + ".xml";
        // With the test folder as default path an element's "a.png" becomes dir + "/a.png". The
        // error texts and sound names expected below therefore begin with dir.
        WriteText(path, Manifest("<Resources id=\"" + group + "\"><SetDefaults path=\"" + dir +
                                 "\"/>" + elements + "</Resources>"));
        // A failed ASSERT leaves only this helper. The calling test goes on, so its later failures
        // may just follow from this one.
        ASSERT_TRUE(manager.LoadManifest(path)) << manager.LastError();
    }
    // The id must have been declared, since at() throws for an unknown one. The cast relies on the
    // image map holding nothing but image records.
    ResourceManager::ImageRes* ImageRecord(const std::string& id) {
        return static_cast<ResourceManager::ImageRes*>(manager.ImageRecords().at(id).get());
    }
    // Null while the record holds no image, so the tests use it to ask whether a record is loaded.
    // It does not load anything itself, unlike FindImage.
    MemoryImage* Loaded(const std::string& id) { return ImageRecord(id)->image.GetEntryImage(); }
    // Cleans up before counting, so the result is the number of shared images still in use. The
    // call changes state: an entry left without a user is gone afterwards.
    int LiveSharedImages() {
        app.FreeUnusedSharedImages();
        return int(app.sharedImages.size());
    }

    // The application and the sounds are declared before the manager that points to them. Members
    // are destroyed in reverse order, so both outlive it.
    CountingApp app;
    RecordingSounds sounds;
    TestManager manager{&app};
    std::string dir;
    int count = 0;
};

} // namespace

// A name without a section counts as a group with nothing to do: the load succeeds, marks the name
// as loaded and leaves no error behind.
TEST_F(ResourceLoading, AGroupNoSectionDeclaresLoadsAtOnce) {
    EXPECT_TRUE(manager.LoadGroup("Nothing"));
    EXPECT_TRUE(manager.IsGroupLoaded("Nothing"));
    EXPECT_EQ(manager.LastError(), "");
}

TEST_F(ResourceLoading, AGroupLoadsInOrderAndASecondLoadLoadsNothing) {
    // The two files differ in width, so the checks below also show that each record got its own
    // file.
    restest::WritePng(dir + "/a.png", 4, 3);
    restest::WritePng(dir + "/b.png", 2, 2);
    Declare("<Image path=\"a.png\"/><Sound path=\"click\" volume=\"0.5\" pan=\"20\"/>"
            "<Sound path=\"quiet\"/><Image path=\"b.png\"/><Image path=\"!program\" id=\"prog\"/>");
    // The section is called "G" and is loaded as "g": group names are compared without case here
    // too.
    ASSERT_TRUE(manager.LoadGroup("g")) << manager.LastError();
    EXPECT_TRUE(manager.IsGroupLoaded("g"));
    // Images and sounds come in the order of the manifest, not kind by kind. "prog" is absent
    // because the hook is not called for a record that was skipped.
    EXPECT_EQ(manager.loadedIds, (std::vector<std::string>{"a", "click", "quiet", "b"}));
    EXPECT_EQ(Loaded("a")->width, 4);
    EXPECT_EQ(Loaded("b")->width, 2);
    // The program's own image is skipped; it holds nothing until the program gives it one.
    EXPECT_EQ(Loaded("prog"), nullptr);
    // Absent volume and pan 0 leave the sound manager's defaults.
    EXPECT_EQ(sounds.calls,
              (std::vector<std::string>{"load 0 " + dir + "/click", "volume 0 0.500000", "pan 0 20",
                                        "load 1 " + dir + "/quiet"}));
    // The ids follow from the free id search: "click" finds nothing loaded and takes 0, "quiet"
    // then takes 1.
    EXPECT_EQ(manager.SoundOrThrow("click"), 0);
    EXPECT_EQ(manager.SoundOrThrow("quiet"), 1);

    // The count is kept and the list cleared, so that the second LoadGroup is measured alone. It
    // must neither read a file nor report a record.
    const int decodes = app.decodes;
    manager.loadedIds.clear();
    EXPECT_TRUE(manager.LoadGroup("G"));
    EXPECT_EQ(app.decodes, decodes);
    EXPECT_TRUE(manager.loadedIds.empty());
}

TEST_F(ResourceLoading, AMissingImageStopsTheGroupAndARetryLoadsTheRest) {
    restest::WritePng(dir + "/one.png", 2, 2);
    restest::WritePng(dir + "/three.png", 2, 2);
    Declare("<Image path=\"one.png\"/><Image path=\"two.png\"/><Image path=\"three.png\"/>");
    // Loading ends at the first failure. "one" came before it and keeps its image, while "three"
    // is not tried although its file exists.
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.LastError(), "Failed to load image: " + dir + "/two.png");
    EXPECT_FALSE(manager.IsGroupLoaded("G"));
    EXPECT_NE(Loaded("one"), nullptr);
    EXPECT_EQ(Loaded("two"), nullptr);
    EXPECT_EQ(Loaded("three"), nullptr);
    EXPECT_THROW(manager.ImageOrThrow("three"), ResourceManagerException);

    // The failed file's empty shared entry goes with the next cleanup; then a retry finds it.
    app.FreeUnusedSharedImages();
    // The file has to appear before the retry. The retry then fills the two records still without
    // an image and marks the group as loaded.
    restest::WritePng(dir + "/two.png", 2, 2);
    EXPECT_TRUE(manager.LoadGroup("G")) << manager.LastError();
    EXPECT_NE(Loaded("two"), nullptr);
    EXPECT_NE(Loaded("three"), nullptr);
}

TEST_F(ResourceLoading, ADamagedImageFailsWithItsPath) {
    // The file exists and begins with the PNG signature, but no valid chunk follows. The failure
    // thus comes from reading the picture, not from finding the file, and gives the same text.
    WriteText(dir + "/broken.png", "\x89PNG\r\n\x1a\n this is not a picture");
    Declare("<Image path=\"broken.png\"/>");
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.LastError(), "Failed to load image: " + dir + "/broken.png");
}

TEST_F(ResourceLoading, RecordsOfOneFileAndVariantShareOneImage) {
    restest::WritePng(dir + "/ball.png", 3, 3);
    // Two groups, so that one user of the shared image can be freed while the other stays.
    Declare("<Image id=\"first\" path=\"ball.png\"/>", "One");
    Declare("<Image id=\"second\" path=\"ball.png\" rows=\"3\"/>"
            "<Image id=\"other\" path=\"ball.png\" variant=\"v\"/>",
            "Two");
    ASSERT_TRUE(manager.LoadGroup("One"));
    ASSERT_TRUE(manager.LoadGroup("Two"));
    EXPECT_EQ(Loaded("first"), Loaded("second"));
    EXPECT_NE(Loaded("first"), Loaded("other"));
    // Three records, two reads: "first" reads the file, "second" finds the same file and variant,
    // and "other" reads it again because its variant differs.
    EXPECT_EQ(app.decodes, 2);
    // Every load applies the record's settings to the shared image: the last one wins.
    EXPECT_EQ(Loaded("first")->rows, 3);
    EXPECT_EQ(LiveSharedImages(), 2);

    // Kept to show that freeing the other group neither replaces nor reloads the image "second"
    // uses.
    MemoryImage* shared = Loaded("second");
    manager.FreeGroup("One");
    EXPECT_FALSE(manager.IsGroupLoaded("One"));
    EXPECT_EQ(Loaded("first"), nullptr);
    EXPECT_EQ(LiveSharedImages(), 2);
    EXPECT_EQ(Loaded("second"), shared);
    // This frees the last users of both shared images, "second" and "other", so the count drops
    // from 2 to 0.
    manager.FreeGroup("Two");
    EXPECT_EQ(LiveSharedImages(), 0);
}

TEST_F(ResourceLoading, EachRecordsSettingsReachItsImage) {
    restest::WritePng(dir + "/sheet.png", 8, 4);
    restest::WritePng(dir + "/gone.png", 2, 2);
    restest::WritePng(dir + "/flat.png", 2, 2);
    // Attributes such as nopal have an empty value here because their presence alone switches them
    // on.
    Declare("<Image path=\"sheet.png\" nopal=\"\" a4r4g4b4=\"\" minsubdivide=\"\" rows=\"2\" "
            "cols=\"4\" anim=\"loop\" framedelay=\"3\"/>"
            "<Image path=\"gone.png\" nobits=\"\" nopal=\"\"/>"
            "<Image path=\"flat.png\"/>");
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.LastError();
    MemoryImage* sheet = Loaded("sheet");
    EXPECT_EQ(sheet->rows, 2);
    EXPECT_EQ(sheet->cols, 4);
    // The three bits add up to 13. Comparing the entire value also shows that no further flag was
    // set.
    EXPECT_EQ(sheet->textureFlags, 8 | 0x4 | 0x1);
    // The animation is read through the pointer below, so a missing one has to end the test here.
    ASSERT_NE(sheet->animation, nullptr);
    EXPECT_EQ(sheet->animation->type, AnimationInfo::Loop);
    EXPECT_EQ(sheet->animation->frameDelay, 3);
    EXPECT_EQ(sheet->palette, nullptr);
    // Few colours and a palette allowed: the image becomes a palette image.
    EXPECT_NE(Loaded("flat")->palette, nullptr);
    // "nobits": the pixel array goes once loaded.
    EXPECT_TRUE(Loaded("gone")->dropPixelsWanted);
    EXPECT_EQ(Loaded("gone")->pixels, nullptr);
}

TEST_F(ResourceLoading, AnAlphaImageGivesItsBlueChannelAsAlpha) {
    restest::WritePng(dir + "/pic.png", 3, 2);
    // The blue values are 0, 40, 80 in the first row and 1, 41, 81 in the second. No two pixels
    // share one, so swapped axes or a shifted row would show.
    restest::WriteBluePng(dir + "/pic_mask.png", 3, 2, [](int x, int y) { return x * 40 + y; });
    restest::WritePng(dir + "/small.png", 2, 2);
    Declare("<Image path=\"pic.png\" alphaimage=\"pic_mask.png\" nopal=\"\"/>");
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.LastError();
    const uint32_t* px = Loaded("pic")->GetPixels();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // For x = 2, y = 1 the pixel is number 5: its alpha must be 2 * 40 + 1 = 81 and its
            // colour 0x102030 + 5 = 0x102035. The mask may change the top byte but not the colour
            // below it.
            const uint32_t p = px[y * 3 + x];
            EXPECT_EQ(p >> 24, uint32_t(x * 40 + y));
            EXPECT_EQ(p & 0xFFFFFF, 0x102030u + uint32_t(y * 3 + x));
        }
    EXPECT_TRUE(Loaded("pic")->hasAlpha);

    // "small" is 2 × 2 and its mask 3 × 2, so the first record fails on size. The variant gives
    // the second record a shared image of its own, because "pic.png" without one is already loaded
    // with its mask.
    Declare("<Image id=\"wrong\" path=\"small.png\" alphaimage=\"pic_mask.png\"/>"
            "<Image id=\"lost\" path=\"pic.png\" variant=\"x\" alphaimage=\"nomask.png\"/>",
            "Bad");
    EXPECT_FALSE(manager.LoadGroup("Bad"));
    EXPECT_EQ(manager.LastError(), "AlphaImage size mismatch between " + dir + "/small.png and " +
                                           dir + "/pic_mask.png");
    EXPECT_EQ(Loaded("wrong"), nullptr);
    manager.FreeGroup("Bad");
    manager.BeginGroupLoad("Bad");
    // This step passes "wrong", whose shared entry is left from the failed load, so its mask is
    // not looked at again. The next step then reaches "lost".
    manager.LoadNextPending();
    // Only the first load of a shared image applies the alpha image; the second one fails on
    // the next record.
    EXPECT_FALSE(manager.LoadNextPending());
    EXPECT_EQ(manager.LastError(), "Failed to load image: " + dir + "/nomask.png");
}

TEST_F(ResourceLoading, AnAlphaGridCoversEveryWholeCel) {
    // 100 × 40 in 3 columns and 2 rows: cels of 33 × 20, the last column of pixels outside them.
    restest::WritePng(dir + "/cels.png", 100, 40);
    // The values run from 100 to 32 + 19 + 100 = 151. They fit in a byte and stay clear of 255,
    // the alpha of a pixel the grid does not touch.
    restest::WriteBluePng(dir + "/cel.png", 33, 20, [](int x, int y) { return 100 + x + y; });
    // One pixel wider than a cel, enough to be refused.
    restest::WriteBluePng(dir + "/wrong.png", 34, 20, [](int, int) { return 1; });
    Declare("<Image path=\"cels.png\" alphagrid=\"cel.png\" cols=\"3\" rows=\"2\" nopal=\"\"/>"
            "<Image id=\"bad\" path=\"cels.png\" variant=\"b\" alphagrid=\"wrong.png\" "
            "cols=\"3\" rows=\"2\"/>");
    // The group fails on its second record. The first was loaded before it and stays, so its
    // pixels can be checked below.
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.LastError(), "GridAlphaImage size mismatch between " + dir +
                                           "/cels.png and " + dir + "/wrong.png");
    const uint32_t* px = Loaded("cels")->GetPixels();
    for (int y = 0; y < 40; ++y) {
        // 100 / 3 is 33 in whole numbers, so the cels cover 3 * 33 = 99 columns. Pixel (40, 25)
        // lies at (7, 5) in its cel and must have alpha 100 + 7 + 5 = 112. ASSERT ends the test at
        // the first wrong pixel instead of printing thousands.
        for (int x = 0; x < 99; ++x)
            ASSERT_EQ(px[y * 100 + x] >> 24, uint32_t(100 + x % 33 + y % 20)) << x << "," << y;
        // Column 99 belongs to no cel and keeps its full alpha.
        EXPECT_EQ(px[y * 100 + 99] >> 24, 255u);
    }
}

TEST_F(ResourceLoading, AGridOfNoColumnsFailsInsteadOfDividingByZero) {
    restest::WritePng(dir + "/cels.png", 10, 10);
    restest::WriteBluePng(dir + "/cel.png", 10, 10, [](int, int) { return 1; });
    // The mask has the size of the entire image and would fit one column and one row. The column
    // count of 0 is the only thing wrong, and it is reported as a size mismatch.
    Declare("<Image path=\"cels.png\" alphagrid=\"cel.png\" cols=\"0\"/>");
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.LastError(),
              "GridAlphaImage size mismatch between " + dir + "/cels.png and " + dir + "/cel.png");
}

TEST_F(ResourceLoading, SoundFailures) {
    Declare("<Sound path=\"a\"/><Sound path=\"b\"/><Sound path=\"c\"/>");
    // "a" loads and takes id 0, then "b" fails, and "c" is not reached.
    sounds.missing.insert(dir + "/b");
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.LastError(), "Failed to load sound: " + dir + "/b");
    sounds.missing.clear();
    // "a" still holds id 0, so with a limit of 1 the retry finds no id for "b". The text changes
    // with it: a new load does not keep the error of the one before.
    sounds.limit = 1;
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.LastError(), "Out of free sound ids");
}

TEST_F(ResourceLoading, SoundsLoadIntoTheApplicationsSoundManager) {
    soundtest::WriteBytes(
            dir + "/beep.wav",
            soundtest::Riff(
                    {soundtest::Chunk("fmt ", soundtest::FmtBody(1, 22050, 16)),
                     soundtest::Chunk("data", soundtest::Pcm16(std::vector<int16_t>(100, 1000)))}));
    // From here on a real sound manager does the work. Setting manager.sounds to null makes
    // SoundManagerInUse fall back to the one the application holds.
    app.soundManager = new DSoundManager(soundtest::FakeWindow(), false);
    manager.sounds = nullptr;
    // The path has no extension although the file is "beep.wav". Finding the file is left to the
    // sound manager.
    Declare("<Sound path=\"beep\"/>");
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.LastError();
    EXPECT_EQ(app.soundManager->CountLoadedSounds(), 1);
    manager.FreeGroup("G");
    EXPECT_EQ(app.soundManager->CountLoadedSounds(), 0);
}

TEST_F(ResourceLoading, FontsOfEachKind) {
    restest::WriteImageFont(dir + "/fonts", "small.txt");
    // "COPY" must stand after "IMG": a reference finds a font that is already loaded, as the last
    // case of FontFailures shows.
    Declare("<Font id=\"IMG\" path=\"fonts/small.txt\" tags=\"ABC, DEF\"/>"
            "<Font id=\"COPY\" path=\"!ref:IMG\"/>"
            "<Font id=\"SYS\" path=\"!sys:Arial\" size=\"12\" shadow=\"\" bold=\"\"/>");
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.LastError();
    // The cast gives null for a font of another kind, so the ASSERT checks the kind as well as the
    // load.
    auto* image = dynamic_cast<ImageFont*>(manager.FontOrThrow("IMG"));
    ASSERT_NE(image, nullptr);
    // The list is split at its commas and the blank after the comma is dropped.
    EXPECT_EQ(image->tags, (std::vector<std::string>{"ABC", "DEF"}));
    EXPECT_TRUE(image->layersBuilt);
    EXPECT_EQ(image->MeasureString(u"AB"), 10);
    auto* copy = dynamic_cast<ImageFont*>(manager.FontOrThrow("COPY"));
    ASSERT_NE(copy, nullptr);
    // A reference makes a font object of its own with the same measures, not a second pointer to
    // the first.
    EXPECT_NE(copy, image);
    EXPECT_EQ(copy->MeasureString(u"AB"), 10);
    auto* sys = dynamic_cast<SysFont*>(manager.FontOrThrow("SYS"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->shadow);
    EXPECT_FALSE(sys->simulatedBold);
    EXPECT_EQ(manager.FindFont("SYS"), sys);
}

TEST_F(ResourceLoading, FontFailures) {
    restest::WriteImageFont(dir, "good.txt");
    WriteText(dir + "/bad.txt", "this is no descriptor");
    struct Case {
        std::string element;
        std::string error;
    };
    // In the first case the descriptor is good but the image it is given does not exist, and the
    // error still names the descriptor. In the last the referenced font is declared too late, so
    // it is not loaded when "F" asks for it.
    const std::vector<Case> cases = {
            {"<Font id=\"F\" path=\"good.txt\" image=\"x.png\"/>",
             "Failed to load font: " + dir + "/good.txt"},
            {"<Font id=\"F\" path=\"missing.txt\"/>",
             "Failed to load font: " + dir + "/missing.txt"},
            {"<Font id=\"F\" path=\"bad.txt\"/>", "Failed to load font: " + dir + "/bad.txt"},
            {"<Font id=\"F\" path=\"!ref:LATER\"/><Font id=\"LATER\" path=\"good.txt\"/>",
             "Ref font not found: LATER"},
    };
    for (const Case& c : cases) {
        // Each case declares "F" again, which one manager would refuse as already defined. A new
        // manager also starts without an error.
        TestManager fresh(&app);
        const std::string path = dir + "/m" + std::to_string(++count) + ".xml";
        WriteText(path, Manifest("<Resources id=\"G\"><SetDefaults path=\"" + dir + "\"/>" +
                                 c.element + "</Resources>"));
        ASSERT_TRUE(fresh.LoadManifest(path)) << fresh.LastError();
        // Taken just before the load and compared just after it: a font that was begun and then
        // failed must not stay alive.
        const int before = Font::LiveCount.load();
        EXPECT_FALSE(fresh.LoadGroup("G")) << c.element;
        EXPECT_EQ(fresh.LastError(), c.error);
        EXPECT_EQ(fresh.FindFont("F"), nullptr);
        EXPECT_EQ(Font::LiveCount.load(), before) << c.element;
    }
}

TEST_F(ResourceLoading, ThrowingLookupsNameWhatTheyMissed) {
    Declare("<Font id=\"F\" path=\"none.txt\"/><Image id=\"I\" path=\"none.png\"/>"
            "<Sound id=\"S\" path=\"none\"/>");
    // Declared but not loaded.
    try {
        manager.FontOrThrow("F");
        // Reached when the lookup returns instead of throwing, so a missing exception cannot pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_EQ(e.message, "Font resource not found: F");
    }
    // Nothing had failed before, so the lookup's text also becomes the manager's error.
    EXPECT_EQ(manager.LastError(), "Font resource not found: F");
    // An earlier error stays the manager's error, but each exception names its own lookup.
    try {
        manager.ImageOrThrow("nowhere");
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_EQ(e.message, "Image resource not found: nowhere");
    }
    try {
        manager.SoundOrThrow("S");
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_EQ(e.message, "Sound resource not found: S");
    }
    EXPECT_EQ(manager.LastError(), "Font resource not found: F");
    // The quiet lookups: nothing for a font not loaded, an empty handle for an unknown image.
    EXPECT_EQ(manager.FindFont("F"), nullptr);
    EXPECT_EQ(manager.FindImage("nowhere").GetImage(), nullptr);
}

// FindImage loads a single declared image without its group. A record marked "!program" stays
// empty until SubstituteImage gives it an image.
TEST_F(ResourceLoading, FindImageLoadsOnDemandAndSubstituteImageReplaces) {
    restest::WritePng(dir + "/late.png", 5, 5);
    Declare("<Image path=\"late.png\"/><Image id=\"mine\" path=\"!program\"/>");
    EXPECT_EQ(Loaded("late"), nullptr);
    SharedImageHandle late = manager.FindImage("late");
    ASSERT_NE(late.GetImage(), nullptr);
    EXPECT_EQ(late.GetImage()->width, 5);
    // A program resource is not loaded by a lookup.
    EXPECT_EQ(manager.FindImage("mine").GetImage(), nullptr);
    EXPECT_THROW(manager.ImageOrThrow("mine"), ResourceManagerException);

    auto* own = new MemoryImage();
    own->CreateEmpty(7, 2);
    EXPECT_TRUE(manager.SubstituteImage("mine", own));
    // The same pointer comes back, so the record holds the given image itself and not a copy.
    EXPECT_EQ(manager.ImageOrThrow("mine").GetImage(), own);
    EXPECT_FALSE(manager.SubstituteImage("absent", nullptr));
}

TEST_F(ResourceLoading, LoadingAndFreeingAHundredTimesLeavesNothingBehind) {
    restest::WritePng(dir + "/a.png", 4, 4);
    // Another colour, but the size of "a.png", because that file also serves as the alpha image of
    // "b" below.
    restest::WritePng(dir + "/b.png", 4, 4, 0x405060);
    restest::WriteImageFont(dir, "font.txt");
    soundtest::WriteBytes(
            dir + "/beep.wav",
            soundtest::Riff(
                    {soundtest::Chunk("fmt ", soundtest::FmtBody(1, 22050, 16)),
                     soundtest::Chunk("data", soundtest::Pcm16(std::vector<int16_t>(50, 1000)))}));
    app.soundManager = new DSoundManager(soundtest::FakeWindow(), false);
    manager.sounds = nullptr;
    Declare("<Image path=\"a.png\"/><Image path=\"b.png\" alphaimage=\"a.png\"/>"
            "<Sound path=\"beep\"/><Font id=\"F\" path=\"font.txt\"/>"
            "<Font id=\"C\" path=\"!ref:F\"/><Font id=\"S\" path=\"!sys:Arial\" size=\"9\"/>");
    // The starting number of live fonts. The loop compares with it rather than with 0, so fonts
    // living elsewhere do not matter.
    const int fonts = Font::LiveCount.load();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(manager.LoadGroup("G")) << manager.LastError();
        ASSERT_EQ(app.soundManager->CountLoadedSounds(), 1);
        // "F", its copy "C" and the system font "S" make three.
        ASSERT_EQ(Font::LiveCount.load(), fonts + 3);
        manager.FreeGroup("G");
        // Counting also cleans up, so the next round starts without shared images and has to read
        // the files again.
        ASSERT_EQ(LiveSharedImages(), 0) << i;
        ASSERT_EQ(app.soundManager->CountLoadedSounds(), 0);
        ASSERT_EQ(Font::LiveCount.load(), fonts);
    }
}

TEST_F(ResourceLoading, AGroupCanBeLoadedOneRecordAtATime) {
    restest::WritePng(dir + "/a.png", 2, 2);
    restest::WritePng(dir + "/b.png", 2, 2);
    Declare("<Image path=\"a.png\"/><Image path=\"!program\" id=\"p\"/><Sound path=\"s\"/>"
            "<Image path=\"b.png\"/>");
    // FindImage loads "b" ahead of its group, which leaves two records for the steps below.
    ASSERT_NE(manager.FindImage("b").GetImage(), nullptr); // already loaded: skipped below
    manager.loadedIds.clear();
    // Starts the stepping. Each LoadNextPending then loads one record and answers true, or answers
    // false when nothing is left or a load failed.
    manager.BeginGroupLoad("g");
    EXPECT_TRUE(manager.LoadNextPending());
    EXPECT_EQ(manager.loadedIds, std::vector<std::string>{"a"});
    // One call goes past the program's image and on to the sound, so a skipped record does not use
    // up a step.
    EXPECT_TRUE(manager.LoadNextPending());
    EXPECT_EQ(manager.loadedIds, (std::vector<std::string>{"a", "s"}));
    EXPECT_FALSE(manager.LoadNextPending());
    EXPECT_FALSE(manager.LoadNextPending());
    EXPECT_EQ(manager.loadedIds, (std::vector<std::string>{"a", "s"}));
    // False alone does not tell the end from a failure, so a caller stepping through a group has
    // to ask this as well.
    EXPECT_FALSE(manager.Failed());
    // Stepping alone does not mark the group loaded; LoadGroup does, loading nothing more.
    EXPECT_FALSE(manager.IsGroupLoaded("G"));
    EXPECT_TRUE(manager.LoadGroup("G"));
    EXPECT_TRUE(manager.IsGroupLoaded("G"));
    EXPECT_EQ(manager.loadedIds.size(), 2u);
}
