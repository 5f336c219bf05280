// Buttons driven by the mouse through the widget manager: the face of each state, the events
// their listener receives, sounds and the cursor mode.
#include <gtest/gtest.h>

#include "engine/media/CursorManager.h"
#include "engine/media/QCTexture.h"
#include "engine/media/SoundBank.h"
#include "engine/media/SquallDevice.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCDialog.h"
#include "framework/core/ButtonListener.h"
#include "framework/core/WidgetManager.h"
#include "tests/engine/media/AudioTestKit.h"
#include "tests/engine/media/EngineTestSupport.h"
#include "tests/engine/widgets/WidgetTestKit.h"

namespace {

using enginetest::WidgetTest;

// Keeps what the tests compare and drops the first argument of each callback, so it cannot tell
// two buttons apart. A press stores its click count, while releases, holds and hovers are merely
// counted.
struct Events : Dovra::ButtonListener {
    void OnButtonDown(int, int clicks) override { downs.push_back(clicks); }
    void OnButtonReleased(int) override { ++released; }
    void OnButtonHeld(int) override { ++held; }
    void OnButtonHoverStart(int) override { ++hoverStarts; }
    void OnButtonHoverEnd(int) override { ++hoverEnds; }
    // The last entry is compared with (10, 10) for a pointer at (110, 110), so the coordinates are
    // relative to the button's corner at (100, 100).
    void OnButtonHoverMove(int, int x, int y) override { moves.emplace_back(x, y); }
    std::vector<int> downs;
    int released = 0, held = 0, hoverStarts = 0, hoverEnds = 0;
    std::vector<std::pair<int, int>> moves;
};

class Buttons : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddImage("n", 0xFF000080u);
        AddImage("o", 0xFF008000u);
        AddImage("d", 0xFF800000u);
        AddImage("x", 0xFF404040u);
    }
    // A button at (100, 100), 40 × 20, in a full-screen visible board, reporting to `events`.
    QCButton* Make(const std::u16string& faces, const std::u16string& attributes = u"") {
        // `attributes` lands inside the opening tag and `faces` between the tags, so the first
        // must be complete name="value" pairs and the second whole child elements.
        XmlNode root = LoadUi(u"<root><element type=\"qcbutton\" name=\"btn\" x=\"100\" "
                              u"y=\"100\" width=\"40\" height=\"20\" visible=\"true\" " +
                              attributes + u">" + faces + u"</element></root>");
        board = new QCDialog(nullptr, engine.get());
        board->SetBounds(0, 0, 800, 600);
        Join(board);
        board->SetVisible(true);
        // The button is constructed by hand because its constructor takes the listener. `events`
        // belongs to the fixture, so a second Make in the same test reports into the same record.
        auto* button = new QCButton(board, 7, &events);
        button->Load(root.selectSingleNode(u"element"), engine.get());
        board->AddNamedChild("btn", button);
        // One update lets the faces settle, so a test may call Faces right after Make.
        Tick();
        return button;
    }
    // Which face textures are visible, as a string of slot numbers.
    static std::string Faces(QCButton* b) {
        std::string shown;
        // The slots are 0 normal, 1 over, 2 down and 3 disabled. Digits come out in that order, so
        // "01" means the normal and over faces show together.
        for (int slot = 0; slot < 4; ++slot) {
            QCTexture* t = b->GetTexture(slot, 0);
            // A face that was not declared and one that is hidden both leave no digit.
            if (t != nullptr && t->visible) shown += char('0' + slot);
        }
        return shown;
    }
    Dovra::WidgetManager& wm() { return *engine->widgetManager; }
    // The sounds "click" and "hover" in the engine's bank, on an open sound library.
    void LoadSounds() {
        SquallDeviceInstance->Init(nullptr);
        // Both names share one wave file, so the tests tell the sounds apart by name alone.
        const std::string wave = enginetest::FlatWave("buttons/sound.wav", 441, 100);
        sounds = enginetest::OpenDocument("buttons/cfg.xml",
                                          u"<sounds><sound name=\"click\" path=\"" +
                                                  enginetest::Wide(wave) +
                                                  u"\"/><sound name=\"hover\" path=\"" +
                                                  enginetest::Wide(wave) + u"\"/></sounds>");
        engine->soundBank->Load(sounds.root);
    }
    // The result accumulates over the test and follows the order of starting, not the order of the
    // names passed here: hovering and then pressing gives {"hover", "click"}.
    std::vector<std::string> Started() const {
        return enginetest::StartedSounds(*engine->soundBank, {"click", "hover"}, calls);
    }
    QCDialog* board = nullptr;
    enginetest::Document sounds;
    enginetest::CallLog calls;
    Events events;
};

const char16_t* const kNormalOver =
        u"<texture id=\"normal\" texture=\"n\"/><texture id=\"over\" texture=\"o\"/>";

TEST_F(Buttons, NormalAndOverOnlyShowOverWhileHoveredOrPressed) {
    QCButton* b = Make(kNormalOver);
    EXPECT_EQ(Faces(b), "0");
    wm().HandleMouseMove(110, 110);
    Tick();
    EXPECT_EQ(Faces(b), "1");
    // No down face is declared, so a press keeps the over face.
    wm().HandleMouseDown(110, 110, 1);
    Tick();
    EXPECT_EQ(Faces(b), "1");
    wm().HandleMouseUp(110, 110, 1);
    wm().HandleMouseMove(300, 300);
    Tick();
    EXPECT_EQ(Faces(b), "0");
}

