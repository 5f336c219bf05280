// A frame painted onto a surface screen holds one surface access for the whole frame: every draw
// of the frame nests inside it, and the surface is let go when the frame ends.
#include "tests/render/DDImageTestUtil.h"

#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"

using namespace ddtest;

namespace {

// Fills itself with one colour and notes how deep the screen's access is while it draws.
class FillWidget : public Widget {
public:
    FillWidget(DDImage* screen, int x0, int y0) : screen_(screen) {
        x = x0;
        y = y0;
        width = 4;
        height = 3;
    }
    void Draw(Graphics* g) override {
        depths.push_back(screen_->lockCount);
        g->SetColor(RgbaColor(255, 0, 0));
        g->FillRectangle(0, 0, width, height);
        depths.push_back(screen_->lockCount);
    }
    std::vector<int> depths;

private:
    DDImage* screen_;
};

class PaintFrameSurface : public SurfaceWorld {};

TEST_F(PaintFrameSurface, FrameHoldsOneAccessAroundEveryDrawAndLetsItGo) {
    Start(32);
    DDImage* screen = SurfaceImage(20, 10, 0);
    WidgetManager manager(nullptr);
    manager.SetScreenMapping(IntRect(0, 0, 20, 10), IntRect(0, 0, 20, 10));
    manager.screenImage = screen;
    FillWidget first(screen, 1, 1), second(screen, 10, 5);
    manager.AddChild(&first);
    manager.AddChild(&second);

    EXPECT_TRUE(manager.PaintFrame(nullptr));
    // Each draw ran inside the frame's access and left it as it found it.
    EXPECT_EQ(first.depths, (std::vector<int>{1, 1}));
    EXPECT_EQ(second.depths, (std::vector<int>{1, 1}));
    EXPECT_EQ(screen->lockCount, 0);
    // The surface is free again, and it holds both fills (red as the surface fill rule writes it).
    EXPECT_EQ(Get(*screen, 1, 1), 0xFE0000u);
    EXPECT_EQ(Get(*screen, 13, 7), 0xFE0000u);
    EXPECT_EQ(Get(*screen, 0, 0), 0u);
    manager.RemoveAllChildren(false, true);
}

} // namespace
