// Push buttons: what the listener hears for real input through the window procedure, the held
// repeat, the hover fade, and the pixels of the plain and the image looks.
#include "AppInputHarness.h"
#include "BlockFont.h"

#include "framework/core/ButtonWidget.h"
#include "framework/render/MemoryImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Dovra;
using namespace widgettest;

namespace {

using Log = std::vector<std::string>;

// Turns listener calls into text, so a test can compare both the events and their order with one
// list. Held calls are only counted, since they repeat with every update and would make the log
// depend on the number of ticks.
class Recorder : public ButtonListener {
public:
    void OnButtonDown(int id, int clicks) override {
        log.push_back("Down(" + std::to_string(id) + "," + std::to_string(clicks) + ")");
        // The base version runs after the entry is logged, so whatever it reports in turn comes
        // after Down in the log.
        ButtonListener::OnButtonDown(id, clicks);
    }
    void OnButtonPressed(int id) override { log.push_back("Pressed(" + std::to_string(id) + ")"); }
    void OnButtonReleased(int id) override {
        log.push_back("Released(" + std::to_string(id) + ")");
    }
    void OnButtonHeld(int) override { ++held; }
    void OnButtonHoverStart(int) override { log.push_back("HoverStart"); }
    void OnButtonHoverEnd(int) override { log.push_back("HoverEnd"); }

    Log log;
    int held = 0;
};

class ButtonApp : public DovraAppBase {
public:
    ButtonApp() { productName = "ButtonTestApp"; }
};

// Puts one button with id 5 into the running application. It covers x 100 to 179 and y 100 to 123,
// which decides which mouse positions in the tests count as over it.
class ButtonInput : public AppInputTest<ButtonApp> {
protected:
    void SetUp() override {
        // Must come first: the widget manager used below is reached through app.
        AppInputTest::SetUp();
        button = std::make_unique<ButtonWidget>(5, &recorder);
        button->SetBounds(100, 100, 80, 24);
        // The manager gets a plain pointer while the fixture keeps ownership, so TearDown has to
        // take the button out again.
        app->widgetManager->AddChild(button.get());
        // Each test starts from an empty log, whatever adding the button may have reported.
        recorder.log.clear();
    }
    void TearDown() override {
        // Done before the base tears down, while app can still be used.
        app->widgetManager->RemoveChild(button.get());
        AppInputTest::TearDown();
    }

