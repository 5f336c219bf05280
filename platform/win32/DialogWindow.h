#pragma once
// A dialog window of the platform layer: a top-level window with the standard controls of the
// program's dialogs (static and edit texts, push buttons, list boxes), drawn with our own GDI
// text into a picture and shown on a surface of the host (platform/host/DialogSurface.h): a real
// window under SDL2, a kept picture with scripted input on the headless host. The modal dialogs
// of templates (Dialog.h) and the crash report windows are made of it.
//
// Rules kept here:
// - The look is the classic one: button-face grey client area, sunken white edit boxes and list
//   boxes, raised push buttons with a dark frame for the default one, disabled buttons with
//   embossed grey text, the selection in navy, a caret in the focused edit box, a dotted focus
//   frame in the focused button, vertical scroll bars where a multi-line box or a list is longer
//   than its room. Text is clipped to its control.
// - Keyboard: Tab and Shift+Tab move the focus among the enabled controls that take it; Enter
//   clicks the focused button, else the default button (a multi-line editable box takes Enter as
//   a line break); Escape is the command IDCANCEL; Alt+F4 closes the window (WM_CLOSE, as a
//   close from the window manager), so it works without one; edit boxes take characters, Backspace,
//   Delete, the arrows, Home and End (with Shift they select); list boxes move their selection
//   with the arrows, Home, End, Page Up and Page Down. Mouse: a press and release on a button
//   clicks it, a press in an edit box places the caret, in a list box selects (a double click is
//   LBN_DBLCLK), the wheel scrolls.
// - Notifications reach the window's procedure as WM_COMMAND (notification << 16 | id), a close
//   of the window as WM_CLOSE, and timers as WM_TIMER.
// - Main thread only (the thread that runs the dialog's loop).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace host {
class DialogSurface;
struct Event;
} // namespace host

namespace win32 {

class DialogWindow {
public:
    enum class Kind { Static, Edit, Button, ListBox };

    struct Font {
        std::string face = "Tahoma";
        int height = -11; // a GDI height: negative is the em height in pixels
        int weight = 400;
    };

    struct Control {
        int id = 0;
        Kind kind = Kind::Static;
        WORD atom = 0; // the template's class atom, when it came from one
        DWORD style = 0;
        DWORD exStyle = 0;
        RECT rect{}; // client pixels
        std::u16string text;
        Font font;
        bool enabled = true;
        bool visible = true;
        // Edit boxes.
        int selStart = 0;
        int selEnd = 0; // the caret
        int firstLine = 0;
        // List boxes.
        std::vector<std::u16string> entries;
        std::vector<LPARAM> itemData;
        int selected = -1;
        int topIndex = 0;
        int horizontalExtent = 0;
        int horizontalOffset = 0;

        bool Multiline() const;
        bool ReadOnly() const;
        bool DefaultButton() const;
        bool TakesFocus() const;
    };

    // WM_COMMAND, WM_CLOSE, WM_TIMER; the result is the procedure's.
    using Procedure = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    DialogWindow(const std::u16string& caption, int clientWidth, int clientHeight, int x = -1,
                 int y = -1);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    void SetProcedure(Procedure procedure) { procedure_ = std::move(procedure); }
    // Controls keep the order they were added in (the Tab order).
    Control& AddControl(Kind kind, int id, DWORD style, DWORD exStyle, const RECT& rect,
                        const std::u16string& text, const Font& font);
    Control* Find(int id);
    Control* FindByIndex(size_t index);
    size_t ControlCount() const { return controls_.size(); }
    const std::u16string& Caption() const { return caption_; }
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }

    void Show(bool visible);
    bool Visible() const { return visible_; }
    void SetFocus(int id);
    int FocusId() const;
    void SetText(int id, const std::u16string& text);
    void Enable(int id, bool enabled);
    void Move(int id, const RECT& rect);

    // List box and edit box messages (LB_*, EM_*), as SendDlgItemMessage carries them.
    LRESULT SendItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam);

    // Takes the input waiting on the surface and handles it; redraws when something changed.
    // Stops taking input as soon as `ended` (when given) says the window's user is done.
    void PumpInput(const std::function<bool()>& ended = {});
    // Handles one event as the user's (for tests and for the surfaces).
    void HandleEvent(const host::Event& event);
    // No more input can come (the headless host's script ran out).
    bool Idle() const;
    // The window is a real one a user sees (not a kept picture).
    bool OnScreen() const;
    // Waits a little for input.
    void Wait(int ms);

    // Draws the client area now and shows it.
    void Redraw();
    // The last picture drawn: 0x00RRGGBB, ClientWidth × ClientHeight.
    const std::vector<uint32_t>& Picture() const { return pixels_; }

    // Timers: WM_TIMER with the id every `ms` while the window lives (RunTimers fires due ones).
    void SetTimer(UINT_PTR id, UINT ms);
    void RunTimers();

private:
    void Paint();
    void PaintControl(const Control& c);
    void Notify(int id, WORD notification);
    void Command(int id);
    void KeyDown(const host::Event& e);
    void Char(char16_t ch);
    void MouseDown(const host::Event& e);
    void MouseUp(const host::Event& e);
    void Wheel(const host::Event& e);
    Control* At(int x, int y);
    Control* Focused();
    void MoveFocus(bool backwards);
    void EditInsert(Control& c, const std::u16string& text);
    void EnsureCaretVisible(Control& c);
    void EnsureSelectionVisible(Control& c);

    std::u16string caption_;
    int width_;
    int height_;
    std::vector<std::unique_ptr<Control>> controls_;
    Procedure procedure_;
    std::unique_ptr<host::DialogSurface> surface_;
    std::vector<uint32_t> pixels_;
    bool visible_ = false;
    bool dirty_ = true;
    int focus_ = -1; // index into controls_
    int pressed_ = -1;
    struct Timer {
        UINT_PTR id;
        UINT ms;
        uint64_t due;
    };
    std::vector<Timer> timers_;
};

// Text layout shared by drawing and tests: the lines of a text wrapped to a width in a font
// (broken at CR LF and at blanks), each with the position of its first character.
struct DialogTextLine {
    size_t start = 0;
    std::u16string text;
};
std::vector<DialogTextLine> WrapDialogText(const std::u16string& text,
                                           const DialogWindow::Font& font, int width);
int DialogTextWidth(const std::u16string& text, const DialogWindow::Font& font);
int DialogLineHeight(const DialogWindow::Font& font);

} // namespace win32
