#pragma once
// A window of its own for a dialog of the platform layer (platform/win32/DialogWindow.h): the
// dialog draws its client area into 32-bit pixels and takes input events in client pixels.
// Under SDL2 it is a real window beside the program's (SdlDialogWindow); on the headless host
// its picture is kept and its input is what a test queued for its title.
//
// Rules kept here:
// - Events carry client coordinates of this window and Windows virtual-key codes, as the host's.
// - A surface belongs to the thread that made it (the dialog's modal loop).
// - On the headless host a dialog whose queued input has run out is closed by its user (the
//   surface reports Idle), so a test that queues nothing sees the dialog close at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Host.h"

namespace host {

class DialogSurface {
public:
    virtual ~DialogSurface() = default;
    virtual void Show(bool visible) = 0;
    // The client area's picture: 0x00RRGGBB, top row first.
    virtual void Present(const uint32_t* pixels, int width, int height) = 0;
    virtual bool PollEvent(Event& event) = 0;
    // True when no user input can come any more (the headless host's script has run out).
    virtual bool Idle() const { return false; }
    // True when the surface is a real window a user sees and answers; false for a kept picture.
    virtual bool OnScreen() const { return false; }
    // Waits a little for input (the modal loop's rest between polls).
    virtual void Wait(int ms) = 0;
};

// A surface for a dialog with this caption whose client area is width × height, its outer
// top-left corner at (x, y) on the desktop (CW_USEDEFAULT-like negative values: centred).
std::unique_ptr<DialogSurface> OpenDialogSurface(const std::u16string& caption, int x, int y,
                                                 int width, int height);

// ---- the headless host's dialog surfaces, for tests ----

// Input for the next dialogs with this caption, in order: each queued script is used by one
// dialog; a script's events are handed out one per poll.
void QueueDialogInput(const std::u16string& caption, const std::vector<Event>& events);
// Called at every present of a headless dialog surface (caption, picture).
using DialogObserver = std::function<void(const std::u16string& caption, const Frame& frame)>;
void SetDialogObserver(DialogObserver observer);
// The last picture a dialog with this caption presented (empty when none did).
Frame LastDialogPicture(const std::u16string& caption);
// Forgets the queued input, the pictures and the observer.
void ResetDialogSurfaces();

// Typing helpers for scripts: a key down and up, a character, a click and a double click.
Event KeyEvent(uint32_t vk, bool down = true, bool shift = false);
Event CharEvent(char16_t ch);
std::vector<Event> TypeText(const std::u16string& text);
std::vector<Event> Click(int x, int y);
std::vector<Event> DoubleClick(int x, int y);

} // namespace host