    // Declared before the button, which holds its address: members are destroyed in reverse order,
    // so the recorder outlives the button.
    Recorder recorder;
    std::unique_ptr<ButtonWidget> button;
};

using Script = std::function<void(host::HeadlessHost&)>;

TEST_F(ButtonInput, AClickCompletesOnlyWhenReleasedOverTheButton) {
    using host::ButtonLeft;
    using host::ButtonRight;
    // One row is a list of input steps and the full log they must produce. Each step goes through
    // its own Input call, so a row can split its events into separate batches.
    struct Case {
        const char* what;
        std::vector<Script> steps;
        Log expected;
    };
    const std::vector<Case> cases = {
            {"click over the button",
             {[](auto& h) {
                 // No move comes before the press, so HoverStart in the expected log results from
                 // the press itself.
                 h.PushMouseDown(110, 110);
                 h.PushMouseUp(110, 110);
             }},
             {"HoverStart", "Down(5,1)", "Pressed(5)", "Released(5)"}},
            {"press, move off and release",
             {[](auto& h) {
                 h.PushMouseDown(110, 110);
                 // Outside the bounds: the hover ends here, and the release that follows reports
                 // nothing.
                 h.PushMouseMove(300, 300);
                 h.PushMouseUp(300, 300);
             }},
             {"HoverStart", "Down(5,1)", "Pressed(5)", "HoverEnd"}},
            {"press, move off, come back and release",
             {[](auto& h) {
                 h.PushMouseDown(110, 110);
                 h.PushMouseMove(300, 300);
                 // Back inside while still held. The hover starts a second time and the release
                 // counts again, without a new Down.
                 h.PushMouseMove(120, 105);
                 h.PushMouseUp(120, 105);
             }},
             {"HoverStart", "Down(5,1)", "Pressed(5)", "HoverEnd", "HoverStart", "Released(5)"}},
            {"double click passes its count",
             {[](auto& h) {
                 // A single press event carrying the count 2: Down passes the 2 on, and Pressed
                 // still comes once.
                 h.PushMouseDown(110, 110, ButtonLeft, 2);
                 h.PushMouseUp(110, 110);
             }},
             {"HoverStart", "Down(5,2)", "Pressed(5)", "Released(5)"}},
            {"right button clicks too",
             {[](auto& h) {
                 h.PushMouseDown(110, 110, ButtonRight, 1);
                 h.PushMouseUp(110, 110, ButtonRight);
             }},
             {"HoverStart", "Down(5,1)", "Pressed(5)", "Released(5)"}},
            {"press, lose the focus, release",
             {[](auto& h) { h.PushMouseDown(110, 110); },
              [](auto& h) { h.PushSimple(host::EventType::Deactivate); },
              [](auto& h) { h.PushMouseUp(110, 110); }},
             {"HoverStart", "Down(5,1)", "Pressed(5)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the focus row the Deactivate step drops the press, so the later release over the
        // button gives no Released.
        for (const Script& step : c.steps) Input(step);
        EXPECT_EQ(recorder.log, c.expected);
        // Back to a neutral state for the next row.
        Input([](auto& h) {
            // Undoes the focus row's Deactivate. The move then takes the mouse off the button, so
            // that the next row begins with a fresh HoverStart.
            h.PushSimple(host::EventType::Activate);
            h.PushMouseMove(500, 500);
        });
        // Cleared only after the neutral input, which can log a HoverEnd of its own.
        recorder.log.clear();
        EXPECT_FALSE(button->isDown);
    }
}

// The counter is never reset, so the expected values add up: 3 updates over the button, 2 off it
// that add nothing, then 2 more over it make 5. The mouse button stays down throughout, until the
// release ends the repeat.
TEST_F(ButtonInput, HeldRepeatsOncePerUpdateOnlyWhileOverTheButton) {
    Input([](auto& h) { h.PushMouseDown(110, 110); });
    Tick(3);
    EXPECT_EQ(recorder.held, 3);
    Input([](auto& h) { h.PushMouseMove(300, 110); });
    Tick(2);
    EXPECT_EQ(recorder.held, 3); // off the button: nothing
    // Still inside, near the lower right corner: 170 is below 180 and 120 below 124.
    Input([](auto& h) { h.PushMouseMove(170, 120); });
    Tick(2);
    EXPECT_EQ(recorder.held, 5); // back over it: again
    Input([](auto& h) { h.PushMouseUp(170, 120); });
    Tick(2);
    EXPECT_EQ(recorder.held, 5);
}

// Solid faces: the normal face red, the hover face blue.
std::unique_ptr<MemoryImage> Face(uint32_t argb, int w, int h) {
    auto image = std::make_unique<MemoryImage>();
    // The cast makes the product a size_t before multiplying.
    std::vector<uint32_t> pixels(size_t(w) * h, argb);
    image->SetPixels(pixels.data(), w, h, true);
    return image;
}

// Pixels are stored row by row without padding, so (40, 12) in an image 80 wide is index 1000.
// Nothing checks the range; callers must stay inside the image.
uint32_t PixelAt(MemoryImage& image, int x, int y) {
    return image.GetPixels()[y * image.width + x];
}

// Which face a pixel came from, by its strongest channel (image draws may come out one step low).
char FaceAt(MemoryImage& image, int x, int y) {
    const uint32_t p = PixelAt(image, x, y);
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    // Compares the whole value, alpha included, so opaque black is not taken for an untouched
    // pixel and ends as '?'.
    if (p == 0) return '0';
    if (r > 200 && g < 50 && b < 50) return 'R';
    if (g > 200 && r < 50 && b < 50) return 'G';
    if (b > 200 && r < 50 && g < 50) return 'B';
    // The grey of the disabled face has 128 in each channel; testing red and green is enough to
    // tell it from the other faces.
    if (r > 100 && r < 150 && g > 100 && g < 150) return 'g';
    return '?';
}

// Follows overAlpha update by update, first with the mouse over the button and then after it
// leaves, and checks that the drawn pixel agrees. With a fade-in speed of 0 the value stays 0
// during the hover, yet the fade-out still counts down from 1: at 0.25 it gives 0.75, 0.5, 0.25, 0
// and then rests at 0.
TEST_F(ButtonInput, HoverFaceFadesByTheSpeedsAfterTheMouseLeaves) {
    auto normal = Face(0xFFFF0000u, 80, 24);
    auto over = Face(0xFF0000FFu, 80, 24);
    button->buttonImage = normal.get();
    button->overImage = over.get();
    struct Case {
        const char* what;
        // Change of overAlpha per update. A speed of 0 means no fade in that direction, not an
        // endless one.
        double fadeIn, fadeOut;
        std::vector<double> whileOver; // overAlpha after each update with the mouse over it
        std::vector<double> afterLeaving;
    };
    const std::vector<Case> cases = {
            {"no fades: the hover face comes and goes at once", 0, 0, {0, 0}, {0, 0}},
            {"fade-out 0.25 takes four updates", 0, 0.25, {0, 0}, {0.75, 0.5, 0.25, 0, 0}},
            {"fade-in 0.5 then fade-out 0.5", 0.5, 0.5, {0.5, 1, 1}, {0.5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button->overAlphaFadeInSpeed = c.fadeIn;
        button->overAlphaFadeOutSpeed = c.fadeOut;
        Input([](auto& h) { h.PushMouseMove(110, 110); });
        for (double expected : c.whileOver) {
            Tick();
            EXPECT_DOUBLE_EQ(button->overAlpha, expected);
        }
        Input([](auto& h) { h.PushMouseMove(400, 400); });
        // Draws onto a fresh canvas of the button's size and reads the middle pixel. The button
        // paints relative to its own corner here, so its place at (100, 100) does not matter.
        auto draw = [&] {
            MemoryImage canvas;
            canvas.CreateEmpty(80, 24);
            Graphics g(&canvas);
            button->Draw(&g);
            return PixelAt(canvas, 40, 12);
        };
        const double saved = button->overAlpha;
        // Sets the fade aside for one draw to learn what the normal face alone looks like. The
        // value must be put back before the loop, which continues the fade from it.
        button->overAlpha = 0;
        const uint32_t normalOnly = draw();
        button->overAlpha = saved;
        // Above any blue value, so the first step of the fade always passes the comparison.
        uint32_t lastBlue = 256;
        for (double expected : c.afterLeaving) {
            // Read before the update, which changes overAlpha. The step from 0.25 to 0 must still
            // mark the button dirty, while the next one, from 0 to 0, must not.
            const bool fading = button->overAlpha > 0;
            // Cleared so that only a mark set by this update is seen.
            button->dirty = false;
            Tick();
            EXPECT_DOUBLE_EQ(button->overAlpha, expected);
            EXPECT_EQ(button->dirty, fading); // each step of the fade is redrawn
            const uint32_t pixel = draw();
            if (expected > 0) {
                EXPECT_LT(pixel & 0xFF, lastBlue); // less of the hover face at every step
                lastBlue = pixel & 0xFF;
            } else {
                // A finished fade leaves no trace: the pixel equals the baseline exactly.
                EXPECT_EQ(pixel, normalOnly);
            }
        }
    }
}

// The picture of a button as one letter per pixel, from the colours of the legend.
std::vector<std::string> Picture(MemoryImage& image,
                                 const std::vector<std::pair<char, uint32_t>>& legend) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            // Stays when no legend colour matches exactly, so an unexpected shade shows up in the
            // failure output at its place.
            char letter = '?';
            for (auto& [c, argb] : legend)
                if (PixelAt(image, x, y) == argb) letter = c;
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ButtonLook, PlainTwentyByTenButtonBevels) {
    // One glyph 4 wide (a 3-pixel block), ascent 4, height 6: the label sits at (8, 6).
    BlockFont font(4, 4, 6);
    // T and H are the label colours set on the button below, normal and hovered; the other letters
    // are the face and its bevel shades.
    const std::vector<std::pair<char, uint32_t>> legend = {
            {'B', 0xFFD4D4D4u}, {'L', 0xFFFFFFFFu}, {'D', 0xFF000000u},
            {'M', 0xFF848484u}, {'T', 0xFFFF0000u}, {'H', 0xFF00FF00u},
    };
    // The first three flags go straight into the button. The pressed look needs down and over
    // together, or inverted alone; the label colour follows over, which is why the inverted row
    // shows T and not H.
    struct Case {
        const char* what;
        bool down, over, inverted;
        std::vector<std::string> expected;
    };
    // The released label fills columns 8 to 10, the glyph width less one, and rows 2 to 5, from
    // baseline 6 less ascent 4. Pressed, the same block covers columns 9 to 11 and rows 3 to 6.
    const std::vector<Case> cases = {
            {"released",
             false,
             false,
             false,
             {"LLLLLLLLLLLLLLLLLLLD", "LBBBBBBBBBBBBBBBBBMD", "LBBBBBBBTTTBBBBBBBMD",
              "LBBBBBBBTTTBBBBBBBMD", "LBBBBBBBTTTBBBBBBBMD", "LBBBBBBBTTTBBBBBBBMD",
              "LBBBBBBBBBBBBBBBBBMD", "LBBBBBBBBBBBBBBBBBMD", "LMMMMMMMMMMMMMMMMMMD",
              "DDDDDDDDDDDDDDDDDDDD"}},
            {"pressed: bevels swap, the label moves one pixel down and right",
             true,
             true,
             false,
             {"DDDDDDDDDDDDDDDDDDDL", "DMMMMMMMMMMMMMMMMMBL", "DMBBBBBBBBBBBBBBBBBL",
              "DMBBBBBBBHHHBBBBBBBL", "DMBBBBBBBHHHBBBBBBBL", "DMBBBBBBBHHHBBBBBBBL",
              "DMBBBBBBBHHHBBBBBBBL", "DMBBBBBBBBBBBBBBBBBL", "DBBBBBBBBBBBBBBBBBBL",
              "LLLLLLLLLLLLLLLLLLLL"}},
            {"held but off the button: released look",
             true,
             false,
             false,
             {"LLLLLLLLLLLLLLLLLLLD", "LBBBBBBBBBBBBBBBBBMD", "LBBBBBBBTTTBBBBBBBMD",
              "LBBBBBBBTTTBBBBBBBMD", "LBBBBBBBTTTBBBBBBBMD", "LBBBBBBBTTTBBBBBBBMD",
              "LBBBBBBBBBBBBBBBBBMD", "LBBBBBBBBBBBBBBBBBMD", "LMMMMMMMMMMMMMMMMMMD",
              "DDDDDDDDDDDDDDDDDDDD"}},
            {"inverted and released: the pressed look",
             false,
             false,
             true,
             {"DDDDDDDDDDDDDDDDDDDL", "DMMMMMMMMMMMMMMMMMBL", "DMBBBBBBBBBBBBBBBBBL",
              "DMBBBBBBBTTTBBBBBBBL", "DMBBBBBBBTTTBBBBBBBL", "DMBBBBBBBTTTBBBBBBBL",
              "DMBBBBBBBTTTBBBBBBBL", "DMBBBBBBBBBBBBBBBBBL", "DBBBBBBBBBBBBBBBBBBL",
              "LLLLLLLLLLLLLLLLLLLL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drawn directly, with no listener and no widget manager, so the state comes only from the
        // fields set here.
        ButtonWidget button(1, nullptr);
        button.SetBounds(0, 0, 20, 10);
        button.label.assign(1, u'x'); // one glyph
        button.SetFont(&font);
        button.SetColorAt(ButtonWidget::ColorLabel, RgbaColor(255, 0, 0));
        button.SetColorAt(ButtonWidget::ColorLabelHover, RgbaColor(0, 255, 0));
        button.isDown = c.down;
        button.isOver = c.over;
        button.inverted = c.inverted;
        MemoryImage canvas;
        canvas.CreateEmpty(20, 10);
        Graphics g(&canvas);
        button.Draw(&g);
        EXPECT_EQ(Picture(canvas, legend), c.expected);
    }
}

// The faces are 4 by 4 on a button of 6 by 6, so two pixels tell both which face was drawn and
// where. A face at the corner covers (0, 0) and (1, 1); one moved in by a pixel leaves (0, 0)
// untouched.
TEST(ButtonLook, ImageFacesByState) {
    auto normal = Face(0xFFFF0000u, 4, 4);
    auto over = Face(0xFF00FF00u, 4, 4);
    auto down = Face(0xFF0000FFu, 4, 4);
    auto off = Face(0xFF808080u, 4, 4);
    struct Case {
        const char* what;
        bool withDown, withOverImage, overRectOnly, over, down, disabled;
        char at00, at11; // faces at (0, 0) and (1, 1); '0' is the untouched canvas
    };
    const std::vector<Case> cases = {
            {"idle: the normal face", true, true, false, false, false, false, 'R', 'R'},
            {"hovered: the hover face", true, true, false, true, false, false, 'G', 'G'},
            {"pressed: the down face one pixel in", true, true, false, true, true, false, '0', 'B'},
            {"pressed without a down face: the hover face one pixel in", false, true, false, true,
             true, false, '0', 'G'},
            {"disabled: the disabled face", true, true, false, true, false, true, 'g', 'g'},
            {"a hover rectangle without its image draws nothing", true, false, true, true, false,
             false, '0', '0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonWidget button(1, nullptr);
        button.SetBounds(0, 0, 6, 6);
        button.buttonImage = normal.get();
        button.downImage = c.withDown ? down.get() : nullptr;
        button.overImage = c.withOverImage ? over.get() : nullptr;
        // Gives the hover state an area but no picture; the expected empty canvas shows that the
        // normal face does not step in.
        if (c.overRectOnly) button.overRect = IntRect(0, 0, 4, 4);
        // Set in every row, yet it shows only in the disabled one.
        button.disabledImage = off.get();
        button.isOver = c.over;
        button.isDown = c.down;
        // The disabled row is hovered as well, which checks that the disabled face wins over the
        // hover face.
        button.disabled = c.disabled;
        MemoryImage canvas;
        canvas.CreateEmpty(6, 6);
        Graphics g(&canvas);
        button.Draw(&g);
        EXPECT_EQ(FaceAt(canvas, 0, 0), c.at00);
        EXPECT_EQ(FaceAt(canvas, 1, 1), c.at11);
    }
}

} // namespace
