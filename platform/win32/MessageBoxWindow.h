#pragma once
// A message box as a dialog window of ours (DialogWindow.h): the text, wrapped, above a row of
// push buttons, in its own window that takes the keyboard, so that a box answers Enter and Escape
// where no window manager gives it the focus (a bare X server).
//
// Rules kept here:
// - The buttons are the type's (MB_OK, MB_YESNO, ...) in Windows' order and with its result
//   codes; MB_DEFBUTTON2 and MB_DEFBUTTON3 make the second or third the default button, which
//   starts with the focus. Enter clicks the focused button, Tab moves the focus among them.
// - Escape and closing the window answer IDCANCEL where the box has a Cancel button and IDOK for
//   a box with OK alone; a Yes/No or Abort/Retry/Ignore box cannot be left that way and stays.
// - A user who can give no more input (the headless host's script ran out) closes the box: the
//   answer is Escape's where it has one, else the first button's.
// - The window is as wide as the text needs, up to a limit, and wide enough for the buttons; a
//   text taller than the limit is shown in a read-only box that scrolls.
// - Main thread only (the host's window thread).

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace win32 {

class DialogWindow;

struct MessageBoxButton {
    std::u16string label;
    int id = 0;
};

// The buttons of a box of this type (MB_TYPEMASK), in their order.
std::vector<MessageBoxButton> MessageBoxButtons(UINT type);
// The index of the default button (MB_DEFBUTTON1..3; the first where the type has fewer).
int MessageBoxDefaultIndex(UINT type);
// The answer of Escape and of closing the box: IDCANCEL, IDOK, or 0 where the box cannot be left
// without a choice.
int MessageBoxEscapeId(UINT type);

class MessageBoxWindow {
public:
    MessageBoxWindow(const std::u16string& caption, const std::u16string& text, UINT type);
    ~MessageBoxWindow();
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

    // True when the box is a real window a user sees (not a kept picture).
    bool OnScreen() const;
    // Shows the box and takes input until a button is chosen; the button's id.
    int Run();

    DialogWindow& Window() { return *window_; }

private:
    void Choose(int id);

    UINT type_;
    std::vector<MessageBoxButton> buttons_;
    std::unique_ptr<DialogWindow> window_;
    int answer_ = 0;
};

} // namespace win32
