/*
 * Runs dialog windows beside the program's own SDL window, though SDL has a single event queue for
 * them all. Create registers each window by its id, and the destructor takes it out again. When a
 * dialog's own queue is empty, PollEvent drains SDL's queue: Claim finds the dialog an event
 * belongs to, Translate turns it into host events in that dialog's queue, and the rest is put back
 * for the program. Show and the destructor also pass the input focus between the dialog and the
 * program's window.
 */
#include "platform/host/SdlDialogWindow.h"

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "platform/host/SdlHost.h"
#include "platform/host/SdlKeyMap.h"
#include "platform/host/TextCodec.h"

namespace host {

namespace {

// The dialog windows open now, by SDL window id.
std::map<uint32_t, SdlDialogWindow*>& Open() {
    // Nothing locks this map, so dialogs must be created, polled and destroyed on one thread. It
    // holds plain pointers and owns none of the windows.
    static std::map<uint32_t, SdlDialogWindow*> open;
    return open;
}

uint32_t WindowOf(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        // Zero stands for an event tied to no window; Claim leaves such events to the program.
        return 0;
    }
}

} // namespace

std::unique_ptr<SdlDialogWindow> SdlDialogWindow::Create(const std::u16string& caption, int x,
                                                         int y, int width, int height) {
    // Video may already be running for the program's window; SDL counts initialisations, so it is
    // started here only when it is not.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    std::unique_ptr<SdlDialogWindow> w(new SdlDialogWindow());
    w->window_ =
            SDL_CreateWindow(TextCodec::ToUtf8(caption).c_str(), x < 0 ? SDL_WINDOWPOS_CENTERED : x,
                             y < 0 ? SDL_WINDOWPOS_CENTERED : y, width, height, SDL_WINDOW_HIDDEN);
    if (w->window_ == nullptr) {
        Log(std::string("the dialog window could not be made: ") + SDL_GetError());
        return nullptr;
    }
    w->id_ = SDL_GetWindowID(w->window_);
    Open()[w->id_] = w.get();
    return w;
}

