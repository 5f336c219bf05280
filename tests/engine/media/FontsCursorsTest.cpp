// The engine's font table and custom cursors from the UI document: font types and replacement by
// name, cursor entries (first mode wins, images decoded at once), the framework's cursor told
// about the mode on the main thread only, and the overlay drawn at the mouse minus the hot spot.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/app/QCEngine.h"
#include "engine/media/CursorManager.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/QCFont.h"
#include "framework/core/CursorId.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"
#include "framework/render/SysFont.h"
#include "platform/win32/Threads.h"
#include "tests/engine/media/EngineTestSupport.h"

using enginetest::OpenDocument;
using enginetest::PixelAt;
using enginetest::SolidImage;
using enginetest::Wide;

namespace {

// Of the eight elements four fonts remain. The type must be spelled exactly, so "system" and
// "Vector" are dropped, as is the font without a name, and the second "Twice" replaces the first.
// Names are compared with their case too, so "body" finds nothing.
TEST(QCFontTable, SystemAndImageFontsByExactTypeAndTheLastOfANameWins) {
    QCEngine engine;
    auto doc = OpenDocument(
            "ui/fonts.xml",
            u"<font name=\"Body\" type=\"System\" face=\"Arial\" size=\"12\" bold=\"true\"/>"
            u"<font name=\"Lower\" type=\"system\" face=\"Arial\" size=\"12\"/>"
            u"<font name=\"Odd\" type=\"Vector\" face=\"Arial\"/>"
            u"<font type=\"System\" face=\"Arial\"/>"
            u"<font name=\"Plain\" type=\"System\" face=\"Arial\"/>"
            u"<font name=\"Fancy\" type=\"Image\" face=\"fonts\\missing.txt\" scale=\"1.5\"/>"
            u"<font name=\"Twice\" type=\"System\" face=\"Arial\" size=\"9\"/>"
            u"<font name=\"Twice\" type=\"Image\" face=\"fonts\\missing.txt\"/>");
    QCFont& fonts = *engine.fonts;
    fonts.Load(doc.root);
    EXPECT_EQ(fonts.Count(), 4u);
    EXPECT_EQ(fonts.Find("Lower"), nullptr);
    EXPECT_EQ(fonts.Find("Odd"), nullptr);
    EXPECT_EQ(fonts.Find("body"), nullptr);
    EXPECT_EQ(FindFont("Lower"), nullptr);

    auto* body = dynamic_cast<Dovra::SysFont*>(fonts.Find("Body"));
    ASSERT_NE(body, nullptr);
    // The free function gives the same object as the engine's own table, so both ways of looking
    // up a font agree.
    EXPECT_EQ(FindFont("Body"), body);
    // Without a size a System font is 10 points, plain.
    auto* plain = dynamic_cast<Dovra::SysFont*>(fonts.Find("Plain"));
    ASSERT_NE(plain, nullptr);
    Dovra::SysFont tenPoints("Arial", QCFont::kDefaultSystemSize, false, false, false);
    // The height is compared with a font built from the default size constant, which keeps the
    // test free of pixel numbers that depend on the installed fonts.
    EXPECT_EQ(plain->GetHeight(), tenPoints.GetHeight());
    // An Image font whose descriptor is missing is still made, without layers, at its scale.
    auto* fancy = dynamic_cast<Dovra::ImageFont*>(fonts.Find("Fancy"));
    ASSERT_NE(fancy, nullptr);
    EXPECT_DOUBLE_EQ(fancy->scale, 1.5);
    // The System font came first under this name, so the type found shows that the later element
    // took its place.
    EXPECT_NE(dynamic_cast<Dovra::ImageFont*>(fonts.Find("Twice")), nullptr);
}

// An engine with three registered cursor images of different colours.
class Cursors : public ::testing::Test {
protected:
    // The loader is replaced, so the one-byte files are never decoded: a path containing "blue"
    // gives a blue 3 x 3 image, other paths a white one. Of the five cursor entries two are kept.
    // The second "active", the unknown image and the entry without an image are the ones left out.
    void SetUp() override {
        engine = std::make_unique<QCEngine>();
        ImageRegistry& registry = *engine->imageRegistry;
        registry.loader = [](const std::string& path) -> std::unique_ptr<Dovra::Image> {
            return SolidImage(3, 3, path.find("blue") != std::string::npos ? kBlue : kWhite);
        };
        for (const char* name : {"white", "blue"}) {
            std::string path = enginetest::ScratchFile(std::string("cursors/") + name + ".png");
            enginetest::WriteBytes(path, "x");
            ASSERT_TRUE(registry.Register(name, path));
        }
        auto doc = OpenDocument(
                "ui/cursors.xml",
                u"<cursors mode=\"normal\" image=\"white\"/>"
                u"<cursors mode=\"active\" image=\"blue\" hot_spot_x=\"1\" hot_spot_y=\"2\"/>"
                u"<cursors mode=\"active\" image=\"white\" hot_spot_x=\"9\" hot_spot_y=\"9\"/>"
                u"<cursors mode=\"text\" image=\"unknown\"/>"
                u"<cursors mode=\"game\"/>");
        cursors().Load(doc.root);
    }

