// The options screen's volume sliders as the player sees them, full screen (on the host's desktop
// and, letterboxed and scaled, on a wide one) and in a window: wherever a click puts the thumb,
// the track left of it shows one colour (the filled part) and the track right of it one colour
// (the empty part) right to its end, so no strip of the track stands out in another shade.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "engine/widgets/QCSlider.h"
#include "engine/widgets/QCText.h"
#include "framework/render/DDInterface.h"
#include "game/app/QCEngine3.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

constexpr int APP_WIDTH = 800;
constexpr int APP_HEIGHT = 600;
// Pixels left out beside the thumb and the track's ends, where a scaled picture blends neighbours.
constexpr int EDGE = 2;
// How far two pixels of one colour may differ in a channel once scaled.
constexpr int CHANNEL_TOLERANCE = 4;

// The frame's pixel showing the application's point (x, y).
uint32_t AppPixel(const host::Frame& frame, const Dovra::IntRect& picture, int x, int y) {
    const int fx = picture.x + (2 * x + 1) * picture.width / (2 * APP_WIDTH);
    const int fy = picture.y + (2 * y + 1) * picture.height / (2 * APP_HEIGHT);
    return frame.At(fx, fy) & 0xFFFFFFu;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > CHANNEL_TOLERANCE) {
            return false;
        }
    }
    return true;
}

std::string Hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour);
    return text;
}

// The track's middle row from screen x `from` to `to` (exclusive) shows one colour; failures name
// the first pixel that differs from the run's first.
void ExpectOneColour(const host::Frame& frame, const Dovra::IntRect& picture, int from, int to,
                     int y, const char* part) {
    if (to - from < 1) {
        return;
    }
    const uint32_t first = AppPixel(frame, picture, from, y);
    for (int x = from + 1; x < to; ++x) {
        const uint32_t colour = AppPixel(frame, picture, x, y);
        if (!Near(colour, first)) {
            ADD_FAILURE() << "the track " << part << " the thumb is " << Hex(first) << " from x "
                          << from << " but " << Hex(colour) << " at x " << x << " (to x " << to
                          << ")";
            return;
        }
    }
}

struct Mode {
    const char* name;
    // Full screen on a desktop of this width and height (0: the host's own desktop).
    int desktopWidth;
    int desktopHeight;
    // In a window: the player chose it on the options screen and applied it.
    bool window;
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class OptionsSliderTrack : public ::testing::TestWithParam<Mode> {};

TEST_P(OptionsSliderTrack, EachSideOfTheThumbShowsOneColourToTheTracksEnd) {
    const Mode mode = GetParam();
    WholeGameKit kit;
    if (mode.desktopWidth > 0) {
        kit.FullScreenOn(mode.desktopWidth, mode.desktopHeight);
    }
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.CreateFirstProfile(u"Ola"));
        if (mode.window) {
            ASSERT_TRUE(k.SwitchScreenModeOnOptions());
        }
        ASSERT_EQ(game.windowedNow, mode.window);
        ASSERT_TRUE(k.OpenOptions());
        for (const char* path : {"options/sndvol_slider", "options/musvol_slider"}) {
            auto* slider = dynamic_cast<QCSlider*>(k.Find(path));
            ASSERT_NE(slider, nullptr) << path;
            ASSERT_NE(slider->thumb, nullptr);
            ASSERT_NE(slider->back, nullptr);
            const Dovra::IntRect r = slider->GetScreenRect();
            const Dovra::IntRect track = slider->back->GetScreenRect();
            const int row = track.y + track.height / 2;
            // The left end (nothing filled), the middle and the right end (all filled).
            for (const int clickX : {r.x + 2, r.x + r.width / 2, r.x + r.width - 2}) {
                SCOPED_TRACE(std::string(path) + " clicked at x " + std::to_string(clickX));
                k.ClickAt(clickX, r.y + r.height / 2);
                // The pointer off the sliders, so its cursor is not on the track.
                k.MoveTo(APP_WIDTH - 10, APP_HEIGHT - 10);
                ASSERT_TRUE(k.Updates(30));
                const host::Frame frame = k.Frame();
                const Dovra::IntRect picture = game.display->presentationRect;
                ASSERT_GE(frame.width, picture.x + picture.width);
                ASSERT_GE(frame.height, picture.y + picture.height);
                const Dovra::IntRect thumb = slider->thumb->GetScreenRect();
                ExpectOneColour(frame, picture, track.x + EDGE, thumb.x - EDGE, row, "left of");
                ExpectOneColour(frame, picture, thumb.x + thumb.width + EDGE,
                                track.x + track.width - EDGE, row, "right of");
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, OptionsSliderTrack,
                         ::testing::Values(Mode{"FullScreen", 0, 0, false},
                                           Mode{"FullScreenWide", 1280, 720, false},
                                           Mode{"Window", 0, 0, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
