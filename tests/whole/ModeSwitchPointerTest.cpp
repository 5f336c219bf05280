// The main menu answers the mouse after the screen mode was switched on the options screen: the
// game's window is made anew and shown as the one the player works in, so the button under the
// pointer lights and a click on Career opens the career book, whichever way the switch went.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine/widgets/QCCandyWidget.h"
#include "framework/core/WidgetManager.h"
#include "game/app/QCEngine3.h"
#include "platform/host/HeadlessHost.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

struct ModeSwitchCase {
    const char* name;
    // The mode the game is in before the switch; the switch goes to the other one.
    bool fromWindow;
};

void PrintTo(const ModeSwitchCase& s, std::ostream* out) { *out << s.name; }

class ModeSwitchPointer : public ::testing::TestWithParam<ModeSwitchCase> {};

TEST_P(ModeSwitchPointer, MainMenuLightsAndOpensCareerAfterTheSwitch) {
    const ModeSwitchCase s = GetParam();
    std::unique_ptr<WholeGameKit> kit = std::make_unique<WholeGameKit>();
    if (s.fromWindow) {
        // A window chosen in an earlier start is what the next start opens in.
        kit->Play([](WholeGameKit& k) {
            ASSERT_TRUE(k.CreateFirstProfile(u"Ola"));
            ASSERT_TRUE(k.SwitchScreenModeOnOptions());
        });
        ASSERT_FALSE(HasFatalFailure());
        const std::string folder = kit->DataFolder();
        kit.reset();
        kit = std::make_unique<WholeGameKit>(folder);
    }
    kit->Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        if (s.fromWindow) {
            ASSERT_TRUE(k.UntilMainMenu());
        } else {
            ASSERT_TRUE(k.CreateFirstProfile(u"Ola"));
        }
        ASSERT_EQ(game.windowedNow, s.fromWindow);
        ASSERT_TRUE(k.SwitchScreenModeOnOptions());
        ASSERT_EQ(game.windowedNow, !s.fromWindow);
        EXPECT_EQ(host::Headless()->IsFullScreen(), s.fromWindow);
        ASSERT_TRUE(k.Updates(20));

        // The pointer over Career lights it.
        QCCandyWidget* career = k.Find("main_menu/career");
        ASSERT_NE(career, nullptr);
        const Dovra::IntRect r = career->GetScreenRect();
        k.MoveTo(r.x + r.width / 2, r.y + r.height / 2);
        ASSERT_TRUE(k.Updates(10));
        EXPECT_TRUE(game.widgetManager->appHasFocus) << "the game's window has the focus";
        EXPECT_TRUE(career->isOver) << "Career lights under the pointer";

        // A click opens the career book.
        EXPECT_TRUE(k.OpenCareerBook()) << "a click on Career opens the career book";
    });
}

INSTANTIATE_TEST_SUITE_P(Switches, ModeSwitchPointer,
                         ::testing::Values(ModeSwitchCase{"FullScreenToWindow", false},
                                           ModeSwitchCase{"WindowToFullScreen", true}),
                         [](const ::testing::TestParamInfo<ModeSwitchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
