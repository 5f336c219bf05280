// The image registry and its references: registration from the UI document (existing files only,
// first id wins), images decoded on the first acquisition and freed after the last release,
// copies that never carry an acquisition, and the frames and animation of textures, drawn into
// memory images plainly, additively and through a transform.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/app/QCEngine.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/QCTexture.h"
#include "framework/render/Graphics.h"
#include "platform/win32/DebugOutput.h"
#include "tests/engine/media/EngineTestSupport.h"

using enginetest::OpenDocument;
using enginetest::PixelAt;
using enginetest::SolidImage;
using enginetest::Wide;

namespace {

// An engine whose registry decodes through a counting loader: each file's colour is the value
// the test put in `colors` (opaque red by default).
class ImageRegistryTest : public ::testing::Test {
protected:
    // Starts a fresh engine and swaps its registry's loader before anything can be acquired. The
    // replacement never opens the path: it makes a 4 by 4 image itself, so scratch files need not
    // hold real image data.
    void SetUp() override {
        engine = std::make_unique<QCEngine>();
        registry().loader = [this](const std::string& path) -> std::unique_ptr<Dovra::Image> {
            // Counted before the failure check, so a decode that gives nothing still shows up in
            // `decodes`.
            ++decodes[path];
            // The presence of the key decides, not its value: an entry set to false would fail the
            // decode as well.
            if (failing.count(path) != 0) {
                return nullptr;
            }
            auto it = colors.find(path);
            return SolidImage(4, 4, it != colors.end() ? it->second : 0xFFFF0000u);
        };
    }

    // Dereferences `engine`, so it is usable only after SetUp has run.
    ImageRegistry& registry() { return *engine->imageRegistry; }

    // Makes a file that exists on the disk and returns its path.
    std::string File(const std::string& name) { return enginetest::ScratchFile("images/" + name); }
    // One byte of content is enough: registration asks whether the file exists, and the fixture's
    // loader makes up the pixels.
    std::string ExistingFile(const std::string& name) {
        std::string path = File(name);
        enginetest::WriteBytes(path, "x");
        return path;
    }