// An additive over face is drawn on top of the normal one, so both stay visible. The down face
// replaces the pair.
TEST_F(Buttons, AnAdditiveOverLightsTheNormalFaceAndDownShowsWhenPressed) {
    QCButton* b = Make(u"<texture id=\"normal\" texture=\"n\"/>"
                       u"<texture id=\"over\" texture=\"o\" mode=\"additive\"/>"
                       u"<texture id=\"down\" texture=\"d\"/>");
    wm().HandleMouseMove(110, 110);
    Tick();
    EXPECT_EQ(Faces(b), "01");
    wm().HandleMouseDown(110, 110, 1);
    Tick();
    EXPECT_EQ(Faces(b), "2");
}

TEST_F(Buttons, ADisabledButtonShowsOnlyItsDisabledFaceAndNeitherSoundsNorReportsAPress) {
    LoadSounds();
    QCButton* b = Make(kNormalOver, u"snd_click=\"click\"");
    b->SetDisabled(true);
    Tick();
    // Without a disabled face the button shows nothing; it does not fall back to the normal one.
    EXPECT_EQ(Faces(b), "");
    // Calling the handler directly bypasses the manager, so it is the button itself that must
    // ignore the press.
    b->OnMouseButtonDown(5, 5, 0, 1);
    EXPECT_TRUE(events.downs.empty());
    EXPECT_TRUE(Started().empty());
    QCButton* withFace = Make(u"<texture id=\"disabled\" texture=\"x\"/>");
    withFace->SetDisabled(true);
    Tick();
    EXPECT_EQ(Faces(withFace), "3");
}

TEST_F(Buttons, PressesOfAnyButtonReportDownAndOnlyAReleaseOverTheButtonClicks) {
    LoadCursors();
    LoadSounds();
    Make(kNormalOver, u"snd_click=\"click\" snd_hover=\"hover\"");
    // The move alone has to start the hover, switch the cursor and play the sound, since no update
    // runs before the checks.
    wm().HandleMouseMove(110, 110);
    EXPECT_EQ(events.hoverStarts, 1);
    EXPECT_EQ(engine->cursorManager->Current(), engine->cursorManager->Find("active"));
    EXPECT_EQ(Started(), (std::vector<std::string>{"hover"}));
    wm().HandleMouseDown(110, 110, -1); // right button
    ASSERT_EQ(events.downs.size(), 1u);
    EXPECT_EQ(Started(), (std::vector<std::string>{"hover", "click"}));
    wm().HandleMouseMove(300, 300); // leaves while held
    wm().HandleMouseUp(300, 300, -1);
    // The release came outside the button, so it does not count as a click, although the press was
    // reported.
    EXPECT_EQ(events.released, 0);
    EXPECT_EQ(events.hoverEnds, 1);
    EXPECT_EQ(engine->cursorManager->Current(), engine->cursorManager->Find("normal"));
    wm().HandleMouseMove(110, 110);
    wm().HandleMouseDown(110, 110, 1);
    wm().HandleMouseUp(110, 110, 1);
    EXPECT_EQ(events.released, 1);
    EXPECT_FALSE(events.moves.empty());
    EXPECT_EQ(events.moves.back(), std::make_pair(10, 10));
}

// The mouse button stays down throughout. Three updates over the button give 3 holds, two outside
// add none, and coming back resumes the count at 4 without a new press.
TEST_F(Buttons, HoldingReportsHeldOncePerUpdateOnlyWhileTheMouseStaysOver) {
    Make(kNormalOver);
    wm().HandleMouseMove(110, 110);
    wm().HandleMouseDown(110, 110, 1);
    Tick(3);
    EXPECT_EQ(events.held, 3);
    wm().HandleMouseMove(300, 300);
    Tick(2);
    EXPECT_EQ(events.held, 3);
    wm().HandleMouseMove(110, 110);
    Tick();
    EXPECT_EQ(events.held, 4);
}

TEST_F(Buttons, AnAnimatedOverFaceRestartsEachTimeTheMouseComesBack) {
    // The face names "anim" with count 3, and its frames are the images with a two-digit suffix,
    // 00 to 02.
    AddImage("anim00", 0xFF000001u);
    AddImage("anim01", 0xFF000002u);
    AddImage("anim02", 0xFF000003u);
    QCButton* b = Make(u"<texture id=\"normal\" texture=\"n\"/>"
                       u"<texture id=\"over\" texture=\"anim\" fps=\"100\" count=\"3\" "
                       u"oneshot=\"0\"/>");
    QCTexture* over = b->GetTexture(1, 0);
    wm().HandleMouseMove(110, 110);
    Tick(2);
    // Checked as "not 0" because the test needs only some progress before the pointer leaves.
    EXPECT_NE(over->currentFrame, 0);
    wm().HandleMouseMove(300, 300);
    Tick();
    // The rewind is already visible after the pointer has left and one update has run, before it
    // returns.
    EXPECT_EQ(over->currentFrame, 0);
}

TEST_F(Buttons, TheLabelComesFromTheTextTableAndDrawsInTheWidget) {
    QCButton* b = Make(std::u16string(kNormalOver) +
                               u"<textattr id=\"normal\" color=\"FFFFFFFF\" font=\"block\"/>",
                       u"label=\"ok\"");
    EXPECT_EQ(b->Label(), u"OK");
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    ASSERT_NE(b->TextImage(), nullptr);
    // Centred both ways: 16 pixels of text in 40, 16 high in 20 (valign 0 by default).
    EXPECT_PIXEL(screen, 100 + 12, 100 + 2 + 1, 0xFFFFFFFFu);
    // One pixel left of the text, which starts at (40 - 16) / 2 = 12, the normal face still shows.
    // This pins the left edge.
    EXPECT_PIXEL(screen, 100 + 11, 100 + 3, 0xFF000080u);
}

} // namespace
