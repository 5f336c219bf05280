#pragma once
// Another program on the test X server, as far as the clipboard goes: it reads the CLIPBOARD
// selection as UTF-8 text, or takes it over with a text of its own that it hands out from a thread
// of its own until it is destroyed. The X library is loaded at run time; Open() fails where it is
// missing.
#include <atomic>
#include <string>
#include <thread>

namespace tovina::test {

class XClipboardPeer {
public:
    XClipboardPeer() = default;
    ~XClipboardPeer();
    XClipboardPeer(const XClipboardPeer&) = delete;
    XClipboardPeer& operator=(const XClipboardPeer&) = delete;

    bool Open(const std::string& display);
    // The clipboard's text, asked of its owner; false when nobody answers in time. The owner may
    // live on the calling thread: pump() runs while waiting so that it can answer.
    bool Read(std::string& utf8, void (*pump)() = nullptr);
    // Owns the clipboard with this text from now on.
    bool Own(const std::string& utf8);

private:
    void Serve();

    void* x11_ = nullptr;
    struct Api;
    Api* api_ = nullptr;
    void* display_ = nullptr;      // for Read, on the caller's thread
    void* ownerDisplay_ = nullptr; // for Own, on the serving thread
    unsigned long window_ = 0;
    unsigned long ownerWindow_ = 0;
    std::string owned_;
    std::thread server_;
    std::atomic<bool> stop_{false};
};

} // namespace tovina::test