    std::unique_ptr<QCEngine> engine;
    std::map<std::string, int> decodes;
    std::map<std::string, uint32_t> colors;
    std::map<std::string, bool> failing;
};

// Of the six elements two are kept. "a" points at a.png and "B" at b.png; the others fall out for
// a missing file, a repeated id, no file attribute and no id.
TEST_F(ImageRegistryTest, OnlyExistingFilesAreRegisteredAndTheFirstIdWins) {
    const std::string a = ExistingFile("a.png");
    const std::string b = ExistingFile("b.png");
    const std::string missing = File("missing.png");
    auto doc = OpenDocument("ui/registry.xml",
                            u"<texture id=\"a\" file=\"" + Wide(a) + u"\"/>" +
                                    u"<texture id=\"gone\" file=\"" + Wide(missing) + u"\"/>" +
                                    u"<texture id=\"a\" file=\"" + Wide(b) + u"\"/>" +
                                    u"<texture id=\"noFile\"/><texture file=\"" + Wide(b) +
                                    u"\"/>" + u"<texture id=\"B\" file=\"" + Wide(b) + u"\"/>");
    registry().Load(doc.root);
    EXPECT_EQ(registry().Count(), 2u);
    EXPECT_TRUE(registry().Find("gone").IsEmpty());
    EXPECT_TRUE(registry().Find("b").IsEmpty()); // ids are case-sensitive
    // ASSERT rather than EXPECT, because the next line reads through the entry pointer.
    ASSERT_FALSE(registry().Find("a").IsEmpty());
    EXPECT_EQ(registry().Find("a").Entry()->path, a);
    // Nothing is decoded at registration.
    EXPECT_TRUE(decodes.empty());
}

// Follows one image through two references. Three Acquire calls give a count of 2 and one decode;
// the image goes when the count reaches 0, while the entry stays and can be decoded again.
TEST_F(ImageRegistryTest, ImagesLoadOnceFreeAfterTheLastReferenceAndLoadAgain) {
    const std::string path = ExistingFile("shared.png");
    ASSERT_TRUE(registry().Register("shared", path));
    ImageRef first = registry().Find("shared");
    ImageRef second = registry().Find("shared");
    // The raw entry pointer lets the test look at the count and the image without a reference of
    // its own taking part. Releasing frees the image, not the entry, so the pointer stays usable
    // to the end of the test.
    ImageEntry* entry = first.Entry();

    first.Acquire();
    second.Acquire();
    first.Acquire(); // a reference holds one count at most
    EXPECT_EQ(decodes[path], 1);
    EXPECT_EQ(entry->ReferenceCount(), 2);
    // GetImage on the entry just reports what is loaded. Unlike GetImage on a reference it takes
    // no count and starts no decode, which is why it can be used below to see that the image is
    // gone.
    ASSERT_NE(entry->GetImage(), nullptr);

    // One call is enough although `first` was acquired twice, since the second Acquire added
    // nothing. The count drops from 2 to 1 and `second` keeps the image alive.
    first.Release();
    EXPECT_NE(entry->GetImage(), nullptr);
    second.Release();
    EXPECT_EQ(entry->GetImage(), nullptr);
    EXPECT_EQ(entry->ReferenceCount(), 0);

    // GetImage acquires when needed: the image comes back with a second decode.
    EXPECT_NE(first.GetImage(), nullptr);
    EXPECT_TRUE(first.IsAcquired());
    EXPECT_EQ(decodes[path], 2);
    // Reset gives back the count taken by GetImage and also detaches the reference from its entry,
    // where Release keeps the entry for a later Acquire.
    first.Reset();
    EXPECT_EQ(entry->GetImage(), nullptr);
    EXPECT_TRUE(first.IsEmpty());
}

// Tells apart four ways to pass a reference on. Copy construction and copy assignment share the
// entry without a count, Assign adds a count when its source holds one, and a move hands the
// existing count over.
TEST_F(ImageRegistryTest, CopiesNeverCarryTheAcquisitionButAssignAndMovesDo) {
    ASSERT_TRUE(registry().Register("pic", ExistingFile("pic.png")));
    ImageRef held = registry().Find("pic");
    held.Acquire();
    ImageEntry* entry = held.Entry();
    {
        // The inner scope destroys the copy before the count is checked again. A copy that wrongly
        // believed it held a count would bring it down to 0 here and free an image still in use.
        ImageRef copy(held);
        EXPECT_FALSE(copy.IsAcquired());
        EXPECT_EQ(copy.Entry(), entry);
    }
    // Destroying the copy left the first reference's count in place.
    EXPECT_EQ(entry->ReferenceCount(), 1);
    {
        ImageRef assigned;
        // `held` is acquired, so Assign acquires too and the count goes from 1 to 2.
        assigned.Assign(held);
        EXPECT_TRUE(assigned.IsAcquired());
        EXPECT_EQ(entry->ReferenceCount(), 2);
        ImageRef copyAssigned;
        copyAssigned = held;
        EXPECT_FALSE(copyAssigned.IsAcquired());
        // The count stays at 2 because `moved` takes over what `assigned` held. A move that
        // acquired anew without emptying its source would show 3.
        ImageRef moved(std::move(assigned));
        EXPECT_TRUE(moved.IsAcquired());
        EXPECT_EQ(entry->ReferenceCount(), 2);
    }
    // At the end of the scope only `moved` has a count to give back: `assigned` was emptied by the
    // move and `copyAssigned` held none. So 2 becomes 1, the count of `held`.
    EXPECT_EQ(entry->ReferenceCount(), 1);
    // References to nothing acquire nothing and give no image.
    ImageRef none = registry().Find("unknown");
    EXPECT_EQ(none.GetImage(), nullptr);
}

// Acquiring raises the count even when the loader returns null. Acquire and release therefore stay
// in balance whatever the decode gave, and drawing has to cope with an acquired frame that has no
// image.
TEST_F(ImageRegistryTest, AnImageThatFailsToDecodeStillCountsAndDrawsNothing) {
    const std::string path = ExistingFile("broken.png");
    failing[path] = true;
    ASSERT_TRUE(registry().Register("broken", path));
    QCTexture texture;
    texture.SetImage(registry().Find("broken"));
    texture.SetSourceRect(Dovra::IntRect(0, 0, 4, 4));
    texture.AcquireImages();
    EXPECT_EQ(texture.frames[0].Entry()->ReferenceCount(), 1);
    auto target = SolidImage(8, 8, 0xFF000000u);
    Dovra::Graphics g(target.get());
    texture.Draw(&g, Dovra::IntRect(0, 0, 8, 8));
    // The pixel lies well inside the destination rectangle, so its unchanged black shows that the
    // draw left the target alone.
    EXPECT_EQ(PixelAt(*target, 3, 3), 0xFF000000u);
    texture.ReleaseImages();
    EXPECT_EQ(texture.frames[0].Entry()->ReferenceCount(), 0);
}

// With no loader set the registry decodes the file itself. This needs a real image from the source
// tree, because the scratch files of the other tests hold a single byte.
TEST_F(ImageRegistryTest, TheEnginesOwnLoaderDecodesImageFiles) {
    registry().loader = nullptr;
    const std::string png = tovina::test::SourcePath("tests/data/startup/data/images/ground.png");
    ASSERT_TRUE(registry().Register("ground", png));
    ImageRef ref = registry().Find("ground");
    Dovra::Image* image = ref.GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->width, 0);
    // This is the registry's own counter. The fixture's `decodes` map was filled by the loader
    // that has just been removed, so it cannot be used here.
    EXPECT_EQ(registry().decodeCount, 1);
}

