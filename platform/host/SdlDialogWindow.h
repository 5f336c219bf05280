#pragma once
// A dialog's own real window under SDL2 (DialogSurface.h), beside the program's window.
//
// Rules kept here:
// - The window shows the dialog's client area; the window manager draws its frame and caption.
// - SDL's event queue is one for the process: events of a dialog window are kept for that window
//   (SdlHost hands them over through Claim), and a dialog's poll leaves every other event in the
//   queue for the program's window, in its order.
// - Keys arrive as Windows virtual-key codes (SdlKeyMap), text as Char events, and the control
//   characters Windows makes from Enter, Backspace, Tab and Escape after their key-down.
// - A shown dialog window takes the keyboard focus itself (a bare X server has no window manager
//   to give it), and hands it back to the program's window when it hides.
// - Main thread only, like the host's window.
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/host/DialogSurface.h"

namespace host {

class SdlDialogWindow : public DialogSurface {
public:
    // Null when SDL cannot make the window.
    static std::unique_ptr<SdlDialogWindow> Create(const std::u16string& caption, int x, int y,
                                                   int width, int height);
    ~SdlDialogWindow() override;

    void Show(bool visible) override;
    void Present(const uint32_t* pixels, int width, int height) override;
    bool PollEvent(Event& event) override;
    void Wait(int ms) override;
    bool OnScreen() const override { return true; }

    // True when the event belongs to a dialog window (it is then kept for that window).
    static bool Claim(const SDL_Event& event);

private:
    SdlDialogWindow() = default;
    bool Translate(const SDL_Event& in);
    // The program's window takes the keyboard again when this one had taken it.
    void GiveFocusBack();

    SDL_Window* window_ = nullptr;
    uint32_t id_ = 0;
    bool focused_ = false;
    std::deque<Event> events_;
};

} // namespace host
