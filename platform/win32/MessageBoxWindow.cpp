/*
 * Lays out a message box as a dialog window and runs it until a button is chosen. The constructor
 * measures the wrapped text, derives the window size from it and the button row, then adds the
 * controls and the window procedure. Clicks and close requests reach Choose through that
 * procedure, and Choose records the result in answer_, which Run polls. The three free functions
 * derive the buttons, the default and the escape answer from the type bits alone.
 */
#include "platform/win32/MessageBoxWindow.h"

#include <algorithm>

#include "platform/win32/Dialog.h"
#include "platform/win32/DialogWindow.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"

namespace win32 {

namespace {

constexpr int kMargin = 12;
constexpr int kTextGap = 16; // between the text and the buttons
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMinTextWidth = 160;
constexpr int kMaxTextWidth = 460;
constexpr int kMaxTextLines = 24;
constexpr int kScrollBarRoom = 20;
constexpr DWORD kMultilineReadOnly = 0x0004 | 0x0800; // ES_MULTILINE | ES_READONLY
constexpr int kTextId = 0xFFFF;                       // a static text's id in a dialog

} // namespace

std::vector<MessageBoxButton> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{u"OK", IDOK}, {u"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{u"Abort", IDABORT}, {u"Retry", IDRETRY}, {u"Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{u"Yes", IDYES}, {u"No", IDNO}, {u"Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{u"Yes", IDYES}, {u"No", IDNO}};
    case MB_RETRYCANCEL:
        return {{u"Retry", IDRETRY}, {u"Cancel", IDCANCEL}};
    default:
        return {{u"OK", IDOK}};
    }
}

int MessageBoxDefaultIndex(UINT type) {
    // The default button's number sits in bits 8 to 11: MB_DEFBUTTON2 (0x100) gives index 1. A
    // number past the last button falls back to the first, as MB_DEFBUTTON3 (index 2) does with
    // MB_YESNO's two buttons.
    const int wanted = static_cast<int>((type & 0xF00) >> 8);
    const int count = static_cast<int>(MessageBoxButtons(type).size());
    return wanted < count ? wanted : 0;
}

int MessageBoxEscapeId(UINT type) {
    const std::vector<MessageBoxButton> buttons = MessageBoxButtons(type);
    for (const MessageBoxButton& b : buttons) {
        if (b.id == IDCANCEL) return IDCANCEL;
    }
    // A lone OK button also serves as the escape answer; 0 means the box has none, as with Yes/No
    // or Abort/Retry/Ignore.
    return buttons.size() == 1 ? buttons.front().id : 0;
}

MessageBoxWindow::MessageBoxWindow(const std::u16string& caption, const std::u16string& text,
                                   UINT type)
    : type_(type), buttons_(MessageBoxButtons(type)) {
    const DialogWindow::Font font;
    const int lineHeight = DialogLineHeight(font);
    // The text's own width (a static text draws 2 pixels in from either side), up to the limit.
    std::vector<DialogTextLine> lines = WrapDialogText(text, font, kMaxTextWidth - 4);
    int textWidth = kMinTextWidth;
    for (const DialogTextLine& line : lines) {
        textWidth = std::max(textWidth, DialogTextWidth(line.text, font) + 4);
    }
    textWidth = std::min(textWidth, kMaxTextWidth);
    const bool scrolls = static_cast<int>(lines.size()) > kMaxTextLines;
    if (scrolls) {
        // The scroll bar takes its room from the text: wrap again to what is left.
        textWidth = kMaxTextWidth + kScrollBarRoom;
    }
    // Only the lines that fit are counted: 30 lines give a height of 24 lines plus 6, and the rest
    // is reached by scrolling.
    const int textHeight = std::min(static_cast<int>(lines.size()), kMaxTextLines) * lineHeight +
                           (scrolls ? 6 : 2);

    const int count = static_cast<int>(buttons_.size());
    // Three buttons take 3 * 75 + 2 * 6 = 237 pixels. With text at the minimum of 160 the row
    // decides the client width, 237 + 24 = 261, and the buttons start at x = (261 - 237) / 2 = 12.
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const int clientWidth = std::max(textWidth, rowWidth) + 2 * kMargin;
    const int buttonTop = kMargin + textHeight + kTextGap;
    const int clientHeight = buttonTop + kButtonHeight + kMargin;

    window_ = std::make_unique<DialogWindow>(caption, clientWidth, clientHeight);
    const RECT textRect{kMargin, kMargin, kMargin + textWidth, kMargin + textHeight};
    if (scrolls) {
        window_->AddControl(DialogWindow::Kind::Edit, kTextId,
                            WS_VISIBLE | WS_VSCROLL | kMultilineReadOnly, WS_EX_CLIENTEDGE,
                            textRect, text, font);
    } else {
        window_->AddControl(DialogWindow::Kind::Static, kTextId, WS_VISIBLE, 0, textRect, text,
                            font);
    }
    const int defaultIndex = MessageBoxDefaultIndex(type);
    int x = (clientWidth - rowWidth) / 2;
    for (int i = 0; i < count; ++i) {
        const DWORD style = WS_VISIBLE | (i == defaultIndex ? BS_DEFPUSHBUTTON : 0);
        window_->AddControl(DialogWindow::Kind::Button, buttons_[static_cast<size_t>(i)].id, style,
                            0, RECT{x, buttonTop, x + kButtonWidth, buttonTop + kButtonHeight},
                            buttons_[static_cast<size_t>(i)].label, font);
        x += kButtonWidth + kButtonGap;
    }
    window_->SetFocus(buttons_[static_cast<size_t>(defaultIndex)].id);
    // The lambda holds this, so the box must stay at its address for as long as the window may
    // call the procedure.
    window_->SetProcedure([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // The high word of wParam carries the notification and the low word the button's id.
        if (message == WM_COMMAND && (wParam >> 16) == BN_CLICKED) {
            Choose(static_cast<int>(wParam & 0xFFFF));
        } else if (message == WM_CLOSE) {
            Choose(IDCANCEL);
        }
        return 0;
    });
}

MessageBoxWindow::~MessageBoxWindow() = default;

bool MessageBoxWindow::OnScreen() const { return window_->OnScreen(); }

void MessageBoxWindow::Choose(int id) {
    // Escape and the window's close come as IDCANCEL, whether or not the box has that button.
    if (id == IDCANCEL) id = MessageBoxEscapeId(type_);
    // Only an id of this box is accepted. For Yes/No the escape id is 0 and matches nothing, so
    // closing leaves answer_ at 0 and the box open.
    for (const MessageBoxButton& b : buttons_) {
        if (b.id == id) answer_ = id;
    }
}

int MessageBoxWindow::Run() {
    // 0 stands for no choice yet, which works because button ids start at 1; resetting it lets Run
    // be called again.
    answer_ = 0;
    window_->Show(true);
    while (answer_ == 0) {
        window_->PumpInput();
        // Leaves at once after a choice, before Idle could replace the answer or Wait delay it.
        if (answer_ != 0) break;
        // When Idle returns true the loop ends without a choice: the escape answer is taken, or
        // the first button where there is none (Yes for Yes/No), so the result is always a button
        // of this box.
        if (window_->Idle()) {
            const int escape = MessageBoxEscapeId(type_);
            answer_ = escape != 0 ? escape : buttons_.front().id;
            break;
        }
        window_->Wait(10);
    }
    window_->Show(false);
    return answer_;
}

} // namespace win32
