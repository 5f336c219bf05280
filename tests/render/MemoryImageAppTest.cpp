/*
 * Checks that an image is listed in the application's live set from construction to destruction,
 * whether it finds the application through the global, by argument or by copying.
 */
#include <gtest/gtest.h>

#include "framework/core/DovraAppBase.h"
#include "framework/render/MemoryImage.h"

using namespace Dovra;

TEST(MemoryImageApp, ImagesRegisterWithTheApplicationForTheirLifetime) {
    DovraAppBase app;
    ASSERT_EQ(AppInstance, &app);
    ASSERT_EQ(CurrentImageRegistry, &app);
    {
        MemoryImage a; // takes the global application
        MemoryImage b(&app);
        MemoryImage copy(a); // the copy registers too
        EXPECT_EQ(a.registry, &app);
        EXPECT_TRUE(app.liveImages.count(&a));
        EXPECT_TRUE(app.liveImages.count(&b));
        EXPECT_TRUE(app.liveImages.count(&copy));
    }
    EXPECT_TRUE(app.liveImages.empty());

    MemoryImage alone(nullptr); // no application: registers nowhere, packs for 32 bits
    const uint32_t px = 0x80FF0000;
    alone.SetPixels(&px, 1, 1, true);
    // Premultiplying by alpha + 1 gives red (255·129) >> 8 = 128, hence 0x80 in both top bytes.
    EXPECT_EQ(alone.BuildNativeAlpha(nullptr)[0], 0x80800000u);
    EXPECT_FALSE(app.liveImages.count(&alone));
}