// ---- textures ----

struct LoadCase {
    // Spliced as it stands into a single texture element, so it must be valid attribute text.
    const char* attributes;
    // An fps of 0 stands for a still image: the texture attribute is then the whole id, with no
    // number added.
    int fps, count, oneshot;
    Dovra::IntRect source;
    bool additive;
    std::vector<std::string> frameIds; // "" = an empty reference
};

// Load is given 50 and 20 as the size to use when the element names none, which is where the {0,
// 0, 50, 20} rectangles come from. Numbered ids are the base name and the frame index in two
// digits, starting at 00.
TEST_F(ImageRegistryTest, TextureAttributesGiveFramesRectangleAndMode) {
    // The gaps are deliberate: "walk03" is left out to get an empty frame at the end of a texture,
    // and "anim00" to get one at the start.
    for (const char* id : {"walk00", "walk01", "walk02", "still", "anim05", "anim11"}) {
        ASSERT_TRUE(registry().Register(id, ExistingFile(std::string(id) + ".png")));
    }
    // The third case shows that the mode is matched with its case: "Additive" leaves the texture
    // in normal mode, while "additive" switches it.
    const LoadCase cases[] = {
            {"texture=\"still\"", 0, 1, 1, {0, 0, 50, 20}, false, {"still"}},
            {"texture=\"still\" u=\"3\" v=\"4\" width=\"5\" height=\"6\" mode=\"additive\"",
             0,
             1,
             1,
             {3, 4, 5, 6},
             true,
             {"still"}},
            {"texture=\"still\" mode=\"Additive\"", 0, 1, 1, {0, 0, 50, 20}, false, {"still"}},
            // With fps the ids are numbered; missing ones give frames that draw nothing.
            {"texture=\"walk\" fps=\"5\" count=\"4\"",
             5,
             4,
             1,
             {0, 0, 50, 20},
             false,
             {"walk00", "walk01", "walk02", ""}},
            // "true" is no integer: it reads as 0, so the animation loops.
            {"texture=\"walk\" fps=\"5\" count=\"1\" oneshot=\"true\"",
             5,
             1,
             0,
             {0, 0, 50, 20},
             false,
             {"walk00"}},
            {"texture=\"nothing\"", 0, 1, 1, {0, 0, 50, 20}, false, {""}},
    };
    int index = 0;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A running number in the file name gives each case a document of its own.
        auto doc = OpenDocument("ui/texture" + std::to_string(index++) + ".xml",
                                u"<texture " + Wide(c.attributes) + u"/>");
        QCTexture texture;
        texture.Load(doc.root.selectSingleNode(u"texture"), 50, 20);
        EXPECT_EQ(texture.fps, c.fps);
        EXPECT_EQ(texture.count, c.count);
        EXPECT_EQ(texture.oneshot, c.oneshot);
        EXPECT_EQ(texture.sourceRect, c.source);
        EXPECT_EQ(texture.additive, c.additive);
        // Must stop the test on a mismatch, as the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(texture.frames.size(), c.frameIds.size());
        for (size_t i = 0; i < c.frameIds.size(); ++i) {
            // An empty id finds nothing, so its reference has a null entry. Missing frames and
            // present ones can thus be compared in the same way.
            ImageRef expected = registry().Find(c.frameIds[i]);
            EXPECT_EQ(texture.frames[i].Entry(), expected.Entry()) << i;
            EXPECT_FALSE(texture.frames[i].IsAcquired());
        }
        // IsEmpty goes by the first frame alone. The "walk" texture with four frames ends in an
        // empty reference and still counts as filled.
        EXPECT_EQ(texture.IsEmpty(), c.frameIds[0].empty());
    }
    // Twelve frames at fps 5 use the ids anim00 to anim11.
    auto doc =
            OpenDocument("ui/texture12.xml", u"<texture texture=\"anim\" fps=\"5\" count=\"12\"/>");
    QCTexture twelve;
    twelve.Load(doc.root.selectSingleNode(u"texture"), 1, 1);
    ASSERT_EQ(twelve.frames.size(), 12u);
    // Frame 5 must look for "anim05", with the leading zero, and frame 11 for "anim11".
    EXPECT_EQ(twelve.frames[5].Entry(), registry().Find("anim05").Entry());
    EXPECT_EQ(twelve.frames[11].Entry(), registry().Find("anim11").Entry());
    EXPECT_TRUE(twelve.frames[0].IsEmpty());
    // Frames 5 and 11 are found, yet the texture counts as empty because frame 0 is not.
    EXPECT_TRUE(twelve.IsEmpty());
    EXPECT_TRUE(QCTexture().IsEmpty());
    // Loading textures creates references without acquiring them, so none of the cases above has
    // decoded a file.
    EXPECT_EQ(decodes.size(), 0u);
}

