// The framework dialog and the application's dialog registry, driven by real input through the
// window procedure: results and the application's button ids, replacing a dialog by id, layout,
// dragging against the edges and waiting for a result.
#include "AppInputHarness.h"
#include "BlockFont.h"
#include "WidgetProbe.h"

#include "framework/core/Dialog.h"
#include "framework/core/DialogButton.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Dovra;
using namespace widgettest;

namespace {

// A dialog that notes its deletion.
class TrackedDialog : public Dialog {
public:
    // The serial goes into the deletion entry, so two dialogs shown under the same id can still be
    // told apart in the log.
    TrackedDialog(std::vector<std::string>* log, int serial, int id, bool modal,
                  const std::u16string& header, const std::u16string& lines,
                  const std::u16string& footer, int mode)
        : Dialog(nullptr, nullptr, id, modal, header, lines, footer, mode), log_(log),
          serial_(serial) {}
    ~TrackedDialog() override { log_->push_back("Deleted#" + std::to_string(serial_)); }

private:
    // Borrowed from the application; it has to outlive the dialog, whose destructor still writes
    // to it.
    std::vector<std::string>* log_;
    int serial_;
};

// The deletion log outlives the application part: dialogs still open when the test ends are
// deleted by the application's destructor, and note it here.
struct DeletionLogHolder {
    std::vector<std::string> log;
};

// The order of the bases matters. Bases are destroyed in reverse, so DovraAppBase goes first and
// the log is still there for the dialogs it deletes. As a plain member of DialogApp the log would
// already be gone by then.
class DialogApp : public DeletionLogHolder, public DovraAppBase {
public:
    DialogApp() { productName = "DialogTestApp"; }

    Dialog* CreateDialog(int id, bool modal, const std::u16string& header,
                         const std::u16string& lines, const std::u16string& footer,
                         int mode) override {
        // Counts up before use, so the first dialog of a test logs "Deleted#1" and the one that
        // replaces it "Deleted#2".
        auto* dialog = new TrackedDialog(&log, ++serial, id, modal, header, lines, footer, mode);
        dialog->SetHeaderFont(&headerFont);
        dialog->SetLinesFont(&linesFont);
        dialog->SetButtonFont(&buttonFont);
        return dialog;
    }
    void OnButtonPressed(int id) override { log.push_back("Pressed(" + std::to_string(id) + ")"); }
    void OnButtonReleased(int id) override {
        log.push_back("Released(" + std::to_string(id) + ")");
        // Calling an empty std::function throws, hence the check.
        if (onReleased) onReleased(id);
    }

