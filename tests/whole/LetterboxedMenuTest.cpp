// The main menu full screen on a wide desktop (1280 × 720: the picture letterboxed at 960 × 720
// from x 160) behaves as in a window: under a still pointer a button shows its over face and the
// hand cursor, and one entry plays one hover sound however long the pointer moves inside it; on
// the black bars the pointer is the system's arrow. Input goes through the host at the window's
// pixels, as a player's pointer does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/CursorManager.h"
#include "engine/widgets/QCCandyWidget.h"
#include "framework/render/DDInterface.h"
#include "game/app/QCEngine3.h"
#include "platform/host/HeadlessHost.h"
#include "tests/engine/media/AudioTestKit.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

// The share of pixels that differ between two frames within a rectangle of the window.
double Difference(const host::Frame& a, const host::Frame& b, int x0, int y0, int x1, int y1) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        return 1.0;
    }
    int differing = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            differing += a.At(x, y) != b.At(x, y);
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(differing) / all;
}

int HoverSounds(QCEngine3& game, const enginetest::CallLog& log) {
    int count = 0;
    for (const std::string& name : enginetest::StartedSounds(*game.Sounds(), {"hover"}, log)) {
        count += name == "hover";
    }
    return count;
}

TEST(WholeLetterboxed, AButtonHoversUnderAStillPointerWithOneSoundPerEntry) {
    WholeGameKit kit;
    kit.FullScreenOn(1280, 720);
    enginetest::CallLog sounds;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_FALSE(game.windowedNow);
        ASSERT_EQ(game.display->presentationRect.x, 160);
        ASSERT_EQ(game.display->presentationRect.width, 960);
        ASSERT_TRUE(k.CreateFirstProfile(u"Mia"));
        QCCandyWidget* career = k.Find("main_menu/main_menu_dlg/career");
        ASSERT_NE(career, nullptr);
        const Dovra::IntRect r = career->GetScreenRect();
        // The right part of the button on the window, clear of the pointer's cursor.
        const int x0 = 160 + (r.x + r.width * 6 / 10) * 6 / 5;
        const int x1 = 160 + (r.x + r.width * 9 / 10) * 6 / 5;
        const int y0 = (r.y + r.height / 4) * 6 / 5;
        const int y1 = (r.y + r.height * 3 / 4) * 6 / 5;

        k.MoveTo(790, 590);
        ASSERT_TRUE(k.Updates(40));
        const host::Frame away = k.Frame();
        EXPECT_FALSE(career->isOver);
        sounds.Clear();

        // The pointer comes onto the button and stays still.
        k.MoveTo(r.x + 20, r.y + r.height / 2);
        ASSERT_TRUE(k.Updates(40));
        EXPECT_TRUE(career->isOver) << "the button lost the pointer";
        const CursorEntry* active = game.Cursors()->Find("active");
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(game.Cursors()->Current(), active) << "no hand cursor over the button";
        const host::Frame over = k.Frame();
        EXPECT_GT(Difference(away, over, x0, y0, x1, y1), 0.3) << "the over face is not shown";

        // Moving inside the button for a second and a half: still one entry, one sound.
        for (int i = 0; i < 15; ++i) {
            k.MoveTo(r.x + 20 + 8 * i, r.y + r.height / 2 + (i % 3) - 1);
            ASSERT_TRUE(k.Updates(10));
        }
        EXPECT_TRUE(career->isOver);
        EXPECT_EQ(game.Cursors()->Current(), active);
        EXPECT_EQ(HoverSounds(game, sounds), 1);

        // Out and in again: a second entry and its sound.
        k.MoveTo(790, 590);
        ASSERT_TRUE(k.Updates(20));
        EXPECT_FALSE(career->isOver);
        EXPECT_NE(game.Cursors()->Current(), active);
        k.MoveTo(r.x + 40, r.y + r.height / 2);
        ASSERT_TRUE(k.Updates(20));
        EXPECT_TRUE(career->isOver);
        EXPECT_EQ(HoverSounds(game, sounds), 2);
    });
}

// The game draws its own cursor on the picture only: on a bar the pointer would vanish. There the
// system's arrow shows (as outside a window) and the game's cursor is not drawn, not even the
// part that would reach onto the picture near its edge; back on the picture the game's cursor
// returns and the system's hides.
TEST(WholeLetterboxed, ThePointerOnTheBarsIsTheSystemArrow) {
    WholeGameKit kit;
    kit.FullScreenOn(1280, 720);
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        host::HeadlessHost& host = *host::Headless();
        ASSERT_TRUE(k.CreateFirstProfile(u"Mia"));
        const struct {
            const char* where;
            int x, y;    // the application's coordinates (the picture is 0..799)
            bool onBars; // the window's pixel lies on a bar
        } places[] = {
                {"the picture's middle", 400, 300, false},
                {"the left bar", -60, 300, true},
                {"the picture's left edge", 2, 300, false},
                {"the right bar", 860, 100, true},
                {"the picture's right part", 700, 500, false},
                {"the left bar by the picture", -3, 300, true},
        };
        host::Frame previous;
        for (const auto& p : places) {
            SCOPED_TRACE(p.where);
            k.MoveTo(p.x, p.y);
            ASSERT_TRUE(k.Updates(10));
            EXPECT_EQ(host.CursorShown(), p.onBars) << "the system's pointer";
            EXPECT_FALSE(host.CustomCursor());
            EXPECT_EQ(host.CurrentPointerShape(), host::PointerShape::Arrow);
            ASSERT_NE(game.Cursors()->Current(), nullptr) << "the game's cursor is chosen";
            previous = k.Frame();
        }
        // The pointer 3 pixels left of the picture draws on it what the pointer far off does:
        // nothing (the last frame is of the pointer at -3, 300).
        k.MoveTo(-60, 300);
        ASSERT_TRUE(k.Updates(10));
        EXPECT_EQ(Difference(previous, k.Frame(), 160, 330, 240, 420), 0.0);
    });
}

} // namespace
