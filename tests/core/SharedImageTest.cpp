// The application's image set: shared images by file and variant with a decode counter, their
// handles and cleanup, two threads acquiring one image at once, exact copies of rectangles and
// the live-image walks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/core/DovraAppBase.h"
#include "framework/core/SharedImage.h"
#include "framework/render/AnimationInfo.h"
#include "framework/render/DDImage.h"
#include "framework/render/ImageLib.h"
#include "tests/support/TestEnv.h"

using namespace Dovra;

namespace {

// Counts decodes; a decode may be made slow so that two threads meet inside it.
class CountingApp : public DovraAppBase {
public:
    // The count goes up before the base class tries the file, so a load that fails is counted as
    // well; the missing-file test relies on that.
    std::unique_ptr<DDImage> LoadImageFile(const std::string& path, bool rescan) override {
        ++decodes;
        // The pause lies inside the load, so a second thread asking for the same image arrives
        // while the first is still decoding it.
        if (slowDecode) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return DovraAppBase::LoadImageFile(path, rescan);
    }
    // Atomic because two threads may enter LoadImageFile at the same time.
    std::atomic<int> decodes{0};
    // A plain bool is enough as long as a test sets it before starting its threads.
    bool slowDecode = false;
};

// Gives each test its own folder, named after the test, with a 3x2 picture in it, and a new app
// whose decode counter starts at 0.
class SharedImages : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tovina::test::ScratchDir() + "/shared-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir + "/Images");
        ImageLib::Image ball;
        ASSERT_TRUE(ball.Allocate(3, 2));
        // Pixel i is 0xFF102030 + i, so the last one, index 5, reads 0xFF102035 when a test checks
        // it.
        for (int i = 0; i < 6; ++i) ball.pixels[i] = 0xFF102030u + uint32_t(i);
        ASSERT_TRUE(ImageLib::SavePng(dir + "/Images/Ball.png", ball));
    }
    // Runs after the handles local to the test body are gone and before the app member is
    // destroyed.
    void TearDown() override { app.DeleteAllSharedImages(); }

    std::string Ball() const { return dir + "/Images/Ball.png"; }

    CountingApp app;
    std::string dir;
};

} // namespace