    // Header: height 14 with 2 of ascent padding; body: lines 12 high, 2 apart.
    BlockFont headerFont{8, 10, 14, 2};
    BlockFont linesFont{6, 8, 12, 0, 2};
    BlockFont buttonFont{5, 6, 8};
    std::function<void(int)> onReleased;
    int serial = 0;
};

size_t CountOf(const widgettest::Log& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

class DialogInput : public AppInputTest<DialogApp> {
protected:
    // Swaps the log for an empty one, so each check sees just what was noted since the previous
    // TakeLog.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        std::swap(out, app->log);
        return out;
    }
    // Static, so the capture-free lambdas in the case table can call it. It aims at the widget's
    // centre in the manager's coordinates: a button at x 224 and 172 wide is hit at 310.
    static void ClickAt(host::HeadlessHost& h, Widget* w) {
        h.PushMouseDown(w->x + w->width / 2, w->y + w->height / 2);
        h.PushMouseUp(w->x + w->width / 2, w->y + w->height / 2);
    }
};

// Each case shows dialog 7 afresh, plays its input and compares both the dialog's result and what
// the application heard. The first button reports 2000 plus the dialog id and the second 3000 plus
// it, hence 2007 and 3007; the results are 1000 and 1001.
TEST_F(DialogInput, ButtonClicksSetTheResultAndReachTheApplicationById) {
    struct Case {
        const char* what;
        int mode;
        std::u16string footer;
        std::function<void(host::HeadlessHost&, Dialog*)> input;
        int result;
        std::vector<std::string> appLog;
    };
    const std::vector<Case> cases = {
            {"YES of dialog 7",
             1,
             u"",
             [](auto& h, Dialog* d) { ClickAt(h, d->yesButton.get()); },
             1000,
             {"Pressed(2007)", "Released(2007)"}},
            {"NO of dialog 7",
             1,
             u"",
             [](auto& h, Dialog* d) { ClickAt(h, d->noButton.get()); },
             1001,
             {"Pressed(3007)", "Released(3007)"}},
            {"CANCEL of dialog 7",
             2,
             u"",
             [](auto& h, Dialog* d) { ClickAt(h, d->noButton.get()); },
             1001,
             {"Pressed(3007)", "Released(3007)"}},
            {"the footer button of mode 3",
             3,
             u"Continue",
             [](auto& h, Dialog* d) { ClickAt(h, d->yesButton.get()); },
             1000,
             {"Pressed(2007)", "Released(2007)"}},
            {"NO pressed, moved off and released",
             1,
             u"",
             [](auto& h, Dialog* d) {
                 // The press lands 5 inside NO, but the release comes 30 in from the dialog's
                 // corner, above the button row. The application hears of the press alone and the
                 // dialog stays unanswered.
                 h.PushMouseDown(d->noButton->x + 5, d->noButton->y + 5);
                 h.PushMouseMove(d->x + 30, d->y + 30);
                 h.PushMouseUp(d->x + 30, d->y + 30);
             },
             Dialog::ResultUnset,
             {"Pressed(3007)"}},
            {"a click on the dialog itself",
             1,
             u"",
             [](auto& h, Dialog* d) {
                 h.PushMouseDown(d->x + 30, d->y + 30);
                 h.PushMouseUp(d->x + 30, d->y + 30);
             },
             Dialog::ResultUnset,
             {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog* dialog = app->ShowDialog(7, true, u"Question", u"Shall we?", c.footer, c.mode);
        // The dialog must already be shown here, because the input reads the positions of its
        // buttons.
        Input([&](auto& h) { c.input(h, dialog); });
        EXPECT_EQ(dialog->result, c.result);
        // Taken before the dialog is closed, so its deletion entry can't get in among the button
        // entries.
        std::vector<std::string> log = TakeLog();
        EXPECT_EQ(log, c.appLog);
        EXPECT_TRUE(app->CloseDialog(7));
        // Deletes the closed dialog now; the TakeLog after it drops the "Deleted" entry, and the
        // next case starts with an empty log.
        app->ProcessDeferredDeletes();
        TakeLog();
    }
}

TEST_F(DialogInput, ButtonLabelsFollowTheMode) {
    struct Case {
        int mode;
        std::u16string first, second; // empty: no such button
    };
    // The footer "Go on" is passed in every case, but it becomes a label just in mode 3, which has
    // a single button. Mode 0 has no buttons at all.
    const std::vector<Case> cases = {
            {1, u"YES", u"NO"}, {2, u"OK", u"CANCEL"}, {3, u"Go on", u""}, {0, u"", u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Dialog* dialog = app->ShowDialog(3, false, u"H", u"B", u"Go on", c.mode);
        EXPECT_EQ(dialog->yesButton ? dialog->yesButton->label : u"", c.first);
        EXPECT_EQ(dialog->noButton ? dialog->noButton->label : u"", c.second);
        // The buttons live beside the dialog, directly above it.
        const auto& kids = app->widgetManager->Children();
        // From the dialog's place the iterator steps on to each button in turn, so the order
        // dialog, first button, second button is checked and not merely their presence. The
        // assertion after it has to stop the test when the dialog is missing, as stepping past the
        // end would be undefined.
        auto at = std::find(kids.begin(), kids.end(), dialog);
        ASSERT_NE(at, kids.end());
        if (dialog->yesButton) {
            EXPECT_EQ(*++at, dialog->yesButton.get());
        }
        if (dialog->noButton) {
            EXPECT_EQ(*++at, dialog->noButton.get());
        }
        app->CloseDialog(3);
        app->ProcessDeferredDeletes();
    }
}

TEST_F(DialogInput, ShowingAUsedIdReplacesTheOldDialog) {
    Dialog* first = app->ShowDialog(7, true, u"One", u"", u"", 1);
    // Fetched while the first dialog is still current. Both old pointers stay usable until the
    // deferred deletes run, which is why first->result can still be read after the replacement.
    DialogButton* firstYes = first->yesButton.get();
    Dialog* second = app->ShowDialog(7, true, u"Two", u"", u"", 2);
    WidgetManager* m = app->widgetManager;
    EXPECT_FALSE(m->HasChild(first));
    EXPECT_FALSE(m->HasChild(firstYes)); // its buttons left with it
    EXPECT_TRUE(m->HasChild(second));
    EXPECT_EQ(app->FindDialog(7), second);
    EXPECT_EQ(app->CountDialogs(), 1);
    ASSERT_EQ(m->modalStack.size(), 1u); // the old modal layer was popped
    EXPECT_EQ(m->modalStack.back().modalWidget, second);
    EXPECT_EQ(first->result, 0);                      // closed without an answer
    EXPECT_EQ(TakeLog(), std::vector<std::string>{}); // not deleted inside the call
    // From here on first and firstYes dangle.
    app->ProcessDeferredDeletes();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Deleted#1"});

    // The new dialog answers for the id.
    Input([&](auto& h) { ClickAt(h, second->noButton.get()); });
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Pressed(3007)", "Released(3007)"}));

    // Closing: no longer counted, deleted only later, and a second close finds nothing.
    EXPECT_TRUE(app->CloseDialog(7));
    EXPECT_EQ(app->CountDialogs(), 0);
    EXPECT_TRUE(m->modalStack.empty());
    // An answer already given survives closing, whereas the first dialog, closed unanswered, read
    // 0.
    EXPECT_EQ(second->result, 1001);
    EXPECT_FALSE(app->CloseDialog(7));
    app->ProcessDeferredDeletes();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Deleted#2"});
}

TEST_F(DialogInput, RegisteringTheSameDialogAgainKeepsItRegisteredAndAlive) {
    Dialog* dialog = app->ShowDialog(9, true, u"Once", u"", u"", 1);
    WidgetManager* m = app->widgetManager;
    // Counted before registering again, so that a modal layer pushed twice would show up as a
    // difference.
    const size_t layers = m->modalStack.size();
    // Both overloads are tried, with an explicit id and with the dialog's own. If either took the
    // dialog for an older one to be replaced, it would be queued for deletion, so the deferred
    // deletes run before anything is checked.
    app->RegisterDialog(9, dialog);
    app->RegisterDialog(dialog);
    app->ProcessDeferredDeletes();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{}); // not deleted
    EXPECT_EQ(app->FindDialog(9), dialog);
    EXPECT_EQ(app->CountDialogs(), 1);
    EXPECT_TRUE(m->HasChild(dialog));
    EXPECT_EQ(m->modalStack.size(), layers); // no second layer
    EXPECT_EQ(dialog->result, Dialog::ResultUnset);

    // It answers and closes as the one dialog of its id.
    Input([&](auto& h) { ClickAt(h, dialog->yesButton.get()); });
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Pressed(2009)", "Released(2009)"}));
    EXPECT_TRUE(app->CloseDialog(9));
    app->ProcessDeferredDeletes();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Deleted#1"});
}

TEST_F(DialogInput, ModalDialogShutsOutTheWidgetsBelow) {
    widgettest::Log log;
    // Covers the whole 800 × 600 screen, so a click anywhere outside the dialog would reach it if
    // the modal layer let it through.
    Probe below(&log, "below", 0, 0, 800, 600);
    app->widgetManager->AddChild(&below);
    Dialog* dialog = app->ShowDialog(7, true, u"H", u"B", u"", 1);
    Input([&](auto& h) {
        // The dialog starts at (200, 120), so (5, 5) lies well outside it.
        h.PushClick(5, 5);
        ClickAt(h, dialog->yesButton.get());
    });
    EXPECT_EQ(CountOf(log, "below.Down(5,5,1)"), 0u);
    EXPECT_EQ(dialog->result, 1000);
    app->CloseDialog(7);
    // The same click as before, now with the modal layer gone, proves that the dialog was what
    // held it back.
    Input([](auto& h) { h.PushClick(5, 5); });
    EXPECT_EQ(CountOf(log, "below.Down(5,5,1)"), 1u);
    // The probe lives on the stack; it must leave the manager before the test ends, or the manager
    // would keep a dangling pointer.
    app->widgetManager->RemoveChild(&below);
}

TEST_F(DialogInput, ZeroWidthDialogIsCentredAtAFifthOfTheScreen) {
    Dialog* dialog = app->ShowDialog(9, false, u"Header", u"Some body text", u"", 1);
    // 200 is a fifth of 800 and 120 a fifth of 600; the width of 400 is what remains between two
    // margins of 200.
    EXPECT_EQ(dialog->GetBounds(), IntRect(200, 120, 400, dialog->GetPreferredHeight(400)));
    // Buttons: 24 in from the sides and the bottom, 8 apart, in the manager's coordinates.
    const int row = 120 + dialog->height - 24 - 24;
    // Of the 400, 48 go to the sides and 8 to the gap, leaving 344, or 172 for each button. The
    // first starts at 200 + 24 = 224, the second at 224 + 172 + 8 = 404.
    EXPECT_EQ(dialog->yesButton->GetBounds(), IntRect(224, row, 172, 24));
    EXPECT_EQ(dialog->noButton->GetBounds(), IntRect(404, row, 172, 24));
}

TEST(DialogLayout, ButtonRows) {
    struct Case {
        const char* what;
        int mode, sideMargin;
        IntRect first, second;
    };
    // Worked for a dialog at (10, 20), 300 × 200. The row is at 20 + 200 - 24 - 24 = 172 and the
    // first button at 10 + 24 = 34, with (300 - 48 - 8) / 2 = 122 for each. A side margin of 10
    // comes off the outer edges: the first moves to 44, the second stays at 164, and the gap is
    // still 8. A single button takes all of 300 - 48 = 252.
    const std::vector<Case> cases = {
            {"300 wide, two buttons of 122, 8 apart",
             1,
             0,
             {34, 172, 122, 24},
             {164, 172, 122, 24}},
            {"side margins narrow both", 2, 10, {44, 172, 112, 24}, {164, 172, 112, 24}},
            {"one full-width button", 3, 0, {34, 172, 252, 24}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dialog(nullptr, nullptr, 1, false, u"", u"", u"Footer", c.mode);
        // Set ahead of SetBounds, so the buttons are laid out with it.
        dialog.buttonSideMargin = c.sideMargin;
        dialog.SetBounds(10, 20, 300, 200);
        EXPECT_EQ(dialog.yesButton->GetBounds(), c.first);
        if (dialog.noButton) {
            EXPECT_EQ(dialog.noButton->GetBounds(), c.second);
        }
        dialog.MoveTo(20, 20); // moving the dialog moves its buttons
        // The dialog went from x 10 to 20, so the button must be 10 further right as well.
        EXPECT_EQ(dialog.yesButton->x, c.first.x + 10);
    }
}

TEST(DialogLayout, PreferredHeight) {
    BlockFont header(8, 10, 14, 2); // 14 high, 2 of it padding; line spacing 14
    BlockFont lines(6, 8, 12, 0, 2);
    Graphics measure;
    measure.SetFont(&lines);
    // The body's height depends on wrapping, so it is measured here with the same font and the
    // cases are written in terms of it. The text width is 400 less 24 on each side and 4 more; 14
    // is the 12 of a line plus the 2 between lines.
    const int body = measure.MeasureWrappedTextHeight(400 - 48 - 4, u"Body text", 14, nullptr);
    // With a height of 0 the cases could not tell whether the body was counted.
    ASSERT_GT(body, 0);
    struct Case {
        const char* what;
        std::u16string header, lines, footer;
        int mode;
        int expected;
    };
    // Each sum starts with 48, the space above and below. A header adds 14 - 2 = 12, the 10 comes
    // in when header and body are both there, and a button row adds 24 + 8, with 8 more above it
    // if there is text. So a header alone gives 60, buttons alone 80, and a header with a mode 3
    // footer 100.
    const std::vector<Case> cases = {
            {"header, body and two buttons", u"Head", u"Body text", u"", 1,
             48 + 12 + 10 + body + 8 + 24 + 8},
            {"header alone", u"Head", u"", u"", 0, 48 + 12},
            {"body alone", u"", u"Body text", u"", 0, 48 + body},
            {"a footer line is one header line and 8 more", u"Head", u"", u"Foot", 0,
             48 + 12 + 8 + 14},
            {"mode 3 puts the footer on its button instead", u"Head", u"", u"Foot", 3,
             48 + 12 + 8 + 24 + 8},
            {"buttons alone", u"", u"", u"", 2, 48 + 24 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dialog(nullptr, nullptr, 1, false, c.header, c.lines, c.footer, c.mode);
        dialog.SetHeaderFont(&header);
        dialog.SetLinesFont(&lines);
        EXPECT_EQ(dialog.GetPreferredHeight(400), c.expected);
    }
}

TEST(DialogLook, PlainFrameAndTextPlaces) {
    BlockFont header(8, 10, 14, 2);
    BlockFont lines(6, 8, 12, 0, 2);
    // The same footer both ways: a line of text in mode 0, the button's label in mode 3.
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        Dialog dialog(nullptr, nullptr, 1, false, u"Head", u"Body", u"Foot", mode);
        dialog.SetHeaderFont(&header);
        dialog.SetLinesFont(&lines);
        dialog.SetBounds(0, 0, 200, 150);
        MemoryImage canvas;
        // Starts with every pixel at 0, which is what lets the checks below recognise an untouched
        // place.
        canvas.CreateEmpty(200, 150);
        Graphics g(&canvas);
        dialog.Draw(&g);
        auto px = [&](int x, int y) { return canvas.GetPixels()[y * 200 + x]; };
        EXPECT_EQ(px(0, 0), 0u);            // outside the frame: untouched
        EXPECT_EQ(px(12, 12), 0xFFFFFFFFu); // outline
        // The outline's opposite corner, 12 in from the far edges: 200 - 13 = 187 and 150 - 13 =
        // 137.
        EXPECT_EQ(px(187, 137), 0xFFFFFFFFu);
        EXPECT_EQ(px(14, 136), 0xFF505050u); // (80, 80, 80) inside
        EXPECT_EQ(px(190, 30) >> 24, 128u);  // right shadow, half transparent
        EXPECT_EQ(px(30, 145) >> 24, 128u);  // bottom shadow
        EXPECT_EQ(px(190, 20), 0u);          // the shadow starts 24 down
        // The dialog draws with copies of the fonts, which share their logs.
        const auto& draws = *header.draws;
        // Header centred on baseline 24 - 2 + 10; the footer one line and 8 below the body.
        ASSERT_GE(draws.size(), 1u);
        EXPECT_EQ(draws[0].text, u"Head");
        // Four glyphs of 8 make 32, so the header starts at x 84.
        EXPECT_EQ(draws[0].x, (200 - 32) / 2);
        EXPECT_EQ(draws[0].y, 32);
        EXPECT_EQ(draws[0].color, RgbaColor(255, 255, 255));
        const auto& body = *lines.draws;
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body.back().text, u"Body");
        EXPECT_EQ(body.back().color, RgbaColor(255, 255, 0));
        if (mode == 3) {
            EXPECT_EQ(draws.size(), 1u); // the footer is the button's label, not a line
        } else {
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[1].text, u"Foot");
        }
        // The fonts outlive the loop, so the draws of mode 0 would otherwise still be in the logs
        // and spoil the count of one in mode 3.
        header.draws->clear();
        lines.draws->clear();
    }
}

TEST_F(DialogInput, DraggingStopsEightPixelsOutAndFollowsAgainAtOnce) {
    Dialog* dialog = app->ShowDialog(4, false, u"Drag me", u"", u"", 1);
    ASSERT_EQ(dialog->x, 200);
    const int buttonOffset = dialog->yesButton->x - dialog->x;
    // Grabs the dialog 10 right of and 10 below its corner at (200, 120). Later positions are the
    // mouse less this grab point, as in 100 - 10 = 90.
    Input([](auto& h) { h.PushMouseDown(210, 130); });
    EXPECT_TRUE(dialog->dragging);
    EXPECT_EQ(app->currentCursor, 2); // the dragging cursor

    Input([](auto& h) { h.PushMouseMove(100, 140); });
    EXPECT_EQ(dialog->GetBounds().x, 90); // follows the mouse
    EXPECT_EQ(dialog->y, 130);
    // Unclamped, the corner would go to -10; it stops at -8 and the grab point becomes 8.
    Input([](auto& h) { h.PushMouseMove(0, 0); }); // far past the top left corner
    EXPECT_EQ(dialog->x, -8);
    EXPECT_EQ(dialog->y, -8);
    EXPECT_EQ(dialog->dragX, 8); // the grab point moved with the clamp
    Input([](auto& h) { h.PushMouseMove(50, 40); });
    // Had the grab point stayed at 10, this would be 40 and the dialog would lag behind the mouse.
    EXPECT_EQ(dialog->x, 50 - 8); // back in step with the first move of the mouse
    EXPECT_EQ(dialog->y, 40 - 8);
    Input([](auto& h) { h.PushMouseMove(799, 599); }); // past the bottom right corner
    // The mouse alone would put the corner at 799 - 8 = 791; the clamp leaves the 400 wide dialog
    // 8 past the right edge, at 408.
    EXPECT_EQ(dialog->x, 800 - 400 + 8);
    EXPECT_EQ(dialog->y, 600 - dialog->height + 8);
    EXPECT_EQ(dialog->yesButton->x - dialog->x, buttonOffset); // the buttons came along

    Input([](auto& h) { h.PushMouseUp(799, 599); });
    EXPECT_FALSE(dialog->dragging);
    EXPECT_EQ(app->currentCursor, 0);
    app->CloseDialog(4);
}

TEST_F(DialogInput, WaitForResultEndsWithTheClickAndClosesWhenAsked) {
    Dialog* dialog = app->ShowDialog(7, true, u"Wait", u"", u"", 1);
    DialogButton* no = dialog->noButton.get();
    // Queued straight on the host, not through Input, so that the click is still waiting when
    // WaitForResult starts its loop.
    host->PushMouseDown(no->x + 3, no->y + 3);
    host->PushMouseUp(no->x + 3, no->y + 3);
    EXPECT_EQ(dialog->WaitForResult(true), 1001);
    EXPECT_EQ(app->CountDialogs(), 0);
    // No "Deleted" entry yet: the wait closed the dialog, but its deletion is left to the deferred
    // deletes below.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Pressed(3007)", "Released(3007)"}));
    app->ProcessDeferredDeletes();
}

TEST_F(DialogInput, WaitForResultEndsWhenTheDialogLeavesTheTree) {
    Dialog* dialog = app->ShowDialog(7, true, u"Wait", u"", u"", 1);
    widgettest::Log log;
    Probe ticker(&log, "ticker", 0, 0, 1, 1);
    int updates = 0;
    // Its updates run inside the waiting loop, which lets the test act in the middle of a wait.
    // The third one takes the dialog out of the manager without closing it.
    ticker.onUpdate = [&](Probe*) {
        if (++updates == 3) app->widgetManager->RemoveChild(dialog);
        if (updates > 1000) app->loopBreak = true; // never hang the suite
    };
    app->widgetManager->AddChild(&ticker);
    EXPECT_EQ(dialog->WaitForResult(false), Dialog::ResultUnset);
    // No fourth update: the wait noticed the removal before the loop went round again.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(app->CountDialogs(), 1); // still registered: nothing closed it
    app->widgetManager->RemoveChild(&ticker);
    // Leaving the tree did not unregister the dialog, so it is closed here by its id.
    app->CloseDialog(7);
}

TEST_F(DialogInput, DialogClosedAndDeletedWhileWaitingEndsTheWait) {
    // The application closes the dialog during an update inside the loop that waits; the dialog is
    // deleted at that loop depth before the wait looks at it again.
    Dialog* dialog = app->ShowDialog(7, true, u"Wait", u"", u"", 2);
    widgettest::Log log;
    Probe ticker(&log, "ticker", 0, 0, 1, 1);
    int updates = 0;
    ticker.onUpdate = [&](Probe*) {
        if (++updates == 3) app->CloseDialog(7);
        if (updates > 1000) app->loopBreak = true; // never hang the suite
    };
    app->widgetManager->AddChild(&ticker);
    // Asked to close the dialog as well, the wait must cope with one that is already closed and
    // deleted. The pointer dangles once this returns, so nothing below may use it.
    EXPECT_EQ(dialog->WaitForResult(true), 0); // closed without an answer
    // The test has not run the deferred deletes itself, so the entry shows that the deletion
    // happened during the wait.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Deleted#1"});
    EXPECT_EQ(app->CountDialogs(), 0);
    app->widgetManager->RemoveChild(&ticker);
}

} // namespace
