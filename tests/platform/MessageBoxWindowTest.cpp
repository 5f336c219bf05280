// The message box as a dialog window of ours, on the headless host's dialog surfaces: keys and
// clicks a user gives (queued for the box's caption) answer it with the result codes callers of a
// message box expect, and the window is laid out so that its text and buttons are seen whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/DialogSurface.h"
#include "platform/win32/DialogWindow.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessageBoxWindow.h"
#include "platform/win32/VirtualKeys.h"

namespace {

using namespace win32;
using host::Event;

const std::u16string kCaption = u"FATAL ERROR";

std::vector<Event> Key(uint32_t vk, bool shift = false) {
    return {host::KeyEvent(vk, true, shift), host::KeyEvent(vk, false, shift)};
}

Event CloseRequest() {
    Event e;
    e.type = host::EventType::Close;
    return e;
}

std::vector<Event> Join(std::initializer_list<std::vector<Event>> parts) {
    std::vector<Event> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

int Answer(UINT type, const std::vector<Event>& input) {
    host::ResetDialogSurfaces();
    host::QueueDialogInput(kCaption, input);
    MessageBoxWindow box(kCaption, u"Resource file not found: properties\\resources.xml", type);
    return box.Run();
}

struct KeyCase {
    const char* name;
    UINT type;
    std::vector<Event> input;
    int expected;
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(MessageBoxKeys, AnswerWithTheCodesCallersExpect) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(Answer(c.type, c.input), c.expected);
}

std::vector<KeyCase> KeyCases() {
    return {
            {"OkEnter", MB_OK | MB_ICONERROR, Key(VK_RETURN), IDOK},
            {"OkEscape", MB_OK | MB_ICONERROR, Key(VK_ESCAPE), IDOK},
            {"OkSpace", MB_OK, Key(VK_SPACE), IDOK},
            {"OkCancelEnter", MB_OKCANCEL, Key(VK_RETURN), IDOK},
            {"OkCancelEscape", MB_OKCANCEL, Key(VK_ESCAPE), IDCANCEL},
            {"OkCancelSecondDefault", MB_OKCANCEL | MB_DEFBUTTON2, Key(VK_RETURN), IDCANCEL},
            {"OkCancelTabEnter", MB_OKCANCEL, Join({Key(VK_TAB), Key(VK_RETURN)}), IDCANCEL},
            {"OkCancelClosed", MB_OKCANCEL, {CloseRequest()}, IDCANCEL},
            {"YesNoEnter", MB_YESNO, Key(VK_RETURN), IDYES},
            {"YesNoTabEnter", MB_YESNO, Join({Key(VK_TAB), Key(VK_RETURN)}), IDNO},
            {"YesNoSecondDefault", MB_YESNO | MB_DEFBUTTON2, Key(VK_RETURN), IDNO},
            // A Yes/No box cannot be left by Escape or its close: the box stays for the answer.
            {"YesNoEscapeStays", MB_YESNO | MB_DEFBUTTON2, Join({Key(VK_ESCAPE), Key(VK_RETURN)}),
             IDNO},
            {"YesNoCloseStays", MB_YESNO | MB_DEFBUTTON2, Join({{CloseRequest()}, Key(VK_RETURN)}),
             IDNO},
            {"YesNoCancelEscape", MB_YESNOCANCEL, Key(VK_ESCAPE), IDCANCEL},
            {"YesNoCancelThirdDefault", MB_YESNOCANCEL | MB_DEFBUTTON3, Key(VK_RETURN), IDCANCEL},
            {"AbortRetryIgnoreShiftTab", MB_ABORTRETRYIGNORE,
             Join({Key(VK_ESCAPE), Key(VK_TAB, true), Key(VK_RETURN)}), IDIGNORE},
            {"AbortRetryIgnoreSecondDefault", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, Key(VK_RETURN),
             IDRETRY},
            {"RetryCancelEscape", MB_RETRYCANCEL, Key(VK_ESCAPE), IDCANCEL},
            // A default past the buttons the type has falls back to the first.
            {"OkThirdDefault", MB_OK | MB_DEFBUTTON3, Key(VK_RETURN), IDOK},
            // Keys other than the box's do nothing.
            {"LettersIgnored", MB_OKCANCEL,
             Join({Key('X'), {host::CharEvent(u'x')}, Key(VK_ESCAPE)}), IDCANCEL},
            // A user who gives no more input closes the box: Cancel where it has one, else the
            // first button.
            {"NoInputOkCancel", MB_OKCANCEL, {}, IDCANCEL},
            {"NoInputYesNo", MB_YESNO, {}, IDYES},
    };
}

INSTANTIATE_TEST_SUITE_P(Types, MessageBoxKeys, testing::ValuesIn(KeyCases()),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// The place of a button of a box laid out as `type` lays it out, in client pixels.
RECT ButtonRect(UINT type, int id) {
    host::ResetDialogSurfaces();
    MessageBoxWindow box(kCaption, u"Resource file not found: properties\\resources.xml", type);
    const DialogWindow::Control* button = box.Window().Find(id);
    return button != nullptr ? button->rect : RECT{};
}

TEST(MessageBoxMouse, AClickOnAButtonAnswersItsCode) {
    for (const auto& [type, id] : std::vector<std::pair<UINT, int>>{
                 {MB_YESNOCANCEL, IDNO}, {MB_YESNOCANCEL, IDCANCEL}, {MB_OK, IDOK}}) {
        const RECT r = ButtonRect(type, id);
        ASSERT_GT(r.right, r.left);
        EXPECT_EQ(Answer(type, host::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2)), id);
    }
    // A press that leaves the button before its release clicks nothing: the box is still there
    // for Escape.
    const RECT ok = ButtonRect(MB_OKCANCEL, IDOK);
    std::vector<Event> slip = host::Click(ok.left + 5, ok.top + 5);
    slip[1].x = ok.right + 100;
    EXPECT_EQ(Answer(MB_OKCANCEL, Join({slip, Key(VK_ESCAPE)})), IDCANCEL);
}

// Every control lies inside the client area, the buttons side by side without overlap, and the
// text's lines fit its box.
void ExpectLaidOut(MessageBoxWindow& box, size_t buttons, const std::string& what) {
    DialogWindow& w = box.Window();
    ASSERT_EQ(w.ControlCount(), buttons + 1) << what;
    for (size_t i = 0; i < w.ControlCount(); ++i) {
        const RECT r = w.FindByIndex(i)->rect;
        EXPECT_GE(r.left, 0) << what << " control " << i;
        EXPECT_GE(r.top, 0) << what << " control " << i;
        EXPECT_LE(r.right, w.ClientWidth()) << what << " control " << i;
        EXPECT_LE(r.bottom, w.ClientHeight()) << what << " control " << i;
    }
    const DialogWindow::Control& text = *w.FindByIndex(0);
    for (size_t i = 2; i < w.ControlCount(); ++i) {
        EXPECT_LE(w.FindByIndex(i - 1)->rect.right, w.FindByIndex(i)->rect.left) << what;
        EXPECT_GE(w.FindByIndex(i)->rect.top, text.rect.bottom) << what;
    }
    if (text.kind == DialogWindow::Kind::Static) {
        const int width = text.rect.right - text.rect.left - 4;
        const auto lines = WrapDialogText(text.text, text.font, width);
        for (const auto& line : lines) {
            EXPECT_LE(DialogTextWidth(line.text, text.font), width) << what;
        }
        EXPECT_LE(static_cast<int>(lines.size()) * DialogLineHeight(text.font),
                  text.rect.bottom - text.rect.top)
                << what;
    }
}

TEST(MessageBoxLayout, TextAndButtonsAreSeenWhole) {
    host::ResetDialogSurfaces();
    MessageBoxWindow small(u"Note", u"OK?", MB_YESNOCANCEL);
    ExpectLaidOut(small, 3, "a short text");

    std::u16string paragraph;
    for (int i = 0; i < 12; ++i) paragraph += u"The game's archives could not be read. ";
    paragraph += u"\r\nThe game's archives: /opt/tovina/data.pak (missing)";
    MessageBoxWindow wide(kCaption, paragraph, MB_OK);
    ExpectLaidOut(wide, 1, "a long paragraph");
    EXPECT_LE(wide.Window().ClientWidth(), 520) << "a long text wraps instead of widening";

    // A text of many lines scrolls in a read-only box rather than growing off the desktop.
    std::u16string manyLines;
    for (int i = 0; i < 200; ++i) manyLines += u"line\r\n";
    MessageBoxWindow tall(kCaption, manyLines, MB_OK);
    ExpectLaidOut(tall, 1, "many lines");
    EXPECT_EQ(tall.Window().FindByIndex(0)->kind, DialogWindow::Kind::Edit);
    EXPECT_LE(tall.Window().ClientHeight(), 500);
    // Enter still answers the box, though the text box could take the focus.
    host::QueueDialogInput(kCaption, Key(VK_RETURN));
    MessageBoxWindow again(kCaption, manyLines, MB_OKCANCEL);
    EXPECT_EQ(again.Run(), IDOK);
}

TEST(MessageBoxLayout, ThePictureShowsTheTextAndTheDefaultButton) {
    host::ResetDialogSurfaces();
    host::QueueDialogInput(kCaption, Key(VK_RETURN));
    MessageBoxWindow box(kCaption, u"Resource file not found", MB_OKCANCEL);
    EXPECT_FALSE(box.OnScreen()) << "the headless host keeps a picture, no window";
    ASSERT_EQ(box.Run(), IDOK);
    const host::Frame picture = host::LastDialogPicture(kCaption);
    ASSERT_EQ(picture.width, box.Window().ClientWidth());
    auto darkIn = [&](const RECT& r) {
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) dark += (picture.At(x, y) & 0xFF) < 0x60;
        }
        return dark;
    };
    EXPECT_GT(darkIn(box.Window().FindByIndex(0)->rect), 20) << "the text is drawn";
    const RECT ok = box.Window().Find(IDOK)->rect;
    const RECT cancel = box.Window().Find(IDCANCEL)->rect;
    // The default button's dark frame: a whole dark bottom row under OK, none under Cancel.
    int okFrame = 0, cancelFrame = 0;
    for (int x = ok.left; x < ok.right; ++x) okFrame += picture.At(x, ok.bottom - 1) == 0;
    for (int x = cancel.left; x < cancel.right; ++x)
        cancelFrame += picture.At(x, cancel.bottom - 1) == 0;
    EXPECT_EQ(okFrame, ok.right - ok.left);
    EXPECT_EQ(cancelFrame, 0);
}

TEST(MessageBoxOnTheHeadlessHost, TheHostsScriptStillAnswersTheBox) {
    // No window of ours on the headless host: the answers queued for the host's boxes hold.
    host::ResetDialogSurfaces();
    host::QueueDialogInput(u"Ask", Key(VK_ESCAPE));
    EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"Ask", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
    host::ResetDialogSurfaces();
}

} // namespace