// A refused count has to leave a harmless texture: no frames, no fps and one log line naming the
// value. The negative case matters because -3 turned into an unsigned size would be an enormous
// number.
TEST_F(ImageRegistryTest, ADamagedFrameCountFailsTheTextureWithALogLine) {
    ASSERT_TRUE(registry().Register("walk00", ExistingFile("walk00.png")));
    // One reference per frame: a count beyond what any animated image may hold would take the
    // memory of the loading thread. The first case stops the test if the bound is missing.
    for (const char* count : {"100000", "2000000000", "-3"}) {
        SCOPED_TRACE(count);
        // Cleared for each count, so the line found below was written by this very load.
        win32::ClearDebugOutputLog();
        auto doc = OpenDocument("ui/damaged-count.xml",
                                u"<texture texture=\"walk\" fps=\"5\" count=\"" + Wide(count) +
                                        u"\"/>");
        QCTexture texture;
        texture.Load(doc.root.selectSingleNode(u"texture"), 50, 20);
        ASSERT_TRUE(texture.frames.empty());
        EXPECT_TRUE(texture.IsEmpty());
        // Load also takes back the fps of 5 it was given. With 0 the Update below has nothing to
        // advance, even though a full second passes.
        EXPECT_EQ(texture.fps, 0);
        texture.Update(1.0f); // no animation runs over the missing frames
        EXPECT_EQ(texture.currentFrame, 0);
        EXPECT_NE(win32::DebugOutputLog().find("frame count " + std::string(count)),
                  std::string::npos)
                << win32::DebugOutputLog();
    }
}

// At 10 fps a step takes 0.1 s. An update of 0.25 s moves one frame and keeps 0.15 s; the next one
// adds no time, but the rest still covers a step, so it moves again and keeps 0.05 s. After a long
// stall the animation catches up frame by frame instead of skipping.
TEST(QCTextureAnimation, OneStepPerUpdateAtMostAndTheRestIsKept) {
    QCTexture texture;
    texture.fps = 10;
    // The frame vector stays empty: Update works from fps and count and does not look at the
    // references.
    texture.count = 5;
    texture.Update(0.25f);
    EXPECT_EQ(texture.currentFrame, 1);
    EXPECT_NEAR(texture.accumulator, 0.15f, 1e-6f);
    texture.Update(0.0f);
    EXPECT_EQ(texture.currentFrame, 2);
    EXPECT_NEAR(texture.accumulator, 0.05f, 1e-6f);
    // Without fps nothing moves.
    QCTexture still;
    still.count = 3;
    // The accumulator must stay at 0 as well. Time saved up here would make frames run off at once
    // if the texture were later given an fps.
    still.Update(5.0f);
    EXPECT_EQ(still.currentFrame, 0);
    EXPECT_EQ(still.accumulator, 0.0f);
}

