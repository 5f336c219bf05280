// The book page turn: the geometry of both directions at chosen updates, the end in the 71st
// update with exactly the target's board visible, and a turn started while another runs.
#include <gtest/gtest.h>

#include "engine/media/QCTexture.h"
#include "engine/widgets/QCText.h"
#include "game/screens/PageTurn.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

// The progress after n updates of 10 ms, summed in single precision like the board does.
float ProgressAfter(int updates) {
    // Adding 0.01f step by step keeps the rounding of a running float sum. The checks around the
    // 70th and 71st update lie close to the turn's end, where n * 0.01f could round to another
    // value.
    float p = 0.0f;
    for (int i = 0; i < updates; ++i) p += 0.01f;
    return p;
}

// Checks FrameAt as a pure function of progress and direction, without boards or widgets. Forward,
// the two halves grow from the right edge at x 732: 366 + 183 = 549 and 549 + 183 = 732. Backward,
// they grow from x 0.
TEST(PageTurnGeometry, FramesAtChosenUpdates) {
    struct Case {
        int updates;
        bool backward;
        Dovra::IntRect left, right;
        // The right half's expected rightShiftX. In these rows it is the half's current width less
        // its full width of 366: 183 - 366 = -183 half way, and 6 - 366 = -360 after one forward
        // update.
        int shift;
        int sheetX;
    };
    // The rows take the first update, the middle and the 69th in both directions. Widths are whole
    // pixels, so the halves can differ by one: after one forward update the left is 5 wide and the
    // right 6, and 721 + 5 = 726 keeps them touching.
    const Case cases[] = {
            // Half way: the forward spread is half grown from the right edge.
            {35, false, {366, 0, 183, 565}, {549, 0, 183, 565}, -183, 476},
            {35, true, {0, 0, 182, 565}, {182, 0, 182, 565}, -184, 109},
            {1, false, {721, 0, 5, 565}, {726, 0, 6, 565}, -360, 653},
            {1, true, {0, 0, 5, 565}, {5, 0, 5, 565}, -361, -68},
            {69, false, {10, 0, 361, 565}, {371, 0, 361, 565}, -5, 298},
            {69, true, {0, 0, 360, 565}, {360, 0, 360, 565}, -6, 287},
    };
    for (const Case& c : cases) {
        // Names the failing row, since the expectations below are shared by all six.
        SCOPED_TRACE(testing::Message() << c.updates << (c.backward ? " backward" : " forward"));
        const PageTurnFrame f = pageturn::FrameAt(ProgressAfter(c.updates), c.backward);
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.right, c.right);
        EXPECT_EQ(f.rightShiftX, c.shift);
        EXPECT_EQ(f.sheetX, c.sheetX);
        EXPECT_EQ(f.sheetY, 35);
    }
    // The sheet fades in over the first half of the turn: 1/35 after one update, full after 35.
    // The tolerance absorbs the rounding of the summed progress.
    EXPECT_NEAR(pageturn::FrameAt(ProgressAfter(35), false).sheetAlpha, 1.0f, 1e-4f);
    EXPECT_NEAR(pageturn::FrameAt(ProgressAfter(1), false).sheetAlpha, 1.0f / 35.0f, 1e-4f);
    // These two lines fix the length of the turn from both sides. Changing DURATION or the step of
    // 0.01f breaks one of them, and with it the Tick(70) and Tick(71) counts used in the tests
    // below.
    EXPECT_LT(ProgressAfter(70), pageturn::DURATION) << "the turn must end in the 71st update";
    EXPECT_GE(ProgressAfter(71), pageturn::DURATION);
}

// Adds short cuts to the menu fixture for looking at a running turn. They look at the career
// board, whose page most of the tests below turn in.
class PageTurn : public MenuTest {
protected:
    QCCandyWidget* CareerPage() { return career->real.page; }
    QCCandyWidget* Half(QCCandyWidget* page, const char* name) { return page->FindChild(name); }
    // The sheet and the cover are looked up by name under the career board, so these two helpers
    // serve turns of a page on that board. For a page elsewhere the sheet has to be sought under
    // that page's own parent.
    QCCandyWidget* Sheet() { return career->FindChild("f_pages"); }
    QCCandyWidget* Cover() { return career->FindChild("f_cover"); }
    // The order menu, help, career, survival, scores must match the rows of expected flags in the
    // end-of-turn test, which compares the two lists directly.
    std::vector<bool> BoardsVisible() {
        return {menu->visible, help->visible, career->visible, survival->visible, scores->visible};
    }
};

