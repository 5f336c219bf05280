// The engine widget base and dialogs built from a UI document: the named tree, the skip rules,
// transforms and screen rectangles, shift, alpha, show and hide through effects, modal layers,
// and clicks passed up to the board.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "engine/effects/QCEffect.h"
#include "engine/media/QCTexture.h"
#include "engine/widgets/QCBar.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCDialog.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "platform/win32/DebugOutput.h"
#include "tests/engine/widgets/WidgetTestKit.h"
#include "tests/support/TestEnv.h"

namespace {

using enginetest::WidgetTest;

// A board that records the clicks of its buttons.
class Board : public QCDialog {
public:
    explicit Board(QCEngine* engine) : QCDialog(nullptr, engine) {}
    // The id is the address of the clicked button as a number, so a test can tell which button it
    // was.
    void OnButtonClicked(intptr_t id) override { clicked.push_back(id); }
    std::vector<intptr_t> clicked;
};

// Elements that load stand beside ones that must be left out: a type in the wrong case, a type
// with a trailing blank, a missing name, a missing type and an unknown type. The dialog "other"
// comes first, so that the board has to be found by its name and not by its place. Five children
// of the board remain: title, panel, both twins and hidden.
const char16_t* const kTree =
        u"<root>"
        u"<element type=\"qcdialog\" name=\"other\"/>"
        u"<element type=\"qcdialog\" name=\"board\" x=\"0\" y=\"0\" width=\"800\" height=\"600\" "
        u"visible=\"true\">"
        u" <texture id=\"normal\" texture=\"blue\"/>"
        u" <element type=\"qctext\" name=\"title\" x=\"10\" y=\"10\" width=\"100\" height=\"20\" "
        u"visible=\"true\" effect=\"fade\"/>"
        u" <element type=\"qcdialog\" name=\"panel\" x=\"100\" y=\"50\" width=\"200\" "
        u"height=\"100\" visible=\"true\">"
        u"  <element type=\"qcbutton\" name=\"ok\" x=\"10\" y=\"10\" width=\"50\" height=\"20\" "
        u"visible=\"true\"><texture id=\"normal\" texture=\"red\"/></element>"
        u"  <element type=\"qcdialog\" name=\"inner\" visible=\"true\">"
        u"   <element type=\"qctext\" name=\"deep\"/>"
        u"  </element>"
        u" </element>"
        u" <element type=\"QCText\" name=\"wrongcase\"/>"
        u" <element type=\"qctext \" name=\"trailingblank\"/>"
        u" <element type=\"qctext\"/>"
        u" <element name=\"notype\"/>"
        u" <element type=\"qcwhatever\" name=\"unknown\"/>"
        u" <element type=\"qctext\" name=\"twin\" x=\"1\"/>"
        u" <element type=\"qctext\" name=\"twin\" x=\"2\"/>"
        u" <element type=\"qctext\" name=\"hidden\"/>"
        u"</element>"
        u"</root>";

class Dialogs : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Blue is as large as the board and serves as its background, so a pixel no other widget
        // covers reads blue. The names are those the texture attributes in kTree use.
        AddImage("blue", 0xFF0000FFu, 800, 600);
        AddImage("red", 0xFFFF0000u);
    }
};