// With three frames at 1 fps every update is exactly one step. Oneshot gives 1, 2 and then stays
// at 2; a loop goes from 2 back to 0 and on to 1.
TEST(QCTextureAnimation, OneshotStopsOnTheLastFrameAndLoopsWrap) {
    const struct {
        int oneshot;
        std::vector<int> frames;
    } cases[] = {{1, {1, 2, 2, 2}}, {0, {1, 2, 0, 1}}};
    for (const auto& c : cases) {
        QCTexture texture;
        texture.fps = 1;
        texture.count = 3;
        texture.oneshot = c.oneshot;
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            texture.Update(1.0f);
            seen.push_back(texture.currentFrame);
        }
        EXPECT_EQ(seen, c.frames) << "oneshot " << c.oneshot;
    }
}

// A copy keeps the frames and the animation's position but starts without acquisitions, transform
// or clip. SetImage drops the old frames and puts the animation back to a single still image.
TEST_F(ImageRegistryTest, SetImageAndCopiesResetWhatTheyShould) {
    ASSERT_TRUE(registry().Register("one", ExistingFile("one.png")));
    ASSERT_TRUE(registry().Register("two", ExistingFile("two.png")));
    QCTexture texture;
    texture.frames.push_back(registry().Find("one"));
    texture.frames.push_back(registry().Find("two"));
    // The values set from here on differ from those a fresh texture has, so that a field forgotten
    // in the copy or in the reset shows up.
    texture.fps = 4;
    texture.count = 2;
    texture.oneshot = 0;
    texture.currentFrame = 1;
    texture.accumulator = 0.1f;
    texture.transform.PreTranslate(5.0f, 5.0f);
    texture.clipRect = Dovra::IntRect(1, 2, 3, 4);
    texture.AcquireImages();
    // Fetched before SetImage throws away the reference it is read through.
    ImageEntry* one = texture.frames[0].Entry();

    QCTexture copy(texture);
    EXPECT_EQ(copy.frames.size(), 2u);
    EXPECT_FALSE(copy.frames[0].IsAcquired());
    EXPECT_EQ(copy.currentFrame, 1);
    EXPECT_EQ(copy.oneshot, 0);
    EXPECT_EQ(copy.transform, Dovra::Matrix3x3());
    EXPECT_EQ(copy.clipRect, Dovra::IntRect());

    texture.SetImage(registry().Find("two"));
    // `copy` still refers to this image, but without an acquisition, so replacing the frames of
    // `texture` brings the count to 0.
    EXPECT_EQ(one->ReferenceCount(), 0);
    EXPECT_EQ(texture.frames.size(), 1u);
    // SetImage leaves the new frame unacquired. The image is decoded when the texture is drawn or
    // AcquireImages is called.
    EXPECT_FALSE(texture.frames[0].IsAcquired());
    EXPECT_EQ(texture.fps, 0);
    EXPECT_EQ(texture.count, 1);
    EXPECT_EQ(texture.oneshot, 1);
    EXPECT_EQ(texture.currentFrame, 0);
    EXPECT_EQ(texture.accumulator, 0.0f);
}

// No ReleaseImages call here: the end of the scope alone has to give the count back and free the
// image.
TEST_F(ImageRegistryTest, TexturesReleaseTheirImagesWhenDestroyed) {
    const std::string path = ExistingFile("owned.png");
    ASSERT_TRUE(registry().Register("owned", path));
    ImageEntry* entry = registry().Find("owned").Entry();
    {
        QCTexture texture;
        texture.SetImage(registry().Find("owned"));
        texture.AcquireImages();
        EXPECT_NE(entry->GetImage(), nullptr);
    }
    EXPECT_EQ(entry->ReferenceCount(), 0);
    EXPECT_EQ(entry->GetImage(), nullptr);
}

// ---- drawing ----

