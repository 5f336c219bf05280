/*
 * Turns hook calls into strings such as "a.Update" in one shared vector, so a test can check the
 * order of calls across several widgets by comparing a single list. Drawing takes a second path: a
 * probe fills with its tag as the red channel, and the recording image reads red back and stores
 * it with the rectangle that arrived. The log is borrowed through a raw pointer and must outlive
 * the probes that write to it.
 */
#pragma once
// A widget that writes every hook call into a shared log, for the widget tree and manager tests.
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"

#include <functional>
#include <string>
#include <vector>

namespace widgettest {

using Log = std::vector<std::string>;

class Probe : public Dovra::Widget {
public:
    Probe(Log* log, std::string name, int x_ = 0, int y_ = 0, int w = 10, int h = 10, int z = 0)
        : log_(log), name_(std::move(name)) {
        x = x_;
        y = y_;
        width = w;
        height = h;
        zOrder = z;
    }

    const std::string& Name() const { return name_; }
    // A probe with a null log still counts updates and stores clicks, which is enough for tests
    // that read only those fields.
    void Note(const std::string& what) {
        if (log_) log_->push_back(name_ + "." + what);
    }

    // Runs last in Update, after the counter and the log entry, so a callback that edits the tree
    // already sees this update counted.
    std::function<void(Probe*)> onUpdate;
    int updates = 0;
    int fractions = 0;

    void Update() override {
        Widget::Update();
        ++updates;
        Note("Update");
        if (onUpdate) onUpdate(this);
    }
    void UpdateFraction(float) override {
        ++fractions;
        Note("Fraction");
    }
    void Draw(Dovra::Graphics* g) override {
        Note("Draw");
        // Fill beyond the bounds so that the clip shows in what reaches the image.
        g->SetColor(Dovra::RgbaColor(drawTag, 0, 0, 255));
        // The fill runs 100 past each edge: a width of 10 gives a span of 210, from -100 to 110.
        g->FillRectangle(-100, -100, width + 200, height + 200);
    }
    void OnFocusGained() override {
        Widget::OnFocusGained();
        Note("FocusGained");
    }
    void OnFocusLost() override {
        Widget::OnFocusLost();
        Note("FocusLost");
    }
    void OnChar(char16_t c) override { Note("Char(" + std::to_string(int(c)) + ")"); }
    void OnKeyDown(int key) override {
        Widget::OnKeyDown(key);
        Note("KeyDown(" + std::to_string(key) + ")");
    }
    void OnKeyUp(int key) override { Note("KeyUp(" + std::to_string(key) + ")"); }
    void OnMouseEnter() override { Note("Enter"); }
    void OnMouseLeave() override { Note("Leave"); }
    void OnMouseMove(int px, int py) override { Note("Move(" + Pt(px, py) + ")"); }
    void OnMouseDown(int px, int py, int code) override {
        Widget::OnMouseDown(px, py, code);
        Note("Down(" + Pt(px, py) + "," + std::to_string(code) + ")");
    }
    void OnMouseUp(int px, int py, int code) override {
        Widget::OnMouseUp(px, py, code);
        Note("Up(" + Pt(px, py) + "," + std::to_string(code) + ")");
    }
    // Stored, not logged. Widget::OnMouseDown turns the signed code into a button and a click
    // count and hands them over here.
    void OnMouseButtonDown(int, int, int button, int clicks) override {
        lastButton = button;
        lastClicks = clicks;
    }
    void OnMouseDrag(int px, int py) override { Note("Drag(" + Pt(px, py) + ")"); }
    void OnMouseWheel(int delta) override { Note("Wheel(" + std::to_string(delta) + ")"); }
    void OnOrderChanged() override { Note("Order"); }
    void OnDisplayChange() override { Note("DisplayChange"); }

    int drawTag = 0;
    int lastButton = -9;
    int lastClicks = -9;

private:
    static std::string Pt(int px, int py) { return std::to_string(px) + "," + std::to_string(py); }
    Log* log_;
    std::string name_;
};

// A destination that records the fills Graphics hands it (already translated and clipped).
class FillRecorder : public Dovra::Image {
public:
    FillRecorder(int w, int h) {
        width = w;
        height = h;
    }
    struct Fill {
        int tag;
        Dovra::IntRect rect;
    };
    std::vector<Fill> fills;
    void FillRectangle(const Dovra::IntRect& rect, const Dovra::RgbaColor& color,
                       Dovra::DrawMode) override {
        fills.push_back({color.GetRed(), rect});
    }
};

// The cast is unchecked, so each child of the container must be a Probe. Names come out in list
// order, bottom widget first.
inline std::vector<std::string> Names(const Dovra::WidgetContainer& c) {
    std::vector<std::string> out;
    for (Dovra::Widget* w : c.Children()) out.push_back(static_cast<Probe*>(w)->Name());
    return out;
}

} // namespace widgettest
