/*
 * Gives each dialog a place to draw and a source of input: a real SDL window when the host has a
 * screen, otherwise an in-memory surface. The in-memory surfaces and the test functions meet in
 * one mutex-guarded registry keyed by caption. Scripts queued there flow into a surface when it is
 * constructed, so they have to be queued before the dialog opens. Pictures flow back at each
 * present, to be read by caption or passed to the observer.
 */
#include "platform/host/DialogSurface.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/host/SdlDialogWindow.h"

namespace host {

namespace {

// Dialogs with equal captions share one queue of scripts and one picture slot, so the later
// present replaces the earlier picture. Every access to the other members holds the lock.
struct HeadlessDialogs {
    std::mutex lock;
    std::map<std::u16string, std::deque<std::vector<Event>>> scripts;
    std::map<std::u16string, Frame> pictures;
    DialogObserver observer;
};

HeadlessDialogs& Dialogs() {
    static HeadlessDialogs dialogs;
    return dialogs;
}

class HeadlessDialogSurface : public DialogSurface {
public:
    explicit HeadlessDialogSurface(const std::u16string& caption) : caption_(caption) {
        HeadlessDialogs& d = Dialogs();
        std::lock_guard<std::mutex> hold(d.lock);
        auto it = d.scripts.find(caption);
        // The front script is moved out whole, so it serves one dialog only. With two scripts
        // queued, the first dialog takes the first, the second takes the other, and a third starts
        // with no events and is Idle from the start.
        if (it != d.scripts.end() && !it->second.empty()) {
            events_.assign(it->second.front().begin(), it->second.front().end());
            it->second.pop_front();
        }
    }
    void Show(bool visible) override { visible_ = visible; }
    void Present(const uint32_t* pixels, int width, int height) override {
        Frame frame;
        frame.width = width;
        frame.height = height;
        // Rows are read as tightly packed, width pixels apart. The cast makes the product a size_t
        // before it can overflow an int.
        frame.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
        // The observer is copied under the lock but called after its release, so it may itself
        // call LastDialogPicture or queue input without deadlocking. The picture is stored first,
        // so such a call finds this frame.
        DialogObserver observer;
        {
            HeadlessDialogs& d = Dialogs();
            std::lock_guard<std::mutex> hold(d.lock);
            d.pictures[caption_] = frame;
            observer = d.observer;
        }
        if (observer) observer(caption_, frame);
    }
    bool PollEvent(Event& event) override {
        if (events_.empty()) return false;
        event = events_.front();
        events_.pop_front();
        return true;
    }
    bool Idle() const override { return events_.empty(); }
    // Returns at once, since events are fixed at construction and waiting could bring no more.
    void Wait(int) override {}

private:
    std::u16string caption_;
    std::deque<Event> events_;
    bool visible_ = false;
};

} // namespace

std::unique_ptr<DialogSurface> OpenDialogSurface(const std::u16string& caption, int x, int y,
                                                 int width, int height) {
    if (!TheHost().IsHeadless()) {
        // A failed window creation falls through to the in-memory surface, so the caller gets a
        // usable surface either way.
        if (auto window = SdlDialogWindow::Create(caption, x, y, width, height)) {
            return window;
        }
        Log("no window for the dialog; it is drawn without one");
    }
    return std::make_unique<HeadlessDialogSurface>(caption);
}

void QueueDialogInput(const std::u16string& caption, const std::vector<Event>& events) {
    HeadlessDialogs& d = Dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.scripts[caption].push_back(events);
}

void SetDialogObserver(DialogObserver observer) {
    HeadlessDialogs& d = Dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.observer = std::move(observer);
}

Frame LastDialogPicture(const std::u16string& caption) {
    HeadlessDialogs& d = Dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    auto it = d.pictures.find(caption);
    return it == d.pictures.end() ? Frame() : it->second;
}

void ResetDialogSurfaces() {
    HeadlessDialogs& d = Dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    // Surfaces already open hold their own copy of their events and play them to the end.
    d.scripts.clear();
    d.pictures.clear();
    d.observer = nullptr;
}

Event KeyEvent(uint32_t vk, bool down, bool shift) {
    Event e;
    e.type = down ? EventType::KeyDown : EventType::KeyUp;
    e.vk = vk;
    e.shift = shift;
    return e;
}

Event CharEvent(char16_t ch) {
    Event e;
    e.type = EventType::Char;
    e.ch = ch;
    return e;
}

std::vector<Event> TypeText(const std::u16string& text) {
    std::vector<Event> events;
    for (char16_t c : text) events.push_back(CharEvent(c));
    return events;
}

std::vector<Event> Click(int x, int y) {
    Event down;
    down.type = EventType::MouseDown;
    down.x = x;
    down.y = y;
    Event up = down;
    up.type = EventType::MouseUp;
    return {down, up};
}

// Yields four events: down, up, down with clicks 2, up with clicks 1. The last is copied from the
// second press, so its count has to be set back.
std::vector<Event> DoubleClick(int x, int y) {
    std::vector<Event> events = Click(x, y);
    Event second;
    second.type = EventType::MouseDown;
    second.x = x;
    second.y = y;
    second.clicks = 2;
    events.push_back(second);
    Event up = second;
    up.type = EventType::MouseUp;
    up.clicks = 1;
    events.push_back(up);
    return events;
}

} // namespace host