// A memory image that notes the draw mode of each scaled or transformed draw it receives.
class ModeSpyImage : public Dovra::MemoryImage {
public:
    // Notes the mode and then lets the base class draw, so a test can check both the calls and the
    // resulting pixels on the same target.
    void DrawImageScaled(Dovra::Image* source, const Dovra::IntRect& destRect,
                         const Dovra::IntRect& sourceRect, const Dovra::IntRect& clip,
                         const Dovra::RgbaColor& color, Dovra::DrawMode mode,
                         bool nearest) override {
        modes.push_back(mode);
        // The class name in front is needed: a plain call would go through the virtual function
        // back to this override and never end.
        MemoryImage::DrawImageScaled(source, destRect, sourceRect, clip, color, mode, nearest);
    }
    void DrawImageTransformed(Dovra::Image* source, float x, float y,
                              const Dovra::Matrix3x3& matrix, const Dovra::IntRect& clip,
                              const Dovra::RgbaColor& color, Dovra::DrawMode mode,
                              const Dovra::IntRect& sourceRect, bool bilinear) override {
        modes.push_back(mode);
        // Clips are noted for transformed draws alone, so `clips` can be shorter than `modes`.
        clips.push_back(clip);
        MemoryImage::DrawImageTransformed(source, x, y, matrix, clip, color, mode, sourceRect,
                                          bilinear);
    }
    std::vector<Dovra::DrawMode> modes;
    std::vector<Dovra::IntRect> clips;
};

// True when each channel of the two colours differs by at most one step (filtered stretching
// rounds).
bool Near(uint32_t a, uint32_t b) {
    // Visits the four channels, alpha included. For example 0xFF00FF00 and 0xFF00FE00 are near,
    // while 0xFF00FD00 is two steps off in one channel and is not.
    for (int shift = 0; shift < 32; shift += 8) {
        // Signed values are needed for the differences below; with unsigned ones a negative
        // difference would wrap to a huge number and fail the comparison.
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > 1 || cb - ca > 1) {
            return false;
        }
    }
    return true;
}

class TextureDrawing : public ImageRegistryTest {
protected:
    void SetUp() override {
        // Must come first, as it creates the engine. The loader it installs is then replaced, so
        // `decodes`, `colors` and `failing` play no part in these tests.
        ImageRegistryTest::SetUp();
        const std::string path = ExistingFile("halves.png");
        registry().loader = [](const std::string&) -> std::unique_ptr<Dovra::Image> {
            // Left half opaque dark red, right half opaque green.
            auto image = SolidImage(4, 4, kRed);
            for (int y = 0; y < 4; ++y) {
                // The image is 4 pixels wide, so row y starts at y * 4 and columns 2 and 3 are its
                // right half.
                image->GetPixels()[y * 4 + 2] = kGreen;
                image->GetPixels()[y * 4 + 3] = kGreen;
            }
            // The pixels were written directly into the buffer, so the image has to be told before
            // it is drawn.
            image->OnPixelsChanged();
            return image;
        };
        ASSERT_TRUE(registry().Register("halves", path));
        texture.SetImage(registry().Find("halves"));
        target = std::make_unique<ModeSpyImage>();
        // The grey differs from both halves of the image, which makes an untouched pixel easy to
        // tell from a drawn one.
        std::vector<uint32_t> grey(32 * 32, kGrey);
        target->SetPixels(grey.data(), 32, 32, true);
    }

    static constexpr uint32_t kRed = 0xFF400000u;
    static constexpr uint32_t kGreen = 0xFF00FF00u;
    static constexpr uint32_t kGrey = 0xFF404040u;
    QCTexture texture;
    std::unique_ptr<ModeSpyImage> target;
};

// The source rectangle is the green half, 2 by 4 pixels, stretched to 8 by 8. The destination
// covers 4 to 11 on both axes, so the checks take its two opposite corners and the pixels just
// outside them.
TEST_F(TextureDrawing, DrawStretchesTheSourceRectangleIntoTheDestination) {
    texture.SetSourceRect(Dovra::IntRect(2, 0, 2, 4));
    Dovra::Graphics g(target.get());
    texture.Draw(&g, Dovra::IntRect(4, 4, 8, 8));
    // A corner at the seam between the halves: filtering must not pull in red from column 1, which
    // lies outside the source rectangle.
    EXPECT_TRUE(Near(PixelAt(*target, 4, 4), kGreen)) << std::hex << PixelAt(*target, 4, 4);
    EXPECT_TRUE(Near(PixelAt(*target, 11, 11), kGreen));
    EXPECT_EQ(PixelAt(*target, 12, 11), kGrey);
    EXPECT_EQ(PixelAt(*target, 3, 4), kGrey);
    // Drawing acquired the frame.
    EXPECT_TRUE(texture.frames[0].IsAcquired());
}

