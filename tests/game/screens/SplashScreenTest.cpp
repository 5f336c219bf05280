// The start-up splash: pages taken from the children with a picture, each ending when its effect
// hides it or a key is pressed, the menus and the cursor after the last page, the black screen
// under the pages, and a splash without pages.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/effects/EffectDefinitions.h"
#include "engine/media/CursorManager.h"
#include "engine/media/ImageRegistry.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Menu.h"
#include "game/screens/QCBoard_Splash.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/game/screens/ScreenTestGame.h"
#include "tests/support/TestEnv.h"

namespace gametest {
namespace {

// Three pages with the picture "ground", one child naming no picture and one without texture.
const char16_t* const kSplashUi =
        u"<root><element type=\"qcdialog\" name=\"splash\" width=\"800\" height=\"600\">"
        u"<element type=\"qctext\" name=\"logo\" width=\"100\" height=\"100\" visible=\"true\">"
        u"<texture id=\"normal\" texture=\"ground\"/></element>"
        u"<element type=\"qctext\" name=\"nopicture\" width=\"100\" height=\"100\" "
        u"visible=\"true\"><texture id=\"normal\" texture=\"no_such_image\"/></element>"
        u"<element type=\"qctext\" name=\"studio\" width=\"100\" height=\"100\">"
        u"<texture id=\"normal\" texture=\"ground\"/></element>"
        u"<element type=\"qctext\" name=\"notexture\" width=\"100\" height=\"100\" "
        u"visible=\"true\"/>"
        u"<element type=\"qctext\" name=\"warning\" width=\"100\" height=\"100\">"
        u"<texture id=\"normal\" texture=\"ground\"/></element>"
        u"</element></root>";

// Builds the splash from the given UI text and hangs it under the widget manager. The pages are
// chosen by then, so a picture they name has to be registered before this call.
QCBoard_Splash* OpenSplash(ScreenTestGame& g, const char16_t* ui) {
    auto* splash = new QCBoard_Splash(&g, g.LoadUi(ui));
    g.widgetManager->AddChild(splash);
    return splash;
}

// Sends a full press and release through the widget manager instead of calling the splash. The
// tests call Show() first, which gives the splash the focus, and call Update() afterwards to let
// the page change.
void PressKey(ScreenTestGame& g) {
    g.widgetManager->HandleKeyDown(win32::VK_SPACE);
    g.widgetManager->HandleKeyUp(win32::VK_SPACE);
}

TEST(SplashScreen, ThePagesAreTheChildrenWithAPictureInDocumentOrder) {
    ScreenTestGame game;
    // The script is just stored here. Play() runs it once on the main loop, after loading has been
    // handled, and the game quits when it returns.
    game.script = [](ScreenTestGame& g) {
        QCBoard_Splash* splash = OpenSplash(g, kSplashUi);
        // Comparing pointers in a vector checks both the choice and the order. "nopicture" drops
        // out because its image name is unknown, and "notexture" because it has no texture at all.
        const std::vector<QCCandyWidget*> expected = {splash->FindChild("logo"),
                                                      splash->FindChild("studio"),
                                                      splash->FindChild("warning")};
        EXPECT_EQ(splash->pages, expected);
        // These three are the children marked visible in the document, so finding them hidden
        // shows that the splash hid them when it was built. "studio" and "warning" carry no such
        // mark.
        for (const char* name : {"logo", "nopicture", "notexture"}) {
            EXPECT_FALSE(splash->FindChild(name)->visible) << name;
        }
    };
    Play(game);
}

// Walks through all three pages, ending the first by hiding it and the other two by a key. The
// script runs within a single update of the game, so the splash moves on just when Update() is
// called here.
TEST(SplashScreen, EachPageEndsByItsEffectOrAKeyThenTheMenusAppear) {
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        QCBoard_Splash* splash = OpenSplash(g, kSplashUi);
        // Both menus are hidden first, so their being visible at the end must come from the
        // splash.
        g.menuBoard->SetVisible(false);
        g.mainMenuBoard->SetVisible(false);
        splash->Show();
        EXPECT_FALSE(g.cursorManager->IsDrawingEnabled());
        EXPECT_EQ(g.widgetManager->focusWidget, splash);
        // Reads the visible flags in page order, so one comparison shows both that the right page
        // is up and that the others are down.
        auto shownPages = [&] {
            std::vector<bool> shown;
            for (QCCandyWidget* page : splash->pages) shown.push_back(page->visible);
            return shown;
        };
        EXPECT_EQ(shownPages(), (std::vector<bool>{true, false, false}));

        // A page stays while it is visible, however many updates pass.
        for (int i = 0; i < 3; ++i) splash->Update();
        EXPECT_EQ(splash->currentPage, 0);
        // Its effect hides it: the next page comes.
        splash->pages[0]->SetVisible(false);
        // Hiding the page doesn't move the splash on by itself. The next Update() notices it,
        // raises currentPage, which counts from 0, and shows the following page.
        splash->Update();
        EXPECT_EQ(splash->currentPage, 1);
        EXPECT_EQ(shownPages(), (std::vector<bool>{false, true, false}));
        // A key ends a page too.
        splash->Update();
        PressKey(g);
        splash->Update();
        EXPECT_EQ(splash->currentPage, 2);
        EXPECT_EQ(shownPages(), (std::vector<bool>{false, false, true}));
        // The last page is still up, so the splash must stay and the main menu must wait.
        EXPECT_TRUE(splash->visible);
        EXPECT_FALSE(g.mainMenuBoard->visible);

        // After the last page the splash goes and the menus appear.
        PressKey(g);
        // With currentPage already at the last index, this update has no page to go to and closes
        // the splash instead.
        splash->Update();
        EXPECT_FALSE(splash->visible);
        EXPECT_TRUE(g.menuBoard->visible);
        EXPECT_TRUE(g.mainMenuBoard->visible);
        EXPECT_TRUE(g.cursorManager->IsDrawingEnabled());
        // The focus taken by Show() is given up again, so later keys no longer go to a hidden
        // splash.
        EXPECT_EQ(g.widgetManager->focusWidget, nullptr);
        // Children that are not pages must stay hidden through the whole run, not just after
        // construction.
        for (const char* name : {"nopicture", "notexture"}) {
            EXPECT_FALSE(splash->FindChild(name)->visible) << name;
        }
    };
    Play(game);
}

// Draws the splash without calling Show(), while its pages are still hidden, so what is seen is
// the background alone.
TEST(SplashScreen, TheSplashIsAnOpaqueBlackScreen) {
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        QCBoard_Splash* splash = OpenSplash(g, kSplashUi);
        Dovra::MemoryImage screen;
        screen.CreateEmpty(800, 600);
        // The image starts out white, so a black pixel can only come from the drawing. A cleared
        // image would pass even if nothing were drawn.
        std::vector<uint32_t> white(800 * 600, 0xFFFFFFFFu);
        screen.SetPixels(white.data(), 800, 600, true);
        Dovra::Graphics graphics(&screen);
        splash->Draw(&graphics);
        // Two opposite corners and the middle show that the black covers the full 800 by 600.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{400, 300}, std::pair{799, 599}}) {
            // The mask drops the top byte and compares colour alone. Pixels lie row by row:
            // 799,599 is at 599 * 800 + 799 = 479999, the last of 480000.
            EXPECT_EQ(screen.GetPixels()[static_cast<size_t>(y * 800 + x)] & 0xFFFFFFu, 0u)
                    << x << "," << y;
        }
    };
    Play(game);
}

