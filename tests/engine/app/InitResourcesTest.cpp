// The Init resources: the slots filled from the manifest's group "Init" in their order, the
// table's look-ups by id, manifest id and slot value, a failed extraction keeping what it filled,
// fetching a slot again and replacing the ground image in the manager and the slot.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/InitResources.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/SharedImage.h"
#include "framework/render/MemoryImage.h"
#include "tests/core/ResourceTestSupport.h"

namespace {

const char* const kFonts[] = {"FONT_ARIAL10", "FONT_DEFAULT", "FONT_ARIAL8", "FONT_ARIAL6"};

class InitResources : public ::testing::Test {
protected:
    void SetUp() override {
        ClearInitResources();
        dir = restest::TestFolder("init");
        restest::WritePng(dir + "/ground.png", 4, 2);
    }
    void TearDown() override {
        ClearInitResources();
        manager.FreeGroup("");
        app.FreeUnusedSharedImages();
    }

    // Declares group "Init" with the given fonts (and the ground image) and loads it.
    void LoadInit(const std::vector<std::string>& fonts, bool withGround = true) {
        std::string section = "<Resources id=\"Init\"><SetDefaults path=\"" + dir + "/\"/>";
        for (const std::string& id : fonts) {
            section += "<Font id=\"" + id + "\" path=\"!sys:Arial\" size=\"10\"/>";
        }
        if (withGround) {
            section += "<Image id=\"GFX_GAME_GROUND\" path=\"ground\"/>";
        }
        section += "</Resources>";
        restest::WriteText(dir + "/manifest.xml", restest::Manifest(section));
        ASSERT_TRUE(manager.LoadManifest(dir + "/manifest.xml")) << manager.LastError();
        ASSERT_TRUE(manager.LoadGroup("Init")) << manager.LastError();
    }