// Follows one forward turn through the real widgets. TurnPageTo shows the target's board at once
// but leaves the page hidden. The updates then copy the computed frame to the halves, the sheet
// and the cover.
TEST_F(PageTurn, TheBoardDrivesThePagesAndTheSheetEachUpdate) {
    StartGame();
    menu->SetVisible(true);
    menu->TurnPageTo(CareerPage(), false, BookTarget::Career);
    EXPECT_FALSE(CareerPage()->visible) << "hidden until the first step";
    EXPECT_TRUE(career->visible);
    // 35 updates bring the progress to the half-way row of the geometry test, so the rectangles,
    // the shift and the sheet position expected below are the same numbers as there.
    Tick(35);
    QCCandyWidget* left = Half(CareerPage(), "left_page");
    QCCandyWidget* right = Half(CareerPage(), "right_page");
    EXPECT_TRUE(CareerPage()->visible);
    EXPECT_EQ(Dovra::IntRect(left->x, left->y, left->width, left->height),
              Dovra::IntRect(366, 0, 183, 565));
    EXPECT_EQ(Dovra::IntRect(right->x, right->y, right->width, right->height),
              Dovra::IntRect(549, 0, 183, 565));
    // The half is 183 wide of its full 366, so its content is shifted by 183 - 366.
    EXPECT_EQ(right->shiftX, -183);
    EXPECT_TRUE(Sheet()->visible);
    EXPECT_TRUE(Cover()->visible);
    EXPECT_EQ(Sheet()->x, 476);
    EXPECT_EQ(Sheet()->y, 35);
    EXPECT_NEAR(Sheet()->alpha, 1.0f, 1e-4f);
}

// The spread of the sample café's book that turns in draws nothing outside its two pages in the
// first step: everywhere else the old spread shows, under the sheet at its start (a picture of the
// whole spread would cover the old one at once, a flash of the new book before the sheet turns).
TEST_F(PageTurn, TheFirstStepOfTheSampleBookLeavesTheOldSpreadShowing) {
    struct Case {
        const char* turn;
        bool backward;
        BookTarget target;
    };
    // Turns to the main menu, the profiles and the escape menu run backward, the others forward,
    // so both moving edges are tried on the sample document.
    const Case cases[] = {
            {"career", false, BookTarget::Career},     {"main menu", true, BookTarget::None},
            {"survival", false, BookTarget::Survival}, {"scores", false, BookTarget::HiScores},
            {"help", false, BookTarget::Help},         {"profiles", true, BookTarget::MainMenu},
            {"escape menu", true, BookTarget::None},   {"comic", false, BookTarget::Career},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        // Starts the game afresh for each case, so no half-finished turn or visible board carries
        // over from the case before.
        StartGame(true, SampleUiDocument());
        menu->SetVisible(true);
        QCCandyWidget* page = nullptr;
        const std::string turn = c.turn;
        // The main menu's page is fetched here just for the checks. The turn itself is started
        // with a null page below, which stands for the main menu.
        if (turn == "main menu") page = menu->menuPage;
        if (turn == "career") page = CareerPage();
        if (turn == "survival") page = survival->survivalPage;
        if (turn == "scores") page = scores->scorePage;
        if (turn == "help") page = help->FindChild("page_1");
        if (turn == "profiles") page = menu->profilePage;
        if (turn == "escape menu") page = escapeMenu->FindChild("escape_dlg");
        if (turn == "comic") {
            // The comic opens over the book before its first page turns in.
            career->comic->SetVisible(true);
            page = career->comic->FindChild("comix00a");
        }
        ASSERT_NE(page, nullptr);
        // The checks below measure against the two halves, so a page without them ends the test
        // here instead of dereferencing null.
        ASSERT_NE(Half(page, "left_page"), nullptr) << "a spread turns in by its two pages";
        ASSERT_NE(Half(page, "right_page"), nullptr);
        menu->TurnPageTo(turn == "main menu" ? nullptr : page, c.backward, c.target);
        Tick(1);
        ASSERT_TRUE(page->visible);
        // Screen rectangles are used because the drawn areas compared with them below come from
        // the pictures' clip rectangles, while a widget's own x and y are relative to its parent.
        const Dovra::IntRect left = Half(page, "left_page")->GetScreenRect();
        const Dovra::IntRect right = Half(page, "right_page")->GetScreenRect();
        ASSERT_EQ(left.x + left.width, right.x) << "the two pages meet";
        // Every picture drawn in the spread, the spread's own included, within its pages.
        std::vector<std::pair<std::string, QCCandyWidget*>> shown = {{"the spread", page}};
        int pictures = 0;
        // Walks the visible widget tree with an explicit stack, starting at the spread itself. The
        // path is carried along so that a failure names the offending widget.
        while (!shown.empty()) {
            // The binding copies the entry. A reference would dangle after the pop_back on the
            // next line.
            auto [path, widget] = shown.back();
            shown.pop_back();
            QCTexture* picture = widget->GetNormalTexture();
            if (picture != nullptr && !picture->IsEmpty()) {
                const Dovra::IntRect& drawn = picture->clipRect;
                ++pictures;
                // A picture clipped to nothing draws nothing, so it passes wherever it lies,
                // though it still counts as a picture found.
                if (drawn.width > 0 && drawn.height > 0) {
                    EXPECT_TRUE(drawn.x >= left.x &&
                                drawn.x + drawn.width <= right.x + right.width &&
                                drawn.y >= left.y && drawn.y + drawn.height <= left.y + left.height)
                            << path << " draws at " << drawn.x << "," << drawn.y << " "
                            << drawn.width << " x " << drawn.height << ", beside pages from "
                            << left.x << " to " << right.x + right.width;
                }
            }
            // A hidden child is not followed, so its whole subtree is left out of the check.
            for (auto& [name, child] : widget->NamedChildren()) {
                if (child->visible) shown.push_back({path + "/" + name, child});
            }
        }
        // Without this, a spread in which the walk found no pictures would pass with nothing
        // checked.
        EXPECT_GT(pictures, 0);
        // The sheet at its start: almost clear, on the moving edge.
        const PageTurnFrame first = pageturn::FrameAt(0.01f, c.backward);
        // The sheet is sought beside the page, under the same parent, because the cases turn pages
        // of different boards.
        QCCandyWidget* sheet = page->ParentWidget()->FindChild("f_pages");
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->visible);
        EXPECT_EQ(sheet->x, first.sheetX);
        // One update gives an alpha of 1/35, about 0.029, which is below the limit.
        EXPECT_LT(sheet->alpha, 0.05f);
    }
}