TEST_F(SharedImages, OneEntryForNamesDifferingOnlyInCase) {
    bool created = false;
    SharedImageHandle a = app.AcquireSharedImage(Ball(), "", &created);
    EXPECT_TRUE(created);
    // Folder and file name both differ in case from what is on disk, so this acquire has to be
    // answered from the existing entry, without a second decode.
    std::string shouted = dir + "/images/BALL.PNG";
    SharedImageHandle b = app.AcquireSharedImage(shouted, "", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(app.decodes, 1);
    ASSERT_NE(a.GetMemoryImage(), nullptr);
    EXPECT_EQ(a.GetMemoryImage(), b.GetMemoryImage());
    EXPECT_EQ(a.Entry()->ReferenceCount(), 2);
    EXPECT_EQ(app.sharedImages.size(), 1u);
    EXPECT_EQ(a.GetMemoryImage()->GetPixels()[5], 0xFF102035u);
}

TEST_F(SharedImages, EachVariantIsDecodedOnItsOwn) {
    // The variant is part of what identifies an entry: one file under two variant names gives two
    // decodes and two separate images.
    SharedImageHandle a = app.AcquireSharedImage(Ball(), "plain", nullptr);
    SharedImageHandle b = app.AcquireSharedImage(Ball(), "scaled", nullptr);
    EXPECT_EQ(app.decodes, 2);
    EXPECT_NE(a.GetMemoryImage(), b.GetMemoryImage());
    EXPECT_EQ(app.sharedImages.size(), 2u);
}

TEST_F(SharedImages, AnExclamationNameMakesAnEmptyImageWithoutAFile) {
    bool created = false;
    SharedImageHandle grid = app.AcquireSharedImage("!grid", "", &created);
    EXPECT_TRUE(created);
    // The exclamation mark keeps LoadImageFile from being called at all; the result is a real
    // image of size 0x0, not a null one.
    EXPECT_EQ(app.decodes, 0);
    ASSERT_NE(grid.GetMemoryImage(), nullptr);
    EXPECT_EQ(grid.GetMemoryImage()->width, 0);
    EXPECT_EQ(grid.GetMemoryImage()->height, 0);
}

TEST_F(SharedImages, AnUnreferencedImageLivesUntilTheNextCleanup) {
    bool created = false;
    { SharedImageHandle a = app.AcquireSharedImage(Ball(), "", nullptr); }
    // Acquired again before the cleanup: the image is still there.
    {
        SharedImageHandle again = app.AcquireSharedImage(Ball(), "", &created);
        EXPECT_FALSE(created);
        EXPECT_NE(again.GetMemoryImage(), nullptr);
        EXPECT_EQ(app.decodes, 1);
    }
    // The handles above are gone, so nothing refers to the entry and this call removes it; the
    // next acquire must decode again.
    app.FreeUnusedSharedImages();
    EXPECT_TRUE(app.sharedImages.empty());
    SharedImageHandle later = app.AcquireSharedImage(Ball(), "", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(app.decodes, 2);
    // A referenced image survives the cleanup.
    app.sharedImagesDirty = true;
    // Nothing was released since the last cleanup, which is why the flag is set by hand. The
    // reference held by later is what keeps the entry.
    app.FreeUnusedSharedImages();
    EXPECT_EQ(app.sharedImages.size(), 1u);
    EXPECT_NE(later.GetMemoryImage(), nullptr);
}

TEST_F(SharedImages, AFailedLoadIsSharedEmptyUntilTheCleanup) {
    const std::string missing = dir + "/Images/missing.png";
    bool created = false;
    {
        SharedImageHandle a = app.AcquireSharedImage(missing, "", &created);
        // The flag tells that an entry was made, not that the load succeeded; the image is null
        // all the same.
        EXPECT_TRUE(created);
        EXPECT_EQ(a.GetMemoryImage(), nullptr);
        SharedImageHandle b = app.AcquireSharedImage(missing, "", &created);
        EXPECT_FALSE(created);
        EXPECT_EQ(b.GetMemoryImage(), nullptr);
        // The failure is remembered in the entry, so the second acquire does not try the file
        // again.
        EXPECT_EQ(app.decodes, 1);
    }
    app.FreeUnusedSharedImages();
    SharedImageHandle c = app.AcquireSharedImage(missing, "", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(app.decodes, 2);
}

TEST_F(SharedImages, HandlesShareEntriesButNeverUnsharedImages) {
    SharedImageHandle shared = app.AcquireSharedImage(Ball(), "", nullptr);
    // This raw pointer is read again after both handles let go. That works because a release only
    // lowers the count, and no cleanup runs in this test.
    SharedImageEntry* entry = shared.Entry();

    SharedImageHandle own;
    own.AssignOwnedImage(new MemoryImage(&app));
    ASSERT_NE(own.GetMemoryImage(), nullptr);
    // An owned image has no entry behind it, so only GetMemoryImage returns it.
    EXPECT_EQ(own.GetEntryImage(), nullptr);

    // Only the entry is taken: a handle holding an unshared image gives an empty handle.
    SharedImageHandle fromOwn;
    fromOwn.AssignHandle(own);
    EXPECT_EQ(fromOwn.GetMemoryImage(), nullptr);
    EXPECT_EQ(fromOwn.Entry(), nullptr);

    // Copying keeps the unshared image visible without owning it; the owner deletes it once.
    {
        SharedImageHandle copy(own);
        EXPECT_EQ(copy.GetMemoryImage(), own.GetMemoryImage());
    }
    EXPECT_NE(own.GetMemoryImage(), nullptr);

    SharedImageHandle second;
    second.AssignHandle(shared);
    EXPECT_EQ(entry->ReferenceCount(), 2);
    SharedImageHandle& same = second;
    second = same; // assigning a handle to itself keeps its reference
    EXPECT_EQ(entry->ReferenceCount(), 2);
    // Assigning the entry the handle already holds must leave the count balanced: still one for
    // shared and one for second.
    second.AssignEntry(entry);
    EXPECT_EQ(entry->ReferenceCount(), 2);
    // The flag is still clear because the count has not yet reached zero; dropping the last
    // reference below sets it.
    EXPECT_FALSE(app.sharedImagesDirty);
    second.Release();
    shared.Release();
    EXPECT_EQ(entry->ReferenceCount(), 0);
    EXPECT_TRUE(app.sharedImagesDirty);
    own.Release();
    EXPECT_EQ(own.GetMemoryImage(), nullptr);
}

TEST_F(SharedImages, TwoThreadsAcquiringAtOnceDecodeOnce) {
    app.slowDecode = true;
    std::atomic<int> ready{0};
    SharedImageHandle handles[2];
    bool created[2] = {false, false};
    auto acquire = [&](int i) {
        // Each thread announces itself and then spins until both have, so the two acquires start
        // as close together as possible.
        ++ready;
        while (ready < 2) std::this_thread::yield();
        // Each thread writes only its own slot of the two arrays, which are read here after both
        // joins.
        handles[i] = app.AcquireSharedImage(Ball(), "", &created[i]);
    };
    std::thread first(acquire, 0);
    std::thread second(acquire, 1);
    first.join();
    second.join();
    EXPECT_EQ(app.decodes, 1);
    // Exactly one of the two threads made the entry; the other got the same image without creating
    // it.
    EXPECT_NE(created[0], created[1]);
    ASSERT_NE(handles[0].GetMemoryImage(), nullptr);
    EXPECT_EQ(handles[0].GetMemoryImage(), handles[1].GetMemoryImage());

    // Released on another thread while the cleanup runs here: deleted exactly once.
    std::thread releaser([&] {
        handles[0].Release();
        handles[1].Release();
    });
    // Gives up after 100 rounds of about a millisecond, so an entry that never goes away fails the
    // test instead of hanging it.
    for (int i = 0; i < 100 && !app.sharedImages.empty(); ++i) {
        app.FreeUnusedSharedImages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    releaser.join();
    // The loop may have made its last pass before the final release. After the join no reference
    // is left, so this pass must empty the set.
    app.FreeUnusedSharedImages();
    EXPECT_TRUE(app.sharedImages.empty());
}

// ---- Copies and the live-image set ---------------------------------------------------------

TEST(ApplicationImages, ARectangleCopyHoldsExactlyTheSourcePixels) {
    DovraAppBase app;
    MemoryImage source(&app);
    std::vector<uint32_t> px(64 * 64);
    // Every pixel encodes its own position: alpha is x * 4, red is y, green is x. At (10, 10) that
    // is 0x280A0A7F, so a shifted copy or a change to translucent pixels shows up.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            px[size_t(y * 64 + x)] = uint32_t((x * 4) << 24 | y << 16 | x << 8 | 0x7F);
    source.SetPixels(px.data(), 64, 64, true);
    source.rows = 2;
    source.cols = 3;
    source.animation = new AnimationInfo();
    source.animation->frameDelay = 77;

    auto copy = app.CopyImageRect(&source, IntRect(10, 10, 20, 20));
    ASSERT_EQ(copy->width, 20);
    ASSERT_EQ(copy->height, 20);
    const uint32_t* got = copy->GetPixels();
    // Pixel (x, y) of the copy comes from (x + 10, y + 10) of the source.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(got[y * 20 + x], px[size_t((y + 10) * 64 + x + 10)]) << x << "," << y;
    EXPECT_EQ(copy->rows, 2);
    EXPECT_EQ(copy->cols, 3);
    ASSERT_NE(copy->animation, nullptr);
    // The copy needs an animation object of its own with equal values, not a pointer to the
    // source's.
    EXPECT_NE(copy->animation, source.animation);
    EXPECT_EQ(copy->animation->frameDelay, 77);

    // A rectangle reaching past the source is transparent black there.
    auto edge = app.CopyImageRect(&source, IntRect(60, -2, 6, 4));
    // The rectangle covers x 60 to 65 and y -2 to 1. Index 0 is source (60, -2), above the image;
    // index 15 is (63, 0), the last column; index 16 is (64, 0), just past it.
    EXPECT_EQ(edge->GetPixels()[0], 0u);
    EXPECT_EQ(edge->GetPixels()[2 * 6 + 3], px[size_t(0 * 64 + 63)]);
    EXPECT_EQ(edge->GetPixels()[2 * 6 + 4], 0u);

    auto whole = app.CopyImage(&source);
    EXPECT_EQ(std::vector<uint32_t>(whole->GetPixels(), whole->GetPixels() + 64 * 64), px);
}

namespace {

class CountingImage : public MemoryImage {
public:
    explicit CountingImage(DovraAppBase* app, int* reapplied)
        : MemoryImage(app), count(reapplied) {}
    // Does not call the base class, so a walk over the images has no effect here but the count.
    void ReapplyOptions() override { ++*count; }

private:
    // Points to a counter in the test, shared by both images, so it can still be read after one of
    // them is deleted.
    int* count;
};

} // namespace

TEST(ApplicationImages, WalksSeeOnlyLiveImages) {
    DovraAppBase app;
    int reapplied = 0;
    auto kept = std::make_unique<CountingImage>(&app, &reapplied);
    auto gone = std::make_unique<CountingImage>(&app, &reapplied);
    app.ReapplyImageOptions();
    EXPECT_EQ(reapplied, 2);
    // Destroying an image must take it out of the app's live set, or the next walk would call into
    // a deleted object.
    gone.reset();
    EXPECT_EQ(app.liveImages.count(kept.get()), 1u);
    EXPECT_EQ(app.liveImages.size(), 1u);
    app.ReapplyImageOptions();
    // Two calls from the first walk and one from the second, for the image that is left.
    EXPECT_EQ(reapplied, 3);
}

TEST(ApplicationImages, LoadImageFileDecodesIntoANewImage) {
    DovraAppBase app;
    const std::string dir = tovina::test::ScratchDir();
    ImageLib::Image decoded;
    ASSERT_TRUE(decoded.Allocate(2, 1));
    // Half-transparent red; reading back exactly this value shows that colours are not multiplied
    // by alpha on the way through the file.
    decoded.pixels[0] = 0x80FF0000;
    decoded.pixels[1] = 0xFF00FF00;
    ASSERT_TRUE(ImageLib::SavePng(dir + "/two.png", decoded));
    // The name is given without its extension and two.png is still found; the image's path keeps
    // the name as it was asked for.
    auto image = app.LoadImageFile(dir + "/two", true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->path, dir + "/two");
    EXPECT_EQ(image->GetPixels()[0], 0x80FF0000u);
    EXPECT_TRUE(image->hasAlpha);
    // A file that cannot be found gives a null pointer, not an empty image.
    EXPECT_EQ(app.LoadImageFile(dir + "/none.png", true), nullptr);
}