    Dovra::DovraAppBase app;
    Dovra::ResourceManager manager{&app};
    std::string dir;
};

TEST_F(InitResources, TheTableNamesEachIdAndFindsItBack) {
    const char* const names[] = {"FONT_ARIAL10", "FONT_DEFAULT", "FONT_ARIAL8", "FONT_ARIAL6",
                                 "GFX_GAME_GROUND"};
    for (int id = 0; id < INIT_RESOURCE_COUNT; ++id) {
        EXPECT_EQ(InitResourceManifestId(id), names[id]);
        EXPECT_EQ(InitResourceIdOf(names[id]), id);
    }
    struct Case {
        int id;
        const char* manifestId;
    };
    // Out of range ids have no name; unknown names (also in another case) have the id of none.
    for (const Case& c : {Case{-1, ""}, Case{INIT_RESOURCE_COUNT, ""}, Case{99, ""}}) {
        EXPECT_EQ(InitResourceManifestId(c.id), c.manifestId);
        EXPECT_EQ(InitResourceValue(c.id), nullptr);
        EXPECT_EQ(InitResourceSlot(c.id), nullptr);
    }
    for (const char* unknown : {"font_arial10", "", "GFX_GAME_GROUND2"}) {
        EXPECT_EQ(InitResourceIdOf(unknown), INIT_RESOURCE_COUNT) << unknown;
    }
    EXPECT_EQ(InitResourceSlot(INIT_FONT_ARIAL8), static_cast<void*>(&FONT_ARIAL8));
    EXPECT_EQ(InitResourceSlot(INIT_GFX_GAME_GROUND), static_cast<void*>(&GFX_GAME_GROUND));
}

TEST_F(InitResources, ExtractionFillsEverySlotFromTheManagerAndTheValuesFindTheirIds) {
    LoadInit({kFonts[0], kFonts[1], kFonts[2], kFonts[3]});
    ASSERT_TRUE(ExtractInitResources(&manager));
    for (int id = 0; id < 4; ++id) {
        EXPECT_EQ(InitResourceValue(id), manager.FontOrThrow(kFonts[id]));
        EXPECT_EQ(InitResourceIdOfValue(InitResourceValue(id)), id);
    }
    ASSERT_NE(GFX_GAME_GROUND, nullptr);
    EXPECT_EQ(GFX_GAME_GROUND->GetMemoryImage(),
              manager.ImageOrThrow("GFX_GAME_GROUND").GetMemoryImage());
    EXPECT_EQ(GFX_GAME_GROUND->GetMemoryImage()->width, 4);
    EXPECT_EQ(InitResourceIdOfValue(GFX_GAME_GROUND), INIT_GFX_GAME_GROUND);
    EXPECT_EQ(InitResourceIdOfValue(nullptr), INIT_RESOURCE_COUNT);
    EXPECT_EQ(InitResourceIdOfValue(&manager), INIT_RESOURCE_COUNT);

    // Cleared slots are found no more: the value map follows the slots.
    Dovra::Font* arial10 = FONT_ARIAL10;
    ClearInitResources();
    EXPECT_EQ(FONT_ARIAL10, nullptr);
    EXPECT_EQ(InitResourceIdOfValue(arial10), INIT_RESOURCE_COUNT);

    // By group name: only "Init", in any case.
    EXPECT_FALSE(ExtractResourcesByName(&manager, "Other"));
    EXPECT_EQ(FONT_ARIAL10, nullptr);
    EXPECT_TRUE(ExtractResourcesByName(&manager, "init"));
    EXPECT_EQ(FONT_ARIAL10, arial10);
    EXPECT_EQ(InitResourceIdOfValue(arial10), INIT_FONT_ARIAL10);
}

TEST_F(InitResources, AFailedLookupEndsTheExtractionAndKeepsTheSlotsFilledSoFar) {
    // FONT_ARIAL8 is missing: FONT_ARIAL10 and FONT_ARIAL6 come before it, FONT_DEFAULT after.
    LoadInit({"FONT_ARIAL10", "FONT_ARIAL6", "FONT_DEFAULT"});
    EXPECT_FALSE(ExtractInitResources(&manager));
    EXPECT_NE(FONT_ARIAL10, nullptr);
    EXPECT_NE(FONT_ARIAL6, nullptr);
    EXPECT_EQ(FONT_ARIAL8, nullptr);
    EXPECT_EQ(FONT_DEFAULT, nullptr);
    EXPECT_EQ(GFX_GAME_GROUND, nullptr);
    EXPECT_NE(manager.LastError().find("FONT_ARIAL8"), std::string::npos);
    EXPECT_FALSE(ExtractInitResources(nullptr));
}

TEST_F(InitResources, ASlotIsFetchedAgainAndTheGroundImageIsReplacedInManagerAndSlot) {
    LoadInit({kFonts[0], kFonts[1], kFonts[2], kFonts[3]});
    ASSERT_TRUE(ExtractInitResources(&manager));
    Dovra::Font* fontDefault = FONT_DEFAULT;
    FONT_DEFAULT = nullptr;
    EXPECT_TRUE(RefetchInitResource(&manager, INIT_FONT_DEFAULT));
    EXPECT_EQ(FONT_DEFAULT, fontDefault);
    EXPECT_FALSE(RefetchInitResource(&manager, INIT_RESOURCE_COUNT));
    EXPECT_FALSE(RefetchInitResource(nullptr, INIT_FONT_DEFAULT));

    auto* picture = new Dovra::MemoryImage();
    picture->CreateEmpty(7, 3);
    ASSERT_TRUE(ReplaceInitImage(&manager, INIT_GFX_GAME_GROUND, picture));
    EXPECT_EQ(manager.ImageRecordHandle("GFX_GAME_GROUND")->GetMemoryImage(), picture);
    ASSERT_NE(GFX_GAME_GROUND, nullptr);
    EXPECT_EQ(GFX_GAME_GROUND->GetMemoryImage(), picture);
    EXPECT_EQ(InitResourceIdOfValue(GFX_GAME_GROUND), INIT_GFX_GAME_GROUND);

    // A font id or an id out of range takes no picture.
    Dovra::MemoryImage other;
    EXPECT_FALSE(ReplaceInitImage(&manager, INIT_FONT_ARIAL6, &other));
    EXPECT_FALSE(ReplaceInitImage(&manager, -1, &other));
    EXPECT_EQ(GFX_GAME_GROUND->GetMemoryImage(), picture);
}

TEST_F(InitResources, AGroundImageTheManifestDoesNotDeclareCannotBeReplaced) {
    LoadInit({kFonts[0]}, false);
    Dovra::MemoryImage picture;
    EXPECT_FALSE(ReplaceInitImage(&manager, INIT_GFX_GAME_GROUND, &picture));
    EXPECT_EQ(GFX_GAME_GROUND, nullptr);
    EXPECT_FALSE(RefetchInitResource(&manager, INIT_GFX_GAME_GROUND));
    EXPECT_EQ(GFX_GAME_GROUND, nullptr);
}

} // namespace