TEST_F(PageTurn, TheTurnEndsInThe71stUpdateWithOnlyTheTargetBoardVisible) {
    struct Case {
        BookTarget target;
        std::vector<bool> visible; // menu, help, career, survival, scores
    };
    // Four of the five boards must be hidden for a named target, and all five for None.
    const Case cases[] = {
            {BookTarget::MainMenu, {true, false, false, false, false}},
            {BookTarget::Help, {false, true, false, false, false}},
            {BookTarget::Career, {false, false, true, false, false}},
            {BookTarget::Survival, {false, false, false, true, false}},
            {BookTarget::HiScores, {false, false, false, false, true}},
            {BookTarget::None, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        StartGame();
        // All five boards are shown first, so the end of the turn has to hide the others and can't
        // pass just because they were hidden already.
        for (QCDialog* board :
             std::initializer_list<QCDialog*>{menu, help, career, survival, scores}) {
            board->SetVisible(true);
        }
        // The same career page turns in for every target. This shows that the visible board at the
        // end follows from the target and not from the page.
        menu->TurnPageTo(CareerPage(), true, c.target);
        // Stopping one update short and then adding the last shows that the turn ends neither
        // early nor late.
        Tick(70);
        EXPECT_TRUE(menu->IsTurning());
        Tick(1);
        EXPECT_FALSE(menu->IsTurning());
        EXPECT_EQ(BoardsVisible(), c.visible);
        EXPECT_FALSE(Sheet()->visible);
        EXPECT_FALSE(Cover()->visible);
        // At the end the halves return to their full width of 366 with no shift. Otherwise the
        // page would keep the narrow layout of its last animated frame.
        QCCandyWidget* left = Half(CareerPage(), "left_page");
        QCCandyWidget* right = Half(CareerPage(), "right_page");
        EXPECT_EQ(Dovra::IntRect(left->x, left->y, left->width, left->height),
                  Dovra::IntRect(0, 0, 366, 565));
        EXPECT_EQ(Dovra::IntRect(right->x, right->y, right->width, right->height),
                  Dovra::IntRect(366, 0, 366, 565));
        EXPECT_EQ(right->shiftX, 0);
    }
}

TEST_F(PageTurn, ANewTurnWhileOneRunsStartsOverWithTheNewPageAndTarget) {
    StartGame();
    menu->TurnPageTo(CareerPage(), false, BookTarget::Career);
    Tick(50);
    // The target says Career, but the null page decides: the main menu is visible at the end and
    // the career board is not.
    menu->TurnPageTo(nullptr, true, BookTarget::Career);
    // The 50 updates already made don't count towards the new turn, which again takes 71 of its
    // own.
    EXPECT_FLOAT_EQ(menu->TurnProgress(), 0.0f);
    Tick(70);
    EXPECT_TRUE(menu->IsTurning());
    Tick(1);
    EXPECT_TRUE(menu->visible) << "a null page turns the main menu in";
    EXPECT_FALSE(career->visible);
    EXPECT_TRUE(menu->menuPage->visible);
}

TEST_F(PageTurn, ATurnWithoutSheetCoverOrPagesStillEndsOnTime) {
    // This document has no f_pages, no f_cover and no left_page or right_page. The turn must do
    // without these widgets and still count its updates and show the target board.
    StartGame(true, u"<root><element type=\"qcdialog\" name=\"main_menu\">"
                    u"<element type=\"qcdialog\" name=\"main_menu_dlg\"/></element>"
                    u"<element type=\"qcdialog\" name=\"help\"/></root>");
    menu->TurnPageTo(nullptr, false, BookTarget::MainMenu);
    Tick(71);
    EXPECT_FALSE(menu->IsTurning());
    EXPECT_TRUE(menu->visible);
}

} // namespace
} // namespace gametest
