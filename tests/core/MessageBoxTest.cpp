// The application's system message boxes and its string table: what the host is asked to show,
// the answers that come back, the silence while quitting, the log of screen-saver mode, and the
// mouse that a box releases.
#include "AppInputHarness.h"

#include "framework/core/ButtonWidget.h"
#include "platform/win32/MessageBox.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Dovra;
using namespace widgettest;

namespace {

class BoxApp : public DovraAppBase {
public:
    BoxApp() { productName = "MessageBoxTestApp"; }
};

class MessageBoxes : public AppInputTest<BoxApp> {};

// "<text> HH:MM:SS <tick>" with two digits each for the time of day.
bool LogLineOf(const std::string& line, const std::string& text) {
    // A line that does not start with the text leaves rest empty, and the length test below then
    // rejects it.
    const std::string rest = line.substr(0, text.size()) == text ? line.substr(text.size()) : "";
    // For " 12:34:56 7" the colons sit at 3 and 6 and the blanks at 0 and 9. That is 11
    // characters, the shortest form, with a single tick digit at index 10.
    if (rest.size() < 11 || rest[0] != ' ' || rest[3] != ':' || rest[6] != ':' || rest[9] != ' ')
        return false;
    for (size_t i : {1, 2, 4, 5, 7, 8})
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    for (size_t i = 10; i < rest.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    return true;
}

TEST_F(MessageBoxes, HostShowsTheTextAndGivesTheAnswer) {
    struct Case {
        const char* what;
        std::function<int(BoxApp&)> show;
        // Indexes count from the first button, so for Yes/No an answer of 1 picks No and must come
        // back as IDNO.
        int queuedAnswer; // button index the host answers with
        int expected;
        std::u16string caption, text;
        size_t buttons;
        bool error;
    };
    const std::vector<Case> cases = {
            {"a yes/no question answered no",
             [](BoxApp& a) {
                 return a.ShowMessageBox(u"Keep it?", u"Question",
                                         win32::MB_YESNO | win32::MB_ICONQUESTION);
             },
             1, win32::IDNO, u"Question", u"Keep it?", 2, false},
            {"narrow text is taken byte for byte",
             [](BoxApp& a) {
                 // The byte 0xE9 must become the character U+00E9, with no UTF-8 decoding, under
                 // which this lone byte would be invalid.
                 return a.ShowMessageBox(std::string("Caf\xE9"), std::string("Menu"), win32::MB_OK);
             },
             0, win32::IDOK, u"Menu", u"Caf\u00e9", 1, false},
            {"an error box has the fatal caption",
             [](BoxApp& a) {
                 a.ShowErrorBox(u"Disk on fire");
                 // The error box's own result is not compared; the fixed 0 simply matches the
                 // expected value of the case.
                 return 0;
             },
             0, 0, u"FATAL ERROR", u"Disk on fire", 1, true},
            {"the caption comes from the string table",
             [](BoxApp& a) {
                 // The cases share one app and this entry stays in its table, so the case that
                 // expects the default caption has to run earlier.
                 a.SetString("FATAL_ERROR", u"Oops");
                 a.ShowErrorBox(std::string("narrow"));
                 return 0;
             },
             0, 0, u"Oops", u"narrow", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host's list keeps growing from case to case, so each case checks that it grew by one
        // and looks at the last box.
        const size_t before = host->MessageBoxes().size();
        // The answer has to be queued first, because the call that shows the box returns it
        // directly.
        host->QueueMessageBoxAnswer(c.queuedAnswer);
        EXPECT_EQ(c.show(*app), c.expected);
        const auto boxes = host->MessageBoxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().caption, c.caption);
        EXPECT_EQ(boxes.back().text, c.text);
        EXPECT_EQ(boxes.back().buttons.size(), c.buttons);
        EXPECT_EQ(boxes.back().error, c.error);
        // The popup flag must be down again once the box is closed, whichever kind of box it was.
        EXPECT_FALSE(app->inPopup);
    }
}

// Both overloads are tried, wide and narrow, since each must respect the quitting flag.
TEST_F(MessageBoxes, ErrorBoxesAreSilentWhileQuitting) {
    app->quitting = true;
    app->ShowErrorBox(u"late");
    app->ShowErrorBox(std::string("later"));
    EXPECT_TRUE(host->MessageBoxes().empty());
    // Puts the flag back so that the fixture tears down an app in its normal state.
    app->quitting = false;
}

// Opening a box while a button is held must end the press completely: the manager's button mask
// and pressed widget, the widget's own state and the host's mouse capture are each checked,
// because one left behind would keep the mouse stuck to the button.
TEST_F(MessageBoxes, ABoxLetsGoOfTheHeldMouse) {
    struct Listener : ButtonListener {
        void OnButtonReleased(int) override { ++released; }
        int released = 0;
    } listener;
    // The button keeps a pointer to the listener, so the listener is declared first and outlives
    // it.
    ButtonWidget button(1, &listener);
    button.SetBounds(10, 10, 50, 20);
    app->widgetManager->AddChild(&button);
    Input([](auto& h) { h.PushMouseDown(20, 20); });
    // Both conditions are needed up front; without a real press and capture the checks after the
    // box would prove nothing.
    ASSERT_TRUE(button.isDown);
    ASSERT_TRUE(host->MouseCaptured());

    app->ShowMessageBox(u"Interrupting", u"Note", win32::MB_OK);
    EXPECT_EQ(app->widgetManager->downButtons, 0);
    EXPECT_EQ(app->widgetManager->pressedWidget, nullptr);
    EXPECT_FALSE(button.isDown);
    EXPECT_FALSE(host->MouseCaptured());
    EXPECT_EQ(listener.released, 1); // the press ends with the box, over the button
    Input([](auto& h) { h.PushMouseUp(20, 20); });
    EXPECT_EQ(listener.released, 1); // the real release later completes nothing more
    // The button lives on the stack, so it must leave the widget manager before the test returns,
    // or the manager would keep a dangling pointer.
    app->widgetManager->RemoveChild(&button);
}

TEST_F(MessageBoxes, ScreenSaverModeLogsInsteadOfShowing) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(tovina::test::ScratchDir()) / "screensaver";
    fs::create_directories(folder);
    const fs::path previous = fs::current_path();
    // The log is found in the current folder, so the test works from a scratch folder and returns
    // to the previous one before checking.
    fs::current_path(folder);
    app->screenSaverMode = true;
    // No host answer is involved here: even a Yes/No question comes back as IDOK in this mode.
    EXPECT_EQ(app->ShowMessageBox(u"first", u"c", win32::MB_YESNO), win32::IDOK);
    app->ShowErrorBox(std::string("second"));
    app->screenSaverMode = false;
    fs::current_path(previous);

    EXPECT_TRUE(host->MessageBoxes().empty());
    std::ifstream in(folder / "ScrError.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    // The folder is not emptied first, so lines from an earlier run may precede these; only the
    // last two are judged, in the order the boxes were raised.
    EXPECT_TRUE(LogLineOf(lines[lines.size() - 2], "first")) << lines[lines.size() - 2];
    EXPECT_TRUE(LogLineOf(lines.back(), "second")) << lines.back();
}

// A bare app object is enough, as its construction already fills the table. Where an entry exists,
// the default "x" must not come back.
TEST(StringTable, LookupsGiveTheTextOrTheDefault) {
    DovraAppBase app;
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", u"x"), u"OK");
    EXPECT_EQ(app.GetString("NEW_VERSION_TITLE", u"x"), u"New Version");
    EXPECT_EQ(app.GetString("FATAL_ERROR", u"FATAL ERROR"), u"FATAL ERROR");
    app.SetString("FATAL_ERROR", u"Fatal");
    app.SetString("FATAL_ERROR", u"Really fatal"); // replaces
    EXPECT_EQ(app.GetString("FATAL_ERROR", u"FATAL ERROR"), u"Really fatal");
    EXPECT_EQ(app.GetString("fatal_error", u"default"), u"default"); // identifiers keep their case
}

} // namespace