    CursorManager& cursors() { return *engine->cursorManager; }

    void ExpectSystemCursor() {
        EXPECT_EQ(cursors().Current(), nullptr);
        EXPECT_FALSE(engine->customCursorsEnabled);
        EXPECT_EQ(engine->currentCursor, Dovra::CURSOR_ARROW);
        EXPECT_EQ(engine->cursorImages[Dovra::CURSOR_CUSTOM], nullptr);
    }
    // A custom cursor is shown as one without an image: the framework is switched to CURSOR_CUSTOM
    // while that slot stays null, so it paints nothing itself and the manager's overlay is the
    // only pointer.
    void ExpectCustomCursor() {
        EXPECT_TRUE(engine->customCursorsEnabled);
        EXPECT_EQ(engine->currentCursor, Dovra::CURSOR_CUSTOM);
        EXPECT_EQ(engine->cursorImages[Dovra::CURSOR_CUSTOM], nullptr);
    }

    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr uint32_t kBlue = 0xFF0000FFu;
    static constexpr uint32_t kBlack = 0xFF000000u;
    std::unique_ptr<QCEngine> engine;
};

// The hot spot (1, 2) belongs to the first "active" entry; (9, 9) would mean the second had
// replaced it. The decode count is already 2 before anything is drawn, one for each image in use.
TEST_F(Cursors, TheFirstEntryOfAModeCountsAndImagesAreDecodedAtOnce) {
    EXPECT_EQ(cursors().Count(), 2u);
    const CursorEntry* active = cursors().Find("active");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->hotSpotX, 1);
    EXPECT_EQ(active->hotSpotY, 2);
    EXPECT_EQ(active->image.Entry(), engine->imageRegistry->Find("blue").Entry());
    EXPECT_NE(active->image.Entry()->GetImage(), nullptr);
    EXPECT_EQ(cursors().Find("text"), nullptr);
    EXPECT_EQ(cursors().Find("game"), nullptr);
    EXPECT_EQ(engine->imageRegistry->decodeCount, 2);

    cursors().ReleaseAll();
    // ReleaseAll drops the decoded images but keeps the cursor entries, so the pointer taken
    // earlier can still be read here.
    EXPECT_EQ(active->image.Entry()->GetImage(), nullptr);
    ExpectSystemCursor();
}

TEST_F(Cursors, AModeWithACursorBlanksTheFrameworkCursorAndOthersBringTheSystemOneBack) {
    cursors().SetMode("active");
    EXPECT_EQ(cursors().Current(), cursors().Find("active"));
    ExpectCustomCursor();
    // No entry has the mode "none", and such a mode counts as a request for the system cursor.
    cursors().SetMode("none");
    ExpectSystemCursor();
    cursors().SetMode("normal");
    ExpectCustomCursor();
    cursors().Clear();
    ExpectSystemCursor();
}