// With no page there is nothing whose hiding could end the splash. Updates alone must leave it up,
// and a key must still close it and bring the main menu.
TEST(SplashScreen, ASplashWithoutPagesEndsAtAKey) {
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        QCBoard_Splash* splash = OpenSplash(
                g, u"<root><element type=\"qcdialog\" name=\"splash\" width=\"800\" "
                   u"height=\"600\"><element type=\"qctext\" name=\"notexture\" width=\"10\" "
                   u"height=\"10\" visible=\"true\"/></element></root>");
        EXPECT_TRUE(splash->pages.empty());
        g.mainMenuBoard->SetVisible(false);
        splash->Show();
        for (int i = 0; i < 3; ++i) splash->Update();
        EXPECT_TRUE(splash->visible);
        PressKey(g);
        splash->Update();
        EXPECT_FALSE(splash->visible);
        EXPECT_TRUE(g.mainMenuBoard->visible);
    };
    Play(game);
}

// A document of the sample café as text (it is plain ASCII: every byte is one UTF-16 unit).
std::u16string SampleDocument(const std::string& name) {
    // Binary mode keeps the bytes as they are, without line-end translation. A file that can't be
    // opened yields an empty string.
    std::ifstream in(tovina::test::SourcePath("data/sample/data/cfg/" + name), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Widens byte by byte, with no UTF-8 decoding. A byte above 127 would come out as a wrong
    // character.
    return std::u16string(text.begin(), text.end());
}

TEST(SplashScreen, TheSampleSplashShowsItsPageAndEndsOnItsOwn) {
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        // The sample's effects are written to the scratch folder and loaded first, because the
        // page's own effect is what has to end it here.
        const std::string effects =
                enginetest::WriteXml("screens/effect.xml", SampleDocument("effect.xml"));
        ASSERT_TRUE(LoadEffectDefinitions(effects.c_str()));
        // Gives the page's image name a picture from the test archives. Without it the child would
        // have no picture and would not be taken as a page.
        ASSERT_TRUE(g.imageRegistry->Register("splash_01", "images\\ground.png"));
        QCBoard_Splash* splash = OpenSplash(g, SampleDocument("ui.xml").c_str());
        ASSERT_EQ(splash->pages.size(), 1u);
        QCCandyWidget* page = splash->pages[0];
        g.mainMenuBoard->SetVisible(false);
        splash->Show();
        EXPECT_TRUE(page->visible);
        // Its effect stamps it in and hides it after three seconds of updates.
        int updates = 0;
        // The limit of 1000 stops the loop if the effect never hides the page. The visibility
        // check below then fails instead of the test hanging.
        while (splash->visible && updates < 1000) {
            // The page is updated before the splash, so the splash sees the hiding in the same
            // round.
            page->Update();
            splash->Update();
            ++updates;
        }
        EXPECT_FALSE(splash->visible);
        // Three seconds at 10 ms an update make 300, with two to spare for rounding and for the
        // updates at either end.
        EXPECT_NEAR(updates, 300, 2);
        EXPECT_TRUE(g.mainMenuBoard->visible);
        // Loads the definitions again without the sample's path, so that the sample's effects
        // don't stay in force for tests run later in the process.
        EXPECT_TRUE(LoadEffectDefinitions());
    };
    Play(game);
}

} // namespace
} // namespace gametest