// Two passes with two draws each give four noted modes, the additive pair first.
TEST_F(TextureDrawing, AdditiveDrawsInAdditiveModeAndLeavesTheContextNormal) {
    texture.SetSourceRect(Dovra::IntRect(0, 0, 2, 4));
    Dovra::Graphics g(target.get());
    for (bool additive : {true, false}) {
        texture.additive = additive;
        texture.Draw(&g, Dovra::IntRect(0, 0, 4, 4));
        texture.DrawTransformed(&g);
        // The context is shared with whatever is drawn next, so an additive mode left behind would
        // change later draws that know nothing of this texture.
        EXPECT_EQ(g.GetDrawMode(), Dovra::DrawMode::Normal);
    }
    EXPECT_EQ(target->modes,
              (std::vector<Dovra::DrawMode>{Dovra::DrawMode::Additive, Dovra::DrawMode::Additive,
                                            Dovra::DrawMode::Normal, Dovra::DrawMode::Normal}));
    // The last pass draws opaque pixels in normal mode, so plain red covers whatever the additive
    // pass left there.
    EXPECT_TRUE(Near(PixelAt(*target, 1, 1), kRed));
}

TEST_F(TextureDrawing, HiddenOrEmptyTexturesDrawNothing) {
    texture.SetSourceRect(Dovra::IntRect(0, 0, 4, 4));
    Dovra::Graphics g(target.get());
    texture.visible = false;
    texture.Draw(&g, Dovra::IntRect(0, 0, 8, 8));
    texture.DrawTransformed(&g);
    QCTexture empty;
    empty.Draw(&g, Dovra::IntRect(0, 0, 8, 8));
    QCTexture unknown;
    unknown.SetImage(registry().Find("no such id"));
    unknown.Draw(&g, Dovra::IntRect(0, 0, 8, 8));
    // Samples the whole target on a grid three pixels apart, 11 by 11 points, since a stray draw
    // could land anywhere.
    for (int y = 0; y < 32; y += 3) {
        for (int x = 0; x < 32; x += 3) {
            ASSERT_EQ(PixelAt(*target, x, y), kGrey) << x << "," << y;
        }
    }
    // A hidden texture returns before it acquires its frame, so it costs no decode either.
    EXPECT_FALSE(texture.frames[0].IsAcquired());
}

TEST_F(TextureDrawing, DrawTransformedGoesThroughTheMatrixInsideTheClip) {
    texture.SetSourceRect(Dovra::IntRect(2, 0, 2, 4));
    Dovra::Matrix3x3 m;
    // The order matters: scaling first and moving second leaves the translation unscaled. The 2 by
    // 4 source becomes 4 by 8 pixels at (10, 10), covering x 10 to 13 and y 10 to 17; the other
    // way round it would start at (20, 20).
    m.PreScale(2.0f, 2.0f);
    m.PreTranslate(10.0f, 10.0f);
    texture.SetTransform(m);
    texture.SetClipRect(Dovra::IntRect(0, 0, 12, 32));
    Dovra::Graphics g(target.get());
    texture.DrawTransformed(&g);
    // The texture's clip stays on the context after the call, unlike the draw mode, which goes
    // back to normal.
    EXPECT_EQ(g.clipRect, Dovra::IntRect(0, 0, 12, 32));
    // The green part, scaled twice and moved to (10, 10); clipped at x 12.
    EXPECT_TRUE(Near(PixelAt(*target, 10, 12), kGreen));
    EXPECT_TRUE(Near(PixelAt(*target, 11, 17), kGreen));
    // Inside the scaled image but cut by the clip, which ends before x 12. The next three pixels
    // lie outside the image itself, to the left, above and below.
    EXPECT_EQ(PixelAt(*target, 12, 12), kGrey);
    EXPECT_EQ(PixelAt(*target, 9, 12), kGrey);
    EXPECT_EQ(PixelAt(*target, 10, 9), kGrey);
    EXPECT_EQ(PixelAt(*target, 10, 18), kGrey);
    // A clip reaching past the destination is kept inside it.
    texture.SetClipRect(Dovra::IntRect(-5, -5, 100, 100));
    texture.DrawTransformed(&g);
    // The spy shows the clip as it reached the target: the part of (-5, -5, 100, 100) that lies on
    // the 32 by 32 image.
    EXPECT_EQ(target->clips.back(), Dovra::IntRect(0, 0, 32, 32));
}

} // namespace