// The image's corner is the mouse minus the hot spot: (10 - 1, 20 - 2) = (9, 18). At 3 x 3 it
// covers x 9 to 11 and y 18 to 20, so the black pixels checked at 8, 12 and 17 lie just outside.
TEST_F(Cursors, TheOverlayIsDrawnAtTheMouseMinusTheHotSpotOnlyWhileEnabled) {
    auto target = SolidImage(32, 32, kBlack);
    Dovra::Graphics g(target.get());
    engine->widgetManager->lastMouseX = 10;
    engine->widgetManager->lastMouseY = 20;
    cursors().SetMode("active");
    cursors().DisableDrawing();
    cursors().Draw(&g);
    EXPECT_EQ(PixelAt(*target, 9, 18), kBlack);

    cursors().EnableDrawing();
    cursors().Draw(&g);
    EXPECT_EQ(PixelAt(*target, 9, 18), kBlue);  // the image's top left corner
    EXPECT_EQ(PixelAt(*target, 11, 20), kBlue); // its bottom right
    EXPECT_EQ(PixelAt(*target, 8, 18), kBlack);
    EXPECT_EQ(PixelAt(*target, 12, 20), kBlack);
    EXPECT_EQ(PixelAt(*target, 9, 17), kBlack);

    // Without a current cursor nothing is drawn.
    auto clean = SolidImage(32, 32, kBlack);
    Dovra::Graphics g2(clean.get());
    // Drawing is still enabled at this point, so the missing current cursor alone keeps the
    // picture black.
    cursors().SetMode("none");
    cursors().Draw(&g2);
    EXPECT_EQ(PixelAt(*clean, 10, 20), kBlack);
}

// On the letterbox bars the system's arrow stands for the pointer and the overlay is left out; a
// demo's playback draws the overlay wherever its recorded pointer is, whatever the bars' flag
// (which follows the real pointer) says, so its pictures never depend on the real pointer.
TEST_F(Cursors, OnTheBarsTheOverlayIsLeftOutExceptWhileADemoPlays) {
    const struct {
        const char* what;
        bool onBars;
        bool playingDemo;
        bool drawn;
    } cases[] = {
            {"on the picture", false, false, true},
            {"on the bars", true, false, false},
            {"a demo's playback, the real pointer on the picture", false, true, true},
            {"a demo's playback, the real pointer on the bars", true, true, true},
    };
    engine->widgetManager->lastMouseX = 10;
    engine->widgetManager->lastMouseY = 20;
    cursors().SetMode("active");
    cursors().EnableDrawing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine->pointerOnBars = c.onBars;
        engine->playingDemo = c.playingDemo;
        // A fresh black target for each case keeps an earlier overlay from passing for the current
        // one. The pixel checked, (10, 19), is the middle of the 3 x 3 image.
        auto target = SolidImage(32, 32, kBlack);
        Dovra::Graphics g(target.get());
        cursors().Draw(&g);
        EXPECT_EQ(PixelAt(*target, 10, 19), c.drawn ? kBlue : kBlack);
    }
    engine->playingDemo = false;
}

// SetMode on another thread changes the manager's current cursor at once but leaves the
// framework's flags alone. The pending change is applied by the next EnableDrawing or Draw on the
// main thread. Each thread is joined before the checks, so the state is read only after the call
// has finished.
TEST_F(Cursors, AModeChosenOnAnotherThreadReachesTheFrameworkOnTheMainThread) {
    engine->mainThreadId = win32::GetCurrentThreadId();
    std::thread([&] { cursors().SetMode("normal"); }).join();
    EXPECT_EQ(cursors().Current(), cursors().Find("normal"));
    EXPECT_FALSE(engine->customCursorsEnabled);
    cursors().EnableDrawing();
    ExpectCustomCursor();

    std::thread([&] { cursors().SetMode("none"); }).join();
    // The mode is already "none", yet the framework still has the custom cursor, because no
    // main-thread call has come since.
    EXPECT_TRUE(engine->customCursorsEnabled);
    auto target = SolidImage(4, 4, kBlack);
    Dovra::Graphics g(target.get());
    // Draw applies the pending change even though there is no cursor to paint; the small target
    // exists only to make the call possible.
    cursors().Draw(&g);
    ExpectSystemCursor();
}

// Cursor images come from the registry, so without one Load keeps no entry, even for an element
// that names both a mode and an image.
TEST(CursorsWithoutRegistry, LoadingDoesNothing) {
    QCEngine engine;
    engine.imageRegistry.reset();
    auto doc = OpenDocument("ui/cursors_noreg.xml", u"<cursors mode=\"normal\" image=\"x\"/>");
    engine.cursorManager->Load(doc.root);
    EXPECT_EQ(engine.cursorManager->Count(), 0u);
}

} // namespace
