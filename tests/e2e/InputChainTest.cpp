// A click and a key travel the whole chain on the headless host: host event, window message,
// window procedure, deferred queue, main loop, widget manager, widget.
#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "platform/host/HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dovra::DovraAppBase;
using Dovra::Widget;

struct Seen {
    std::vector<std::string> events;
};

class Recorder : public Widget {
public:
    Recorder(Seen* seen, std::string name, int x_, int y_, int w, int h)
        : seen_(seen), name_(std::move(name)) {
        x = x_;
        y = y_;
        width = w;
        height = h;
    }
    void OnMouseDown(int px, int py, int code) override {
        Add("Down(" + std::to_string(px) + "," + std::to_string(py) + "," + std::to_string(code) +
            ")");
    }
    void OnMouseUp(int px, int py, int code) override {
        Add("Up(" + std::to_string(px) + "," + std::to_string(py) + "," + std::to_string(code) +
            ")");
    }
    void OnKeyDown(int key) override { Add("KeyDown(" + std::to_string(key) + ")"); }
    void OnChar(char16_t c) override { Add("Char(" + std::to_string(int(c)) + ")"); }

private:
    void Add(const std::string& e) { seen_->events.push_back(name_ + "." + e); }
    Seen* seen_;
    std::string name_;
};

// Pushes the input once loading is handled and quits when the character has arrived.
class ChainApp : public DovraAppBase {
public:
    explicit ChainApp(Seen* seen) : seen_(seen) {
        productName = "InputChainApp";
        windowedMode = true;
    }
    void RunUpdate() override {
        DovraAppBase::RunUpdate();
        // How many updates come before the loading is handled is the loading thread's affair
        // (many, on a loaded machine): the bound counts only those after it.
        if (!loadingHandled) return;
        ++updates;
        if (!pushed) {
            pushed = true;
            host::HeadlessHost* h = host::Headless();
            h->PushSimple(host::EventType::Activate);
            h->PushClick(130, 90); // inside the inner widget
            h->PushKeyDown('K');
            h->PushChar(u'k');
            h->PushKeyUp('K');
        }
        if (!seen_->events.empty() && seen_->events.back().find("Char") != std::string::npos)
            Quit();
        if (updates > 2000) Quit(); // never hang the suite
    }
    bool pushed = false;
    int updates = 0; // since the loading was handled

private:
    Seen* seen_;
};

TEST(InputChain, ClickAndKeyReachTheNestedWidgetThroughTheLoop) {
    ASSERT_NE(host::Headless(), nullptr);
    Seen seen;
    ChainApp app(&seen);
    Recorder outer(&seen, "outer", 100, 50, 300, 200);
    Recorder inner(&seen, "inner", 20, 30, 50, 20); // on screen at (120, 80)
    inner.wantsFocus = true;                        // the click gives it the keyboard
    outer.AddChild(&inner);
    app.widgetManager->AddChild(&outer);
    app.Initialize();
    app.Run();
    app.widgetManager->RemoveChild(&outer);

    std::vector<std::string> expected = {"inner.Down(10,10,1)", "inner.Up(10,10,1)",
                                         "inner.KeyDown(75)", "inner.Char(107)"};
    EXPECT_EQ(seen.events, expected);
    EXPECT_TRUE(app.pushed);
}

} // namespace