SdlDialogWindow::~SdlDialogWindow() {
    // The entry goes first, so that Claim cannot reach an object that is being destroyed.
    Open().erase(id_);
    GiveFocusBack();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlDialogWindow::Show(bool visible) {
    if (visible) {
        // Shown is mapped (SDL waits for it), so the focus can be set at once. A window manager
        // would give a new window the focus; without one, keys would go on to the window that
        // had it.
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        focused_ = true;
    } else {
        SDL_HideWindow(window_);
        GiveFocusBack();
    }
}

void SdlDialogWindow::GiveFocusBack() {
    // The flag records that Show took the focus and has not returned it. Clearing it at once means
    // that hiding a dialog and then destroying it hands the focus back a single time, and a dialog
    // that was never shown leaves it alone.
    if (!focused_) return;
    focused_ = false;
    auto* sdl = dynamic_cast<SdlHost*>(&TheHost());
    SDL_Window* program = sdl != nullptr ? sdl->Window() : nullptr;
    // A hidden or minimised program window is not given the focus.
    if (program != nullptr && (SDL_GetWindowFlags(program) & SDL_WINDOW_SHOWN) != 0 &&
        (SDL_GetWindowFlags(program) & SDL_WINDOW_MINIMIZED) == 0) {
        SDL_SetWindowInputFocus(program);
    }
}

void SdlDialogWindow::Present(const uint32_t* pixels, int width, int height) {
    // Asked for on each call, since SDL drops a window's surface when the window changes size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    // This surface borrows the caller's pixels, which must be packed at width * 4 bytes a row. The
    // blit only reads them, which is why the const_cast does no harm, and freeing the surface
    // leaves them alone.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
    if (source != nullptr) {
        SDL_BlitSurface(source, nullptr, surface, nullptr);
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(window_);
}

bool SdlDialogWindow::Claim(const SDL_Event& event) {
    const uint32_t id = WindowOf(event);
    auto it = Open().find(id);
    if (id == 0 || it == Open().end()) return false;
    // Translate's answer is ignored on purpose of routing: an event aimed at a dialog counts as
    // claimed even when it yields nothing, so a right click there does not go back to the program.
    it->second->Translate(event);
    return true;
}

bool SdlDialogWindow::PollEvent(Event& event) {
    if (events_.empty()) {
        // Every event now queued is looked at once: a dialog's are kept for it, the rest go back
        // in their order for the program's window.
        SDL_PumpEvents();
        std::vector<SDL_Event> all(256);
        std::vector<SDL_Event> others;
        for (;;) {
            const int n = SDL_PeepEvents(all.data(), static_cast<int>(all.size()), SDL_GETEVENT,
                                         SDL_FIRSTEVENT, SDL_LASTEVENT);
            if (n <= 0) break;
            for (int i = 0; i < n; ++i) {
                if (!Claim(all[static_cast<size_t>(i)]))
                    others.push_back(all[static_cast<size_t>(i)]);
            }
            // A batch that is not full means the queue is drained: 600 events come as 256, 256 and
            // 88.
            if (n < static_cast<int>(all.size())) break;
        }
        // Put back only after the loop; added inside it, they would be fetched again by the next
        // pass.
        if (!others.empty()) {
            SDL_PeepEvents(others.data(), static_cast<int>(others.size()), SDL_ADDEVENT, 0, 0);
        }
    }
    // The drain may have filled only other dialogs' queues, so this one can still be empty.
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void SdlDialogWindow::Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SdlDialogWindow::Translate(const SDL_Event& in) {
    Event out;
    const SDL_Keymod mod = SDL_GetModState();
    out.shift = (mod & KMOD_SHIFT) != 0;
    out.ctrl = (mod & KMOD_CTRL) != 0;
    out.alt = (mod & KMOD_ALT) != 0;
    switch (in.type) {
    case SDL_MOUSEMOTION:
        out.type = EventType::MouseMove;
        out.x = in.motion.x;
        out.y = in.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (in.button.button != SDL_BUTTON_LEFT) return false;
        out.type = in.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
        out.x = in.button.x;
        out.y = in.button.y;
        // SDL keeps counting quick clicks, so even counts become the double click: 1, 2, 3, 4 give
        // 1, 2, 1, 2. The test for at least 2 keeps a count of 0 from passing as even.
        out.clicks = (in.button.clicks >= 2 && in.button.clicks % 2 == 0) ? 2 : 1;
        break;
    case SDL_MOUSEWHEEL: {
        const int delta =
                in.wheel.y * 120 * (in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
        // A purely sideways scroll has y = 0 and is dropped. Two notches give 240, or -240 when
        // the direction is flipped.
        if (delta == 0) return false;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        out.type = EventType::MouseWheel;
        out.x = x;
        out.y = y;
        out.wheelDelta = delta;
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint32_t vk = SdlKeyMap::ToVirtualKey(in.key.keysym.scancode, in.key.keysym.sym);
        if (vk == 0) return false;
        out.type = in.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        out.vk = vk;
        out.repeat = in.key.repeat != 0;
        // Queued here rather than at the end, because a key press can add a Char event that must
        // follow its KeyDown.
        events_.push_back(out);
        if (in.type == SDL_KEYDOWN) {
            const char16_t ch = SdlKeyMap::ControlChar(vk, out.ctrl, out.alt);
            if (ch != 0) events_.push_back(CharEvent(ch));
        }
        return true;
    }
    case SDL_TEXTINPUT:
        // One SDL event can carry several characters, and each UTF-16 unit becomes its own Char; a
        // character beyond U+FFFF therefore arrives as two.
        for (char16_t c : TextCodec::FromUtf8(in.text.text)) events_.push_back(CharEvent(c));
        return true;
    case SDL_WINDOWEVENT:
        if (in.window.event == SDL_WINDOWEVENT_CLOSE) {
            out.type = EventType::Close;
        } else if (in.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // The window surface is shown again as it stands, so the dialog gets no event for
            // being uncovered.
            SDL_UpdateWindowSurface(window_);
            return false;
        } else {
            return false;
        }
        break;
    default:
        return false;
    }
    events_.push_back(out);
    return true;
}

} // namespace host