TEST_F(Dialogs, ABoardBuildsItsNamedTreeAndSkipsWhatItCannotBuild) {
    // Emptied first, so that the messages searched for below can only come from this load.
    win32::ClearDebugOutputLog();
    XmlNode root = LoadUi(kTree);
    auto* board = new Board(engine.get());
    Join(board);
    ASSERT_TRUE(board->LoadNamed(root, "board"));
    EXPECT_EQ(board->name, "board");
    std::vector<std::string> names;
    for (const auto& [name, child] : board->NamedChildren()) names.push_back(name);
    // In the order of the names, not of the document, and with one entry for the two twins.
    EXPECT_EQ(names, (std::vector<std::string>{"hidden", "panel", "title", "twin"}));
    // Both twins are children; FindChild gives the first.
    EXPECT_EQ(board->Children().size(), 5u);
    EXPECT_EQ(board->FindChild("twin")->boundsX, 1);
    auto* panel = dynamic_cast<QCDialog*>(board->FindChild("panel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(dynamic_cast<QCButton*>(panel->FindChild("ok")), nullptr);
    auto* inner = dynamic_cast<QCDialog*>(panel->FindChild("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner->FindChild("deep"), nullptr);
    // The depth counts from the board at 0: panel is 1, inner is 2.
    EXPECT_EQ(inner->Depth(), 2);
    // The "oncreate" of the child with an effect ran once.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].name, "CallB");
    // Elements without visible stay hidden.
    EXPECT_FALSE(board->FindChild("hidden")->visible);
    EXPECT_TRUE(board->FindChild("title")->visible);
    const std::string log = win32::DebugOutputLog();
    // One word for each of the five elements left out. The quotes belong to the message and are
    // what makes the trailing blank of 'qctext ' visible.
    for (const char* word :
         {"'QCText'", "'qctext '", "without name", "without type", "'qcwhatever'"}) {
        EXPECT_NE(log.find(word), std::string::npos) << word;
    }
    // A name that is not in the document makes the load report failure.
    EXPECT_FALSE(Board(engine.get()).LoadNamed(root, "nosuchboard"));
}

TEST_F(Dialogs, ScaleAndScalePointPlaceTheCorner) {
    struct Case {
        int spx, spy;
        float x, y;
    };
    // The scale point is given in the parent's coordinates and stays where it is while the widget
    // grows around it. For x = 100 and scale 2, a point at 0 gives 0 + (100 - 0) * 2 = 200, and
    // one at 150 gives 150 + (100 - 150) * 2 = 50; y runs the same way to 100 and 25.
    for (const Case& c : {Case{0, 0, 200, 100}, Case{150, 75, 50, 25}}) {
        QCCandyWidget parent(nullptr);
        parent.SetBounds(0, 0, 800, 600);
        QCCandyWidget* child = new QCCandyWidget(&parent);
        parent.AddNamedChild("child", child);
        child->SetBounds(100, 50, 40, 20);
        child->scale = 2.0f;
        child->scalePoint = {c.spx, c.spy};
        Dovra::FloatPoint corner = child->GetTransform().TransformPoint({0.0f, 0.0f});
        EXPECT_FLOAT_EQ(corner.x, c.x);
        EXPECT_FLOAT_EQ(corner.y, c.y);
    }
}

TEST_F(Dialogs, ScreenRectanglesAreCutToTheParent) {
    QCCandyWidget parent(nullptr);
    parent.SetBounds(100, 100, 200, 100);
    auto* partly = new QCCandyWidget(&parent);
    auto* outside = new QCCandyWidget(&parent);
    parent.AddNamedChild("partly", partly);
    parent.AddNamedChild("outside", outside);
    partly->SetBounds(150, 50, 100, 100);
    outside->SetBounds(300, 0, 10, 10);
    // The child starts at 100 + 150 = 250 and 100 + 50 = 150. The parent ends at 300 and 200, so
    // 50 of its 100 pixels are left each way.
    EXPECT_EQ(partly->GetScreenRect(), Dovra::IntRect(250, 150, 50, 50));
    // Starting at 100 + 300 = 400, it lies wholly past the parent's right edge at 300; nothing is
    // left, and the result is the default rectangle.
    EXPECT_EQ(outside->GetScreenRect(), Dovra::IntRect());
    // Rotation by 90 degrees about the scale point turns the box.
    QCCandyWidget turned(nullptr);
    turned.SetBounds(0, 0, 40, 20);
    turned.rotation = 90.0f;
    turned.scalePoint = {20, 10};
    Dovra::IntRect r = turned.GetScreenRect();
    // The 40 by 20 box becomes 20 by 40; one pixel of tolerance allows for rounding the rotated
    // corners.
    EXPECT_NEAR(r.width, 20, 1);
    EXPECT_NEAR(r.height, 40, 1);
    // A move marks the cache stale, for a second child of a name in use as for the first.
    auto* twin = new QCCandyWidget(&parent);
    parent.AddNamedChild("partly", twin);
    twin->SetBounds(10, 20, 30, 40);
    EXPECT_EQ(twin->GetScreenRect(), Dovra::IntRect(110, 120, 30, 40));
    // The rectangles have been read once, so stale values could come back here. With the parent at
    // the origin both children lose its 100 pixels: 250 becomes 150 and 110 becomes 10.
    parent.MoveTo(0, 0);
    EXPECT_EQ(partly->GetScreenRect(), Dovra::IntRect(150, 50, 50, 50));
    EXPECT_EQ(twin->GetScreenRect(), Dovra::IntRect(10, 20, 30, 40));
    // The transform has to follow the move as well, not only the rectangle.
    EXPECT_FLOAT_EQ(twin->GetTransform().TransformPoint({0.0f, 0.0f}).x, 10.0f);
}

TEST_F(Dialogs, ScreenRectanglesBeyondTheIntRangeAreHeldAtItsEnds) {
    struct Case {
        const char* name;
        float scale;
        Dovra::IntRect alone;
        Dovra::IntRect inParent;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With the huge scale the far edge is held at INT_MAX, and the parent cuts the box to its own
    // 800 by 600. Mirrored, the box runs from INT_MIN to 0; that width is one more than an int can
    // hold, so it is held at INT_MAX, and nothing of it reaches into the parent. A scale that is
    // not a number gives an empty rectangle in both cases.
    const Case cases[] = {
            {"huge scale", 1e30f, Dovra::IntRect(0, 0, INT_MAX, INT_MAX),
             Dovra::IntRect(0, 0, 800, 600)},
            {"huge mirrored scale", -1e30f, Dovra::IntRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
             Dovra::IntRect(0, 0, 0, 0)},
            {"scale not a number", nan, Dovra::IntRect(), Dovra::IntRect()},
    };
    for (const Case& c : cases) {
        QCCandyWidget alone(nullptr);
        alone.SetBounds(0, 0, 10, 10);
        alone.scale = c.scale;
        EXPECT_EQ(alone.GetScreenRect(), c.alone) << c.name;
        QCCandyWidget parent(nullptr);
        parent.SetBounds(0, 0, 800, 600);
        auto* child = new QCCandyWidget(&parent);
        parent.AddNamedChild("child", child);
        child->SetBounds(0, 0, 10, 10);
        child->scale = c.scale;
        EXPECT_EQ(child->GetScreenRect(), c.inParent) << c.name;
    }
    // A widget placed far out whose size carries it past the end of the range.
    QCCandyWidget far(nullptr);
    far.SetBounds(2000000000, 0, 2000000000, 10);
    // The right edge would be 4,000,000,000; held at INT_MAX, it leaves a width of 2147483647 -
    // 2000000000 = 147483647. The height is not affected.
    EXPECT_EQ(far.GetScreenRect(), Dovra::IntRect(2000000000, 0, INT_MAX - 2000000000, 10));
    // A scale point and an effect offset at the ends of the range move the widget out of sight
    // rather than wrapping it round.
    QCCandyWidget ends(nullptr);
    ends.SetBounds(0, 0, 10, 10);
    ends.SetScalePointX(INT_MIN);
    ends.SetScalePointY(INT_MIN);
    ends.SetOffsetX(INT_MAX);
    ends.SetOffsetY(INT_MAX);
    // Only the absence from the screen area is asked for, not an exact place.
    EXPECT_EQ(ends.GetScreenRect().OverlapWith(Dovra::IntRect(0, 0, 800, 600)), Dovra::IntRect());
}

TEST_F(Dialogs, TexturesDrawThroughTheTransformPlusTheShift) {
    XmlNode root = LoadUi(kTree);
    auto* board = new Board(engine.get());
    Join(board);
    board->LoadNamed(root, "board");
    auto* panel = dynamic_cast<QCDialog*>(board->FindChild("panel"));
    Tick();
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    // The red button face at panel (100, 50) + (10, 10).
    EXPECT_PIXEL(screen, 110, 60, 0xFFFF0000u);
    // One pixel further left the background still shows, so the face starts exactly at 110.
    EXPECT_PIXEL(screen, 109, 60, 0xFF0000FFu);
    // The shift of the panel carries its button along: the face now starts at 115, and 110 shows
    // the background again.
    panel->SetShift(5, 0);
    Tick();
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 110, 60, 0xFF0000FFu);
    EXPECT_PIXEL(screen, 115, 60, 0xFFFF0000u);
    EXPECT_EQ(panel->FindChild("ok")->boundsX, 10); // bounds unchanged
}

TEST_F(Dialogs, AlphaOfNestedDialogsMultiplies) {
    QCDialog outer(nullptr, engine.get());
    auto* inner = new QCDialog(&outer, engine.get());
    outer.AddNamedChild("inner", inner);
    outer.alpha = 0.5f;
    inner->alpha = 0.5f;
    Dovra::MemoryImage image;
    image.CreateEmpty(4, 4);
    Dovra::Graphics g(&image);
    // Only the inner dialog is drawn, so the outer one's alpha can reach the result only through
    // the parent link, not through a colour set earlier.
    inner->Draw(&g);
    EXPECT_TRUE(g.GetTintImages());
    // 0.5 * 0.5 = 0.25 and 255 * 0.25 = 63.75, which is cut to 63 and not rounded up.
    EXPECT_EQ(g.GetColor().alpha, 63);
}

TEST_F(Dialogs, ShowThroughAnEffectIgnoresASecondShow) {
    // Neither element has a visible attribute, so the text starts hidden and Show has something to
    // do.
    XmlNode root = LoadUi(u"<root><element type=\"qcdialog\" name=\"b\">"
                          u"<element type=\"qctext\" name=\"t\" effect=\"fade\"/>"
                          u"</element></root>");
    Board board(engine.get());
    board.LoadNamed(root, "b");
    QCCandyWidget* text = board.FindChild("t");
    // Loading a widget with an effect already records a call, which must not count here.
    recorder.Clear();
    text->Show();
    EXPECT_TRUE(text->ShowRunning());
    EXPECT_FALSE(text->visible); // the effect decides
    // Taken after the first Show, so that the comparison below catches any call the second one
    // makes.
    size_t calls = recorder.calls.size();
    text->Show();
    EXPECT_EQ(recorder.calls.size(), calls);
    // The change from hidden to visible ends the running show; this is the step an effect has to
    // take to finish it.
    text->SetVisible(true);
    EXPECT_FALSE(text->ShowRunning());
    text->Hide();
    EXPECT_TRUE(text->HideRunning());
    text->SetVisible(true); // already visible: the running flag stays
    EXPECT_TRUE(text->HideRunning());
    // Without an effect Show and Hide set the visibility.
    QCCandyWidget plain(nullptr);
    plain.Show();
    EXPECT_TRUE(plain.visible);
    plain.Hide();
    EXPECT_FALSE(plain.visible);
}

TEST_F(Dialogs, TexturesBySlotAndIndex) {
    QCCandyWidget widget(nullptr);
    // The widget takes over the textures. A second one for the same slot gets the next index, so
    // slot 2 holds indices 0 and 1, and slot 1 stays empty although a higher slot is in use.
    widget.AddTexture(0, std::make_unique<QCTexture>());
    widget.AddTexture(2, std::make_unique<QCTexture>());
    widget.AddTexture(2, std::make_unique<QCTexture>());
    // A null texture has to be accepted without a crash; nothing below looks at slot 5.
    widget.AddTexture(5, nullptr);
    EXPECT_NE(widget.GetTexture(0, 0), nullptr);
    EXPECT_EQ(widget.GetTexture(0, 1), nullptr);
    EXPECT_EQ(widget.GetTexture(1, 0), nullptr);
    EXPECT_NE(widget.GetTexture(2, 1), widget.GetTexture(2, 0));
    EXPECT_EQ(widget.GetTexture(2, 2), nullptr);
    // A slot beyond those in use gives null, as an unused slot or index between them does.
    EXPECT_EQ(widget.GetTexture(9, 0), nullptr);
    EXPECT_EQ(widget.GetNormalTexture(), widget.GetTexture(0, 0));
}

TEST_F(Dialogs, AModalDialogPushesItsLayerWhileShown) {
    auto* box = new QCDialog(nullptr, engine.get());
    Join(box);
    // The field is set directly, because SetModal(true) would push a layer at once; this way the
    // layer comes with the first SetVisible(true).
    box->modal = true;
    // A reference, so that each size read below is the current one. The sizes are compared with
    // `base`, not with fixed numbers, since layers may already be there.
    auto& stack = engine->widgetManager->modalStack;
    const size_t base = stack.size();
    box->SetVisible(true);
    EXPECT_EQ(stack.size(), base + 1);
    box->SetVisible(false);
    EXPECT_EQ(stack.size(), base);
    box->SetVisible(true);
    EXPECT_EQ(stack.size(), base + 1);
    // Ends the layer although the dialog stays visible.
    box->SetModal(false);
    EXPECT_EQ(stack.size(), base);
    box->SetModal(true); // pushes at once, visible or not
    EXPECT_EQ(stack.size(), base + 1);
    // Taken out of the manager before the delete, while its layer is still on the stack: the
    // removal and the delete together have to clear it.
    engine->widgetManager->RemoveChild(box);
    delete box; // leaves no layer behind
    EXPECT_EQ(stack.size(), base);
}

TEST_F(Dialogs, AModalDialogLoadedVisibleInsideAVisibleBoardTakesItsLayerAtOnce) {
    XmlNode root =
            LoadUi(u"<root><element type=\"qcdialog\" name=\"board\" width=\"800\" height=\"600\" "
                   u"visible=\"true\"><element type=\"qcdialog\" name=\"box\" x=\"100\" y=\"100\" "
                   u"width=\"200\" height=\"100\" visible=\"true\" modal=\"true\"/>"
                   u"</element></root>");
    auto& stack = engine->widgetManager->modalStack;
    const size_t base = stack.size();
    auto* board = new QCDialog(nullptr, engine.get());
    // The board is visible and joined before the load, so the modal child enters a tree that is
    // already shown and gets no later call to SetVisible that could push its layer.
    board->SetVisible(true);
    Join(board);
    ASSERT_TRUE(board->LoadNamed(root, "board"));
    QCCandyWidget* box = board->FindChild("box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(stack.size(), base + 1);
    // The layer on top must belong to the box itself, not to the board around it.
    EXPECT_EQ(stack.back().modalWidget, box);
    box->SetVisible(false);
    EXPECT_EQ(stack.size(), base);
}

TEST_F(Dialogs, AClickOnANestedButtonReachesTheBoard) {
    XmlNode root = LoadUi(kTree);
    auto* board = new Board(engine.get());
    Join(board);
    board->LoadNamed(root, "board");
    auto* ok = dynamic_cast<QCButton*>(board->FindChild("panel")->FindChild("ok"));
    Tick();
    auto& wm = *engine->widgetManager;
    // The button covers 110 to 159 across and 60 to 79 down, so (115, 65) lies inside it. The
    // pointer is moved there first, then pressed and released at the same spot, which makes one
    // click.
    wm.HandleMouseMove(115, 65);
    wm.HandleMouseDown(115, 65, 1);
    wm.HandleMouseUp(115, 65, 1);
    ASSERT_EQ(board->clicked.size(), 1u);
    // The button's parent is the panel, not the board, so the id has passed through the panel
    // unchanged.
    EXPECT_EQ(board->clicked[0], reinterpret_cast<intptr_t>(ok));
}

TEST_F(Dialogs, DeepNestingStopsAtTheLimit) {
    std::u16string text = u"<root><element type=\"qcdialog\" name=\"b\">";
    // The 200 levels have to be at least MAX_DEPTH; a higher limit would let all of them load, and
    // the count below would stop at 200.
    for (int i = 0; i < 200; ++i) text += u"<element type=\"qcdialog\" name=\"d\">";
    for (int i = 0; i < 200; ++i) text += u"</element>";
    text += u"</element></root>";
    XmlNode root = LoadUi(text);
    Board board(engine.get());
    ASSERT_TRUE(board.LoadNamed(root, "b"));
    int depth = 0;
    // Follows the children named "d" down until one has none. The board counts as 0, so the result
    // is the depth of the innermost dialog that was built.
    for (QCCandyWidget* w = &board; (w = w->FindChild("d")) != nullptr;) ++depth;
    EXPECT_EQ(depth, QCDialog::MAX_DEPTH);
}

TEST_F(Dialogs, AClickHideTutorialHidesItselfOnRelease) {
    XmlNode root = LoadUi(u"<root><element type=\"qcdialog\" name=\"b\" width=\"800\" "
                          u"height=\"600\" visible=\"true\">"
                          u"<element type=\"qctutorial\" name=\"tip\" width=\"100\" height=\"100\" "
                          u"visible=\"true\" clickhide=\"true\"/>"
                          u"</element></root>");
    auto* board = new Board(engine.get());
    Join(board);
    board->LoadNamed(root, "b");
    auto* tip = dynamic_cast<QCTutorialDialog*>(board->FindChild("tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->clickHide);
    // The tip has no x or y and lies at the board's corner, so (50, 50) is its middle. The whole
    // click takes place there, without a button being involved.
    engine->widgetManager->HandleMouseMove(50, 50);
    engine->widgetManager->HandleMouseDown(50, 50, 1);
    engine->widgetManager->HandleMouseUp(50, 50, 1);
    EXPECT_FALSE(tip->visible);
}

} // namespace

namespace {

// A board with a background, a panel scaled and rotated about its centre, a half-transparent
// label inside a half-transparent panel, a shifted button and a bar, compared pixel for pixel with
// a stored picture (TOVINA_UPDATE_GOLDEN=1 writes it again after a deliberate change).
TEST_F(Dialogs, AWholeBoardMatchesItsGoldenPicture) {
    AddImage("tile", 0xFFC08040u, 64, 64);
    AddImage("green", 0xFF20C020u, 40, 20);
    XmlNode root = LoadUi(
            u"<root><element type=\"qcdialog\" name=\"scene\" width=\"200\" height=\"150\" "
            u"visible=\"true\"><texture id=\"normal\" texture=\"blue\" width=\"200\" "
            u"height=\"150\"/>"
            u"<element type=\"qcdialog\" name=\"turned\" x=\"20\" y=\"20\" width=\"64\" "
            u"height=\"64\" visible=\"true\" scalepointx=\"52\" scalepointy=\"52\">"
            u"<texture id=\"normal\" texture=\"tile\"/></element>"
            u"<element type=\"qcdialog\" name=\"faded\" x=\"100\" y=\"10\" width=\"90\" "
            u"height=\"60\" visible=\"true\"><texture id=\"normal\" texture=\"tile\"/>"
            u"<element type=\"qctext\" name=\"label\" x=\"5\" y=\"5\" width=\"80\" "
            u"height=\"50\" visible=\"true\" justify=\"0\" valign=\"0\">"
            u"<textattr id=\"shadow\" color=\"FF000000\" font=\"block\"/>"
            u"<textattr id=\"normal\" color=\"FFFFFFFF\" font=\"block\"/></element></element>"
            u"<element type=\"qcbutton\" name=\"button\" x=\"30\" y=\"110\" width=\"40\" "
            u"height=\"20\" visible=\"true\"><texture id=\"normal\" texture=\"green\"/>"
            u"</element>"
            u"<element type=\"qcbar\" name=\"bar\" x=\"100\" y=\"120\" width=\"90\" "
            u"height=\"10\" seg_width=\"10\" visible=\"true\"><texture id=\"fill\" "
            u"texture=\"red\"/><texture id=\"empty\" texture=\"tile\"/></element>"
            u"</element></root>");
    auto* board = new QCDialog(nullptr, engine.get());
    Join(board);
    board->LoadNamed(root, "scene");
    QCCandyWidget* turned = board->FindChild("turned");
    // The scale point (52, 52) in the document is the centre in the parent's coordinates: 20 + 64
    // / 2. Scale and rotation therefore leave the centre in place.
    turned->scale = 0.75f;
    turned->rotation = 30.0f;
    auto* faded = board->FindChild("faded");
    // Set on the panel only; the label inside fades through its parent's alpha.
    faded->alpha = 0.5f;
    dynamic_cast<QCText*>(faded->FindChild("label"))->SetText(u"Tovina cafe");
    board->FindChild("button")->SetShift(7, 0);
    auto* bar = dynamic_cast<QCBar*>(board->FindChild("bar"));
    // Two of three, so that both the fill and the empty texture appear in the picture.
    bar->SetMaximum(3);
    bar->SetValue(2);
    Tick();
    Dovra::MemoryImage screen;
    DrawTree(board, screen);

    const int w = 200;
    const int h = 150;
    std::vector<uint32_t> pixels;
    // Row by row, the same order as the pixels of the stored picture, so one index serves both.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(Pixel(screen, x, y));
    const std::string path = tovina::test::SourcePath("tests/data/engine/widget_board.png");
    // Only the exact value "1" rewrites the picture; an unset variable or another value leaves the
    // file alone.
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        Dovra::ImageLib::Image picture;
        ASSERT_TRUE(picture.Allocate(w, h));
        std::copy(pixels.begin(), pixels.end(), picture.pixels.get());
        ASSERT_TRUE(Dovra::ImageLib::SavePng(path, picture)) << Dovra::ImageLib::ErrorText();
    }
    // Compared also right after a rewrite: a picture that was not written, or reads back
    // otherwise, fails the run.
    auto golden = Dovra::ImageLib::LoadPng(path);
    // A missing or unreadable picture ends the test here, before it is read through below.
    ASSERT_TRUE(golden) << Dovra::ImageLib::ErrorText();
    // Both sizes must match before the pixels are compared, because the loop below indexes the
    // stored picture by the size of the drawn one.
    ASSERT_EQ(golden->width, w);
    ASSERT_EQ(golden->height, h);
    // Stops at the first difference and names its place: index 1203 is x = 1203 % 200 = 3 and y =
    // 1203 / 200 = 6.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], golden->pixels[i]) << "pixel (" << i % w << "," << i / w << ")";
}

} // namespace
