/*
 * Draws a dialog's controls into a 32-bit pixel buffer, shows it on a host surface, and turns host
 * events into focus, selection and text changes and into messages for the dialog procedure.
 * PumpInput drives it: each polled event goes through HandleEvent, which changes the state and
 * sets dirty_, and Redraw then paints the whole picture again; timers run once the events are
 * taken. Painting, mouse presses and caret scrolling share the line layout of WrapDialogText,
 * whose start offsets tie screen rows to positions in the text. All open windows share one font
 * cache, counted by the constructor and destructor.
 */
#include "platform/win32/DialogWindow.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/gdi/Gdi.h"
#include "platform/host/DialogSurface.h"
#include "platform/host/Host.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"
#include "platform/win32/VirtualKeys.h"

namespace win32 {

namespace {

// The classic colours, 0x00RRGGBB.
constexpr uint32_t kFace = 0xD4D0C8;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kDarkShadow = 0x404040;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kHighlight = 0x0A246A;
constexpr uint32_t kGrayText = 0x808080;
// Width of a scroll bar and also the height of its two arrow buttons.
constexpr int kScrollWidth = 16;

constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD WS_BORDER_STYLE = 0x00800000;
constexpr DWORD WS_DISABLED_STYLE = 0x08000000;
// Sent when the user changes the selection with a key or the mouse, not when LB_SETCURSEL does.
constexpr WORD LBN_SELCHANGE = 1;

// The fonts of the dialog windows open now, made when a window first draws with them and
// deleted with the last window (a face found now, not one found for an earlier window).
struct FontCache {
    // Keyed by face, height and weight, so controls that agree in these three share a handle.
    std::map<std::tuple<std::string, int, int>, gdi::HFONT> fonts;
    int windows = 0;
};
FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

// The cache owns the handle: callers select it but must not delete it, and it is good only until
// the last dialog window closes.
gdi::HFONT FontHandle(const DialogWindow::Font& font) {
    auto& fonts = Fonts().fonts;
    const auto key = std::make_tuple(font.face, font.height, font.weight);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    gdi::HFONT handle = gdi::CreateFontA(font.height, 0, 0, 0, font.weight, 0, 0, 0, 0, 0, 0, 0, 0,
                                         font.face.c_str());
    fonts[key] = handle;
    return handle;
}

// A context that measures text in a font.
class Measure {
public:
    // Each object makes its own device context, so code that measures many strings in one font
    // should keep one Measure, as WrapDialogText does.
    explicit Measure(const DialogWindow::Font& font) {
        dc_ = gdi::CreateCompatibleDC(nullptr);
        if (dc_) gdi::SelectObject(dc_, reinterpret_cast<gdi::HGDIOBJ>(FontHandle(font)));
    }
    ~Measure() {
        if (dc_) gdi::DeleteDC(dc_);
    }
    // Zero for an empty text, and also when there is no context or the measuring fails.
    int Width(const std::u16string& text) const {
        gdi::SIZE size{};
        if (!dc_ || text.empty() ||
            !gdi::GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size)) {
            return 0;
        }
        return size.cx;
    }
    // The 13 stands in when there is no context or the metrics cannot be read, so that row
    // arithmetic still has a height to work with.
    int Height() const {
        gdi::TEXTMETRICA tm{};
        return dc_ && gdi::GetTextMetricsA(dc_, &tm) ? tm.tmHeight : 13;
    }

private:
    gdi::HDC dc_ = nullptr;
};

// Drawing into the picture: rectangles by hand, text through a GDI context on the pixels.
class Painter {
public:
    // The clip starts empty, so nothing is drawn until NoClip or Clip has been called.
    Painter(std::vector<uint32_t>& pixels, int width, int height)
        : pixels_(pixels), width_(width), height_(height) {}
    // The rectangle is cut to the clip before the loops; when nothing remains, or the size is zero
    // or negative, they end at once.
    void Fill(int x, int y, int w, int h, uint32_t color) {
        const int x0 = std::max(x, clip_.left), y0 = std::max(y, clip_.top);
        const int x1 = std::min(x + w, clip_.right), y1 = std::min(y + h, clip_.bottom);
        for (int yy = y0; yy < y1; ++yy) {
            for (int xx = x0; xx < x1; ++xx) pixels_[static_cast<size_t>(yy) * width_ + xx] = color;
        }
    }
    void Pixel(int x, int y, uint32_t color) { Fill(x, y, 1, 1, color); }
    // The right and bottom edges are exclusive, hence the - 1. Those two sides are drawn last, so
    // the top right and bottom left corners get the bottomRight colour.
    void Frame(const RECT& r, uint32_t topLeft, uint32_t bottomRight) {
        Fill(r.left, r.top, r.right - r.left, 1, topLeft);
        Fill(r.left, r.top, 1, r.bottom - r.top, topLeft);
        Fill(r.left, r.bottom - 1, r.right - r.left, 1, bottomRight);
        Fill(r.right - 1, r.top, 1, r.bottom - r.top, bottomRight);
    }
    void Text(int x, int y, const std::u16string& text, const DialogWindow::Font& font,
              uint32_t color, const RECT& clip) {
        if (text.empty()) return;
        // The context works straight on the picture's pixels: four bytes each, with masks that
        // match the 0x00RRGGBB layout Fill writes.
        gdi::HDC dc = gdi::CreateSurfaceDC(pixels_.data(), width_ * 4, width_, height_, 32,
                                           0xFF0000, 0x00FF00, 0x0000FF);
        if (!dc) return;
        gdi::SelectObject(dc, reinterpret_cast<gdi::HGDIOBJ>(FontHandle(font)));
        gdi::SetBkMode(dc, gdi::TRANSPARENT);
        // The channels are passed one by one because a GDI colour keeps red in its low byte, the
        // reverse of the picture's order.
        gdi::SetTextColor(dc,
                          gdi::RGB(static_cast<uint8_t>(color >> 16),
                                   static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)));
        const RECT c{std::max(clip.left, clip_.left), std::max(clip.top, clip_.top),
                     std::min(clip.right, clip_.right), std::min(clip.bottom, clip_.bottom)};
        if (c.right > c.left && c.bottom > c.top) {
            gdi::IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
            gdi::TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
        }
        gdi::DeleteDC(dc);
    }
    void Clip(const RECT& r) { clip_ = r; }
    void NoClip() { clip_ = RECT{0, 0, width_, height_}; }

private:
    std::vector<uint32_t>& pixels_;
    int width_;
    int height_;
    RECT clip_{0, 0, 0, 0};
};

RECT Inner(const RECT& r, int by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// The border a control draws around itself.
int BorderOf(const DialogWindow::Control& c) {
    if (c.exStyle & WS_EX_CLIENTEDGE) return 2;
    if (c.style & WS_BORDER_STYLE) return 1;
    return 0;
}

// The text area of an edit box or list box: inside the border, less the scroll bar.
RECT TextArea(const DialogWindow::Control& c, bool scrollBar) {
    // The border comes off all four sides, then the bar off the right only, so the bar starts
    // exactly at the area's right edge, where DrawScrollBar puts it.
    RECT r = Inner(c.rect, BorderOf(c));
    if (scrollBar) r.right -= kScrollWidth;
    return r;
}

// Takes the text area left by TextArea and draws just right of it. The last three arguments count
// rows, not pixels; when all rows fit, the arrows are drawn without a thumb.
void DrawScrollBar(Painter& p, const RECT& area, int first, int visible, int total) {
    const RECT bar{area.right, area.top, area.right + kScrollWidth, area.bottom};
    p.Fill(bar.left, bar.top, kScrollWidth, bar.bottom - bar.top, 0xE8E6E2);
    // The arrows' buttons and the thumb, raised.
    const RECT up{bar.left, bar.top, bar.right, bar.top + kScrollWidth};
    const RECT down{bar.left, bar.bottom - kScrollWidth, bar.right, bar.bottom};
    for (const RECT& b : {up, down}) {
        p.Fill(b.left, b.top, kScrollWidth, b.bottom - b.top, kFace);
        p.Frame(b, kWhite, kDarkShadow);
    }
    // Arrow heads.
    for (int i = 0; i < 4; ++i) {
        // The rows are 1, 3, 5 and 7 pixels wide. The upper head grows downwards from its tip, the
        // lower one upwards from its tip.
        p.Fill(up.left + 8 - i, up.top + 6 + i, 1 + 2 * i, 1, kBlack);
        p.Fill(down.left + 8 - i, down.bottom - 7 - i, 1 + 2 * i, 1, kBlack);
    }
    const int track = bar.bottom - bar.top - 2 * kScrollWidth;
    if (total <= visible || track <= 8) return;
    // The thumb's share of the track is the visible share of the rows, but at least 8 pixels. With
    // a track of 100 and 5 of 20 rows visible it is 25 long; at the last position, first = 15, it
    // starts at 75 * 15 / 15 = 75 and touches the lower button.
    const int thumb = std::max(8, track * visible / total);
    const int at = (track - thumb) * first / std::max(1, total - visible);
    const RECT t{bar.left, up.bottom + at, bar.right, up.bottom + at + thumb};
    p.Fill(t.left, t.top, kScrollWidth, t.bottom - t.top, kFace);
    p.Frame(t, kWhite, kDarkShadow);
}

// Keeps control codes out of edit texts; Char deals with Backspace and Enter before it asks this.
bool IsControlChar(char16_t c) { return c < 0x20 || c == 0x7F; }

} // namespace

// ---- text layout ----

int DialogTextWidth(const std::u16string& text, const DialogWindow::Font& font) {
    return Measure(font).Width(text);
}

int DialogLineHeight(const DialogWindow::Font& font) { return Measure(font).Height(); }

// Gives at least one line, even for an empty text. Each line carries its offset in the whole text;
// the blank or line break that ended a line is left out of its text but counted in the next start,
// so "ab", CR LF, "cd" gives starts 0 and 4.
std::vector<DialogTextLine> WrapDialogText(const std::u16string& text,
                                           const DialogWindow::Font& font, int width) {
    const Measure measure(font);
    std::vector<DialogTextLine> lines;
    size_t at = 0;
    while (true) {
        // One paragraph: up to CR LF, LF or the end.
        size_t end = text.find(u'\n', at);
        const size_t next = end == std::u16string::npos ? text.size() : end + 1;
        if (end == std::u16string::npos) end = text.size();
        size_t paragraphEnd = end;
        if (paragraphEnd > at && text[paragraphEnd - 1] == u'\r') --paragraphEnd;
        size_t start = at;
        // Runs at least once per paragraph, so that an empty paragraph still takes up a row.
        do {
            // As many words as fit; a word wider than the line is broken by characters.
            size_t fit = start;
            size_t lastBlank = std::u16string::npos;
            // Measures the line from its start with one more character each time, noting the last
            // blank that fitted as a place to break.
            while (fit < paragraphEnd &&
                   measure.Width(text.substr(start, fit - start + 1)) <= width) {
                if (text[fit] == u' ') lastBlank = fit;
                ++fit;
            }
            size_t lineEnd = fit;
            size_t resume = fit;
            if (fit < paragraphEnd) {
                // The blank at the break belongs to neither line. In "one two three" with room for
                // "one two t", the last blank is at 7: the line is "one two" and the next starts
                // at 8. A blank at the very start is no break, as it would leave an empty line.
                if (lastBlank != std::u16string::npos && lastBlank > start) {
                    lineEnd = lastBlank;
                    resume = lastBlank + 1;
                } else if (fit == start) {
                    // Not even one character fits; one is taken anyway, since the loop would
                    // otherwise never move on.
                    lineEnd = resume = start + 1;
                }
            }
            lines.push_back(DialogTextLine{start, text.substr(start, lineEnd - start)});
            start = resume;
        } while (start < paragraphEnd);
        // Reached the end without a line break, so no further line follows.
        if (next >= text.size() && end == text.size()) break;
        at = next;
        if (at >= text.size()) {
            // A text that ends in a line break gets one more empty line, on which the caret can
            // stand: "ab" and LF gives lines at 0 and 3.
            lines.push_back(DialogTextLine{at, u""});
            break;
        }
    }
    return lines;
}

// ---- controls ----

bool DialogWindow::Control::Multiline() const {
    // The kind is tested first because the low style bits mean something different for each
    // control class.
    return kind == Kind::Edit && (style & ES_MULTILINE);
}
bool DialogWindow::Control::ReadOnly() const { return kind == Kind::Edit && (style & ES_READONLY); }
bool DialogWindow::Control::DefaultButton() const {
    // The low four bits hold a button type, a number and not separate flags; type 3 also has the
    // lowest bit set, so a plain bit test would take it for a default button.
    return kind == Kind::Button && (style & 0xF) == BS_DEFPUSHBUTTON;
}
bool DialogWindow::Control::TakesFocus() const {
    if (!enabled || !visible) return false;
    switch (kind) {
    case Kind::Button:
    case Kind::ListBox:
        return true;
    case Kind::Edit:
        // A read-only box takes the focus only if it has a scroll bar, so that the caret keys can
        // move through its text.
        return !ReadOnly() || (style & WS_VSCROLL);
    default:
        return false;
    }
}

// ---- the window ----

DialogWindow::DialogWindow(const std::u16string& caption, int clientWidth, int clientHeight, int x,
                           int y)
    : caption_(caption), width_(std::max(1, clientWidth)), height_(std::max(1, clientHeight)) {
    // Both sizes are at least 1, so the buffer is never empty. The cast comes before the product
    // so that it is formed in size_t.
    pixels_.assign(static_cast<size_t>(width_) * height_, kFace);
    // Paired with the decrement in the destructor, which decides when the shared fonts go.
    ++Fonts().windows;
    surface_ = host::OpenDialogSurface(caption, x, y, width_, height_);
    host::Log("dialog window: " + std::string(caption.begin(), caption.end()));
}

DialogWindow::~DialogWindow() {
    surface_.reset();
    // A dialog may open another, so a closing window must leave the fonts alone while an outer one
    // still draws with them.
    if (--Fonts().windows == 0) {
        for (auto& [key, font] : Fonts().fonts) {
            if (font) gdi::DeleteObject(reinterpret_cast<gdi::HGDIOBJ>(font));
        }
        Fonts().fonts.clear();
    }
}

// The order of calls sets the Tab order and the painting order, and the first control that can
// take the focus gets it. The reference stays valid as controls are added, since the vector holds
// pointers to them.
DialogWindow::Control& DialogWindow::AddControl(Kind kind, int id, DWORD style, DWORD exStyle,
                                                const RECT& rect, const std::u16string& text,
                                                const Font& font) {
    auto c = std::make_unique<Control>();
    c->kind = kind;
    c->id = id;
    c->style = style;
    c->exStyle = exStyle;
    c->rect = rect;
    c->text = text;
    c->font = font;
    c->enabled = !(style & WS_DISABLED_STYLE);
    c->visible = (style & WS_VISIBLE) != 0;
    // The caret of a new control stands behind its text, with nothing selected.
    c->selStart = c->selEnd = static_cast<int>(text.size());
    controls_.push_back(std::move(c));
    if (focus_ < 0 && controls_.back()->TakesFocus()) {
        focus_ = static_cast<int>(controls_.size()) - 1;
    }
    dirty_ = true;
    return *controls_.back();
}

// With repeated ids the first control added is the one found.
DialogWindow::Control* DialogWindow::Find(int id) {
    for (auto& c : controls_) {
        if (c->id == id) return c.get();
    }
    return nullptr;
}

DialogWindow::Control* DialogWindow::FindByIndex(size_t index) {
    return index < controls_.size() ? controls_[index].get() : nullptr;
}

DialogWindow::Control* DialogWindow::Focused() {
    return focus_ >= 0 && focus_ < static_cast<int>(controls_.size()) ? controls_[focus_].get()
                                                                      : nullptr;
}

int DialogWindow::FocusId() const {
    return focus_ >= 0 && focus_ < static_cast<int>(controls_.size()) ? controls_[focus_]->id : -1;
}

void DialogWindow::Show(bool visible) {
    visible_ = visible;
    if (surface_) surface_->Show(visible);
    // Paints at once, so the window has its picture before the first event. While hidden,
    // PumpInput leaves dirty_ set and does not draw.
    if (visible) Redraw();
}

// Does not ask TakesFocus and sends no message; an unknown id leaves the focus where it was.
void DialogWindow::SetFocus(int id) {
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i]->id == id) {
            focus_ = static_cast<int>(i);
            dirty_ = true;
        }
    }
}

void DialogWindow::SetText(int id, const std::u16string& text) {
    if (Control* c = Find(id)) {
        c->text = text;
        c->selStart = c->selEnd = static_cast<int>(text.size());
        // The caret goes to the end but the view goes to the top, so a long text is shown from its
        // beginning.
        c->firstLine = 0;
        dirty_ = true;
    }
}

void DialogWindow::Enable(int id, bool enabled) {
    if (Control* c = Find(id)) {
        c->enabled = enabled;
        dirty_ = true;
    }
}

void DialogWindow::Move(int id, const RECT& rect) {
    if (Control* c = Find(id)) {
        c->rect = rect;
        dirty_ = true;
    }
}

LRESULT DialogWindow::SendItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* found = Find(id);
    if (!found) return 0;
    Control& c = *found;
    // Set for queries too, which costs one extra repaint at most; the drawing itself waits for
    // PumpInput.
    dirty_ = true;
    if (c.kind == Kind::ListBox) {
        const int count = static_cast<int>(c.entries.size());
        // Read as signed, so that an index of -1 counts as invalid and not as a huge number.
        const auto index = static_cast<intptr_t>(wParam);
        const bool valid = index >= 0 && index < count;
        switch (message) {
        case LB_ADDSTRING:
            c.entries.emplace_back(lParam ? reinterpret_cast<const char16_t*>(lParam) : u"");
            // Entries and item data must grow together, because one range check serves both.
            c.itemData.push_back(0);
            // The count was taken before the append and so is the new entry's index.
            return count;
        case LB_GETCOUNT:
            return count;
        case LB_SETCURSEL:
            // An index of -1, or one out of range, clears the selection and returns LB_ERR, so
            // LB_ERR does not mean that nothing changed.
            if (!valid) {
                c.selected = -1;
                return LB_ERR;
            }
            c.selected = static_cast<int>(index);
            EnsureSelectionVisible(c);
            return index;
        case LB_GETCURSEL:
            return c.selected;
        case LB_SETITEMDATA:
            if (!valid) return LB_ERR;
            c.itemData[static_cast<size_t>(index)] = lParam;
            return 0;
        case LB_GETITEMDATA:
            return valid ? c.itemData[static_cast<size_t>(index)] : LB_ERR;
        case LB_GETTEXTLEN:
            return valid ? static_cast<LRESULT>(c.entries[static_cast<size_t>(index)].size())
                         : LB_ERR;
        case LB_GETTEXT: {
            if (!valid || !lParam) return LB_ERR;
            const std::u16string& e = c.entries[static_cast<size_t>(index)];
            // Copies the terminator as well: the caller's buffer needs LB_GETTEXTLEN + 1
            // characters.
            std::copy(e.c_str(), e.c_str() + e.size() + 1, reinterpret_cast<char16_t*>(lParam));
            return static_cast<LRESULT>(e.size());
        }
        case LB_SETHORIZONTALEXTENT:
            c.horizontalExtent = static_cast<int>(wParam);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return c.horizontalExtent;
        default:
            return 0;
        }
    }
    if (c.kind == Kind::Edit) {
        const int length = static_cast<int>(c.text.size());
        switch (message) {
        case EM_SETSEL: {
            // −1 as the start removes the selection; an end of −1 (or past the text) is its end.
            int start = static_cast<int>(static_cast<intptr_t>(wParam));
            int end = static_cast<int>(lParam);
            if (start < 0) {
                c.selStart = c.selEnd = length;
                return 0;
            }
            // With a start of 0 and an end of -1 this selects the whole text.
            if (end < 0 || end > length) end = length;
            start = std::min(start, length);
            // The start may lie behind the end. selEnd is the caret and selStart the fixed side,
            // so readers sort the two before use.
            c.selStart = start;
            c.selEnd = end;
            return 0;
        }
        case EM_GETSEL: {
            const int lo = std::min(c.selStart, c.selEnd);
            const int hi = std::max(c.selStart, c.selEnd);
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(lo);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(hi);
            // The upper end goes into the high word: a selection from 2 to 5 returns 0x00050002.
            // The pointers, where given, receive the full positions.
            return static_cast<LRESULT>((hi << 16) | (lo & 0xFFFF));
        }
        default:
            return 0;
        }
    }
    return 0;
}

// ---- input ----

void DialogWindow::PumpInput(const std::function<bool()>& ended) {
    host::Event e;
    // Each event's result is drawn before the next is taken, as a window repaints between them.
    // A window whose user has ended it takes no more of the input behind that event.
    while (!(ended && ended()) && surface_ && surface_->PollEvent(e)) {
        HandleEvent(e);
        if (dirty_ && visible_) Redraw();
    }
    RunTimers();
    // Shows in this same pass what the procedure changed while handling a timer.
    if (dirty_ && visible_) Redraw();
}

// A window without a surface counts as idle, so the modal loop closes it instead of waiting for
// input that cannot come.
bool DialogWindow::Idle() const { return !surface_ || surface_->Idle(); }

bool DialogWindow::OnScreen() const { return surface_ && surface_->OnScreen(); }

void DialogWindow::Wait(int ms) {
    if (surface_) surface_->Wait(ms);
}

void DialogWindow::HandleEvent(const host::Event& e) {
    switch (e.type) {
    case host::EventType::KeyDown:
        KeyDown(e);
        break;
    case host::EventType::Char:
        Char(e.ch);
        break;
    case host::EventType::MouseDown:
        MouseDown(e);
        break;
    case host::EventType::MouseUp:
        MouseUp(e);
        break;
    case host::EventType::MouseWheel:
        Wheel(e);
        break;
    case host::EventType::Close:
        // Only passes the wish on; whether the dialog ends is up to the procedure.
        if (procedure_) procedure_(WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
    // The key and mouse handlers change fields without marking the window, so it is marked here
    // for every event.
    dirty_ = true;
}

// Packs the notification into the high word and the id into the low one, with lParam 0;
// DialogBoxIndirectParamA's wrapper puts the control's handle there.
void DialogWindow::Notify(int id, WORD notification) {
    if (procedure_) {
        procedure_(WM_COMMAND, (static_cast<WPARAM>(notification) << 16) | (id & 0xFFFF), 0);
    }
}

// BN_CLICKED is 0, so wParam is the bare id. Enter and Escape use this for IDOK and IDCANCEL even
// when no such button exists.
void DialogWindow::Command(int id) { Notify(id, BN_CLICKED); }

void DialogWindow::MoveFocus(bool backwards) {
    const int n = static_cast<int>(controls_.size());
    if (n == 0) return;
    // Without a focus the search starts one step before the first candidate, so that going
    // forwards tries control 0 first and going backwards the last.
    int at = focus_ < 0 ? (backwards ? 0 : n - 1) : focus_;
    for (int step = 0; step < n; ++step) {
        // Adding n - 1 steps back by one without a negative remainder. After n steps the starting
        // control itself has been tried, and if none takes the focus it stays unchanged.
        at = (at + (backwards ? n - 1 : 1)) % n;
        if (controls_[static_cast<size_t>(at)]->TakesFocus()) {
            focus_ = at;
            Control& c = *controls_[static_cast<size_t>(at)];
            // Tabbing into an edit box selects its text, as the dialog manager does.
            if (c.kind == Kind::Edit && !c.Multiline()) {
                c.selStart = 0;
                c.selEnd = static_cast<int>(c.text.size());
            }
            return;
        }
    }
}

// Keys that concern the dialog as a whole are handled first, whatever has the focus; the rest go
// to the focused list box or edit box.
void DialogWindow::KeyDown(const host::Event& e) {
    Control* c = Focused();
    switch (e.vk) {
    case VK_TAB:
        MoveFocus(e.shift);
        return;
    case VK_RETURN:
        if (c && c->Multiline() && !c->ReadOnly()) return; // the Char event breaks the line
        // A focused button takes Enter ahead of the default button.
        if (c && c->kind == Kind::Button) {
            if (c->enabled) Command(c->id);
            return;
        }
        // The first visible default button decides: if it is disabled, Enter does nothing. IDOK is
        // sent only when there is no such button.
        for (auto& b : controls_) {
            if (b->DefaultButton() && b->visible) {
                if (b->enabled) Command(b->id);
                return;
            }
        }
        Command(IDOK);
        return;
    case VK_ESCAPE:
        Command(IDCANCEL);
        return;
    case VK_F4:
        // Alt+F4 closes the window, as the system menu's Close does. Without a window manager it
        // is the way out of a dialog whose procedure ignores Escape.
        if (e.alt && procedure_) procedure_(WM_CLOSE, 0, 0);
        return;
    case VK_SPACE:
        // Here Space only presses buttons; in an edit box the blank arrives through the Char
        // event.
        if (c && c->kind == Kind::Button && c->enabled) Command(c->id);
        return;
    default:
        break;
    }
    if (!c) return;
    if (c->kind == Kind::ListBox) {
        const int count = static_cast<int>(c->entries.size());
        if (count == 0) return;
        // One row less than fits, so that a row of the old page stays in view: 104 pixels at 13
        // per row are 8 rows, a page of 7.
        const int page = std::max(1, (TextArea(*c, false).bottom - TextArea(*c, false).top) /
                                                     DialogLineHeight(c->font) -
                                             1);
        // May be -1 for no selection; the limits below then bring Up and Down alike to entry 0.
        int to = c->selected;
        switch (e.vk) {
        case VK_UP:
            to = std::max(0, to - 1);
            break;
        case VK_DOWN:
            to = std::min(count - 1, to + 1);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count - 1;
            break;
        case VK_PRIOR:
            to = std::max(0, to - page);
            break;
        case VK_NEXT:
            to = std::min(count - 1, std::max(0, to) + page);
            break;
        default:
            return;
        }
        // Pressing Down on the last entry changes nothing and sends nothing. The selection is
        // stored before the message, so a procedure that asks for LB_GETCURSEL gets the new one.
        if (to != c->selected) {
            c->selected = to;
            EnsureSelectionVisible(*c);
            Notify(c->id, LBN_SELCHANGE);
        }
        return;
    }
    if (c->kind != Kind::Edit) return;
    const int length = static_cast<int>(c->text.size());
    int caret = c->selEnd;
    switch (e.vk) {
    case VK_LEFT:
        caret = std::max(0, caret - 1);
        break;
    case VK_RIGHT:
        caret = std::min(length, caret + 1);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = length;
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!c->Multiline()) return;
        const auto lines = WrapDialogText(c->text, c->font,
                                          TextArea(*c, true).right - TextArea(*c, true).left - 4);
        size_t line = 0;
        // The caret's line is the last one that starts at or before it.
        while (line + 1 < lines.size() && lines[line + 1].start <= static_cast<size_t>(caret)) {
            ++line;
        }
        // Up and Down keep the column, cut to the length of the line reached: caret 10 on a line
        // starting at 8 is column 2. On the first or last line the target is the same line, so the
        // caret stays.
        const int column = caret - static_cast<int>(lines[line].start);
        const size_t to =
                e.vk == VK_UP ? (line == 0 ? 0 : line - 1) : std::min(lines.size() - 1, line + 1);
        caret = static_cast<int>(lines[to].start) +
                std::min(column, static_cast<int>(lines[to].text.size()));
        break;
    }
    case VK_DELETE:
        if (c->ReadOnly()) return;
        // Without a selection the character behind the caret goes; otherwise EditInsert removes
        // the selection, which at the end of the text is empty and changes nothing.
        if (c->selStart == c->selEnd && caret < length) {
            c->text.erase(static_cast<size_t>(caret), 1);
        } else {
            EditInsert(*c, u"");
        }
        EnsureCaretVisible(*c);
        return;
    default:
        return;
    }
    c->selEnd = caret;
    // With Shift the fixed side stays, so the selection grows or shrinks with the caret; without
    // it the selection collapses onto the caret.
    if (!e.shift) c->selStart = caret;
    EnsureCaretVisible(*c);
}

// Typing and deleting both end here: the selection is replaced by the text, an empty text just
// removes it, and the caret lands behind what was put in. Both ends must lie within the text,
// which SetText, EM_SETSEL and the caret keys see to.
void DialogWindow::EditInsert(Control& c, const std::u16string& text) {
    const int lo = std::min(c.selStart, c.selEnd);
    const int hi = std::max(c.selStart, c.selEnd);
    c.text.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), text);
    c.selStart = c.selEnd = lo + static_cast<int>(text.size());
}

void DialogWindow::Char(char16_t ch) {
    Control* c = Focused();
    if (!c || c->kind != Kind::Edit || c->ReadOnly() || !c->enabled) return;
    if (ch == 0x08) { // Backspace
        // With nothing selected, the character before the caret is selected first and then removed
        // like any selection. CR LF goes as one: in "a", CR, LF with the caret at 3 the start
        // moves to 2 and then to 1, leaving "a".
        if (c->selStart == c->selEnd && c->selEnd > 0) {
            c->selStart = c->selEnd - 1;
            if (c->selStart > 0 && c->text[static_cast<size_t>(c->selStart)] == u'\n' &&
                c->text[static_cast<size_t>(c->selStart - 1)] == u'\r') {
                --c->selStart;
            }
        }
        EditInsert(*c, u"");
    } else if (ch == u'\r' || ch == u'\n') {
        // A single-line box ignores the character; KeyDown has already turned Enter into a button
        // command.
        if (!c->Multiline()) return;
        EditInsert(*c, u"\r\n");
    } else if (!IsControlChar(ch)) {
        EditInsert(*c, std::u16string(1, ch));
    }
    EnsureCaretVisible(*c);
}

// Searches from the last control back, because later ones are painted over earlier ones. Disabled
// controls are found too, so callers test enabled where it matters.
DialogWindow::Control* DialogWindow::At(int x, int y) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        Control& c = **it;
        if (c.visible && x >= c.rect.left && x < c.rect.right && y >= c.rect.top &&
            y < c.rect.bottom) {
            return &c;
        }
    }
    return nullptr;
}

void DialogWindow::MouseDown(const host::Event& e) {
    Control* c = At(e.x, e.y);
    // Forgets an earlier press first, so that a press on nothing or on a disabled control cannot
    // lead to a click on release.
    pressed_ = -1;
    if (!c || !c->enabled) return;
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].get() == c) {
            if (c->TakesFocus()) focus_ = static_cast<int>(i);
            pressed_ = static_cast<int>(i);
        }
    }
    if (c->kind == Kind::ListBox) {
        const RECT area = TextArea(*c, false);
        const int row = (e.y - area.top) / std::max(1, DialogLineHeight(c->font));
        const int index = c->topIndex + row;
        // The division truncates towards zero, so a press on the top border would also come out as
        // row 0; the test against area.top rules it out.
        if (e.y >= area.top && index >= 0 && index < static_cast<int>(c->entries.size())) {
            if (index != c->selected) {
                c->selected = index;
                Notify(c->id, LBN_SELCHANGE);
            }
            // Comes after the selection is stored, so the procedure can read the entry that was
            // double-clicked. This message needs LBS_NOTIFY; the change message above does not.
            if (e.clicks >= 2 && (c->style & LBS_NOTIFY)) Notify(c->id, LBN_DBLCLK);
        }
    } else if (c->kind == Kind::Edit) {
        // The caret goes to the character nearest the press.
        const RECT area = TextArea(*c, c->Multiline() && (c->style & WS_VSCROLL));
        const int lineHeight = DialogLineHeight(c->font);
        const auto lines = c->Multiline()
                                   ? WrapDialogText(c->text, c->font, area.right - area.left - 4)
                                   : std::vector<DialogTextLine>{DialogTextLine{0, c->text}};
        // The 1 taken off is the gap above the first line that PaintControl leaves in a multi-line
        // box. A press below the text is brought back to the last line.
        size_t line = static_cast<size_t>(
                std::max(0, c->firstLine + (e.y - area.top - 1) / std::max(1, lineHeight)));
        line = std::min(line, lines.size() - 1);
        const std::u16string& text = lines[line].text;
        size_t column = 0;
        // A character is passed when its right edge lies left of the press, measured from the
        // 2-pixel margin. With characters 6 wide and a press 15 into the text, the edges 6 and 12
        // are passed and 18 is not, giving column 2.
        while (column < text.size() &&
               DialogTextWidth(text.substr(0, column + 1), c->font) < e.x - area.left - 2) {
            ++column;
        }
        c->selStart = c->selEnd = static_cast<int>(lines[line].start + column);
    }
}

void DialogWindow::MouseUp(const host::Event& e) {
    Control* c = At(e.x, e.y);
    // A click needs press and release on the same button; dragging off before letting go cancels
    // it.
    if (c && pressed_ >= 0 && controls_[static_cast<size_t>(pressed_)].get() == c &&
        c->kind == Kind::Button && c->enabled) {
        pressed_ = -1;
        Command(c->id);
        return;
    }
    pressed_ = -1;
}

void DialogWindow::Wheel(const host::Event& e) {
    Control* c = At(e.x, e.y);
    if (!c) return;
    // One notch is 120, so turning it up gives -120 / 40 = -3 and moves the view three lines
    // towards the top.
    const int lines = -e.wheelDelta / 40; // three lines a notch
    if (c->kind == Kind::ListBox) {
        const int rows = (TextArea(*c, false).bottom - TextArea(*c, false).top) /
                         std::max(1, DialogLineHeight(c->font));
        // Moves the view and leaves the selection alone. With 20 entries and 8 rows the top index
        // stays within 0 to 12; a list that fits stays at 0.
        c->topIndex = std::clamp(c->topIndex + lines, 0,
                                 std::max(0, static_cast<int>(c->entries.size()) - rows));
    } else if (c->Multiline()) {
        const RECT area = TextArea(*c, (c->style & WS_VSCROLL) != 0);
        const int total = static_cast<int>(
                WrapDialogText(c->text, c->font, area.right - area.left - 4).size());
        const int rows = (area.bottom - area.top) / std::max(1, DialogLineHeight(c->font));
        c->firstLine = std::clamp(c->firstLine + lines, 0, std::max(0, total - rows));
    }
}

void DialogWindow::EnsureCaretVisible(Control& c) {
    if (!c.Multiline()) return;
    const RECT area = TextArea(c, (c.style & WS_VSCROLL) != 0);
    const auto lines = WrapDialogText(c.text, c.font, area.right - area.left - 4);
    size_t line = 0;
    while (line + 1 < lines.size() && lines[line + 1].start <= static_cast<size_t>(c.selEnd)) {
        ++line;
    }
    const int rows = std::max(1, (area.bottom - area.top) / std::max(1, DialogLineHeight(c.font)));
    if (static_cast<int>(line) < c.firstLine) c.firstLine = static_cast<int>(line);
    if (static_cast<int>(line) >= c.firstLine + rows)
        c.firstLine = static_cast<int>(line) - rows + 1;
}

void DialogWindow::EnsureSelectionVisible(Control& c) {
    const RECT area = TextArea(c, false);
    const int rows = std::max(1, (area.bottom - area.top) / std::max(1, DialogLineHeight(c.font)));
    if (c.selected < c.topIndex) c.topIndex = c.selected;
    if (c.selected >= c.topIndex + rows) c.topIndex = c.selected - rows + 1;
    // A selection of -1 would pull the top index below zero; this holds it at 0.
    c.topIndex = std::max(0, c.topIndex);
}

// ---- timers ----

void DialogWindow::SetTimer(UINT_PTR id, UINT ms) {
    // An id has one timer at most: setting it again drops the old one and starts a full new
    // interval.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [id](const Timer& t) { return t.id == id; }),
                  timers_.end());
    timers_.push_back(Timer{id, ms, host::TheHost().NowMs() + ms});
}

void DialogWindow::RunTimers() {
    const uint64_t now = host::TheHost().NowMs();
    // Goes by index and reads the size afresh each time, because the procedure may call SetTimer
    // and so change the vector, which would break iterators.
    for (size_t i = 0; i < timers_.size(); ++i) {
        if (timers_[i].due <= now) {
            // Set before the call, since the procedure may rearrange the timers. Counting from now
            // merges missed ticks: a 50 ms timer served 120 ms late sends one WM_TIMER, not three.
            timers_[i].due = now + timers_[i].ms;
            if (procedure_) procedure_(WM_TIMER, timers_[i].id, 0);
        }
    }
}

// ---- drawing ----

void DialogWindow::Redraw() {
    Paint();
    if (surface_) surface_->Present(pixels_.data(), width_, height_);
    dirty_ = false;
}

// Starts from a blank face each time, so nothing has to be erased when a control moves or its text
// shrinks.
void DialogWindow::Paint() {
    std::fill(pixels_.begin(), pixels_.end(), kFace);
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i]->visible) PaintControl(*controls_[i]);
    }
}

void DialogWindow::PaintControl(const Control& c) {
    Painter p(pixels_, width_, height_);
    p.NoClip();
    const RECT r = c.rect;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    const bool focused = Focused() == &c;
    const int lineHeight = DialogLineHeight(c.font);

    if (c.kind == Kind::Button) {
        const bool isDefault = c.DefaultButton() || (focused && c.kind == Kind::Button);
        RECT b = r;
        p.Fill(r.left, r.top, w, h, kFace);
        if (isDefault) {
            p.Frame(b, kBlack, kBlack);
            // The black outer frame takes one pixel, so the raised edge moves inwards and the
            // button keeps its size.
            b = Inner(b, 1);
        }
        p.Frame(b, kWhite, kDarkShadow);
        p.Frame(Inner(b, 1), kFace, kShadow);
        const int textWidth = DialogTextWidth(c.text, c.font);
        const int tx = r.left + (w - textWidth) / 2;
        const int ty = r.top + (h - lineHeight) / 2;
        const RECT clip = Inner(b, 2);
        if (c.enabled) {
            p.Text(tx, ty, c.text, c.font, kBlack, clip);
        } else {
            // Disabled: the text embossed, white below and right, grey on top.
            p.Text(tx + 1, ty + 1, c.text, c.font, kWhite, clip);
            p.Text(tx, ty, c.text, c.font, kGrayText, clip);
        }
        if (focused && c.enabled) {
            const RECT f = Inner(b, 3);
            for (int x = f.left; x < f.right; x += 2) {
                p.Pixel(x, f.top, kBlack);
                p.Pixel(x, f.bottom - 1, kBlack);
            }
            for (int y = f.top; y < f.bottom; y += 2) {
                p.Pixel(f.left, y, kBlack);
                p.Pixel(f.right - 1, y, kBlack);
            }
        }
        return;
    }

    // Borders of edit and list boxes.
    if (c.exStyle & WS_EX_CLIENTEDGE) {
        p.Frame(r, kShadow, kWhite);
        p.Frame(Inner(r, 1), kDarkShadow, kFace);
    } else if (c.style & WS_BORDER_STYLE) {
        p.Frame(r, kBlack, kBlack);
    }

    if (c.kind == Kind::ListBox) {
        const int rows = std::max(1, (h - 2 * BorderOf(c)) / std::max(1, lineHeight));
        // The bar appears only when there are more entries than whole rows, and the text area is
        // narrowed only then.
        const bool scroll = (c.style & WS_VSCROLL) && static_cast<int>(c.entries.size()) > rows;
        const RECT area = TextArea(c, scroll);
        p.Fill(area.left, area.top, area.right - area.left, area.bottom - area.top, kWhite);
        p.Clip(area);
        // One row more than fits is drawn, so that an entry cut off by the bottom edge shows in
        // part; the clip trims it.
        for (int row = 0; row < rows + 1; ++row) {
            const int index = c.topIndex + row;
            if (index >= static_cast<int>(c.entries.size())) break;
            const int y = area.top + row * lineHeight;
            const bool selected = index == c.selected;
            if (selected) {
                // Without the focus the selected entry keeps a bar in the face colour, with black
                // text.
                p.Fill(area.left, y, area.right - area.left, lineHeight,
                       focused ? kHighlight : kFace);
            }
            p.Text(area.left + 2 - c.horizontalOffset, y, c.entries[static_cast<size_t>(index)],
                   c.font, selected && focused ? kWhite : kBlack, area);
            if (selected && focused) {
                // The focus frame of the selected entry, dotted.
                for (int x = area.left; x < area.right; x += 2) {
                    // The inverse of the highlight colour, 0xF5DB95, which stands out against the
                    // bar.
                    p.Pixel(x, y, 0xFFFFFF ^ kHighlight);
                    p.Pixel(x, y + lineHeight - 1, 0xFFFFFF ^ kHighlight);
                }
            }
        }
        // The scroll bar lies outside the text area and would be clipped away without this.
        p.NoClip();
        if (scroll) {
            DrawScrollBar(p, area, c.topIndex, rows, static_cast<int>(c.entries.size()));
        }
        return;
    }

    // Edit boxes and static texts.
    const bool boxed = c.kind == Kind::Edit && !c.ReadOnly();
    const bool scroll = c.kind == Kind::Edit && (c.style & WS_VSCROLL);
    const RECT area = TextArea(c, scroll);
    // Edit boxes are white unless they are read-only and have no border; those, like static texts,
    // take the face colour and look like part of the dialog.
    p.Fill(area.left, area.top, area.right - area.left, area.bottom - area.top,
           boxed || (c.kind == Kind::Edit && BorderOf(c) > 0 && !c.ReadOnly()) ? kWhite
           : BorderOf(c) > 0 && c.kind == Kind::Edit                           ? kWhite
                                                                               : kFace);
    const bool multiline = c.kind == Kind::Static || c.Multiline();
    // Leaves a margin of 2 pixels on each side. MouseDown and EnsureCaretVisible wrap to the same
    // width; if they differed, their line numbers would no longer match the rows drawn here.
    const int textWidth = area.right - area.left - 4;
    const std::vector<DialogTextLine> lines =
            multiline ? WrapDialogText(c.text, c.font, textWidth)
                      : std::vector<DialogTextLine>{DialogTextLine{0, c.text}};
    const int lo = std::min(c.selStart, c.selEnd);
    const int hi = std::max(c.selStart, c.selEnd);
    const int rows = std::max(1, (area.bottom - area.top) / std::max(1, lineHeight));
    p.Clip(area);
    // A single-line box scrolls sideways so that the caret stays in sight.
    int shift = 0;
    if (!multiline && focused) {
        const int caretX = DialogTextWidth(c.text.substr(0, static_cast<size_t>(c.selEnd)), c.font);
        // Puts the caret at the right end of the text width: a caret at 130 in a width of 100
        // shifts the text left by 30.
        if (caretX > textWidth) shift = caretX - textWidth;
    }
    // Multi-line text starts one pixel below the top, the gap MouseDown allows for; a single line
    // is centred.
    const int top = multiline ? area.top + 1 : area.top + (area.bottom - area.top - lineHeight) / 2;
    for (size_t i = static_cast<size_t>(std::max(0, c.firstLine)); i < lines.size(); ++i) {
        const int y = top + (static_cast<int>(i) - c.firstLine) * lineHeight;
        if (y >= area.bottom) break;
        const DialogTextLine& line = lines[i];
        const int x = area.left + 2 - shift;
        const int lineStart = static_cast<int>(line.start);
        const int lineEnd = lineStart + static_cast<int>(line.text.size());
        // The selection, in navy with white text, while the box has the focus.
        if (focused && hi > lo && hi > lineStart && lo < lineEnd) {
            // Cuts the selection to this line and makes it relative: a selection from 3 to 12 on a
            // line covering 8 to 15 gives 0 to 4.
            const int s = std::max(lo, lineStart) - lineStart;
            const int e = std::min(hi, lineEnd) - lineStart;
            const int sx = x + DialogTextWidth(line.text.substr(0, static_cast<size_t>(s)), c.font);
            const int ex = x + DialogTextWidth(line.text.substr(0, static_cast<size_t>(e)), c.font);
            // The order matters: the whole line in its normal colour, then the bar over the
            // selected part, then that part again in white, clipped to the bar.
            p.Text(x, y, line.text, c.font, c.enabled ? kBlack : kGrayText, area);
            p.Fill(sx, y, ex - sx, lineHeight, kHighlight);
            p.Text(sx, y, line.text.substr(static_cast<size_t>(s), static_cast<size_t>(e - s)),
                   c.font, kWhite, RECT{sx, area.top, ex, area.bottom});
        } else {
            p.Text(x, y, line.text, c.font, c.enabled ? kBlack : kGrayText, area);
        }
        // The caret: a line at the insertion point of the focused editable box.
        const bool caretHere =
                c.selEnd >= lineStart &&
                (c.selEnd < lineEnd ||
                 (c.selEnd == lineEnd &&
                  (i + 1 == lines.size() || lines[i + 1].start > static_cast<size_t>(lineEnd))));
        // A caret at a line's end is drawn there only if the next line starts further on. Where a
        // word was broken by characters, the next line starts at the same offset and shows the
        // caret, so it does not appear twice.
        if (focused && c.kind == Kind::Edit && !c.ReadOnly() && caretHere) {
            const int cx =
                    x +
                    DialogTextWidth(line.text.substr(0, static_cast<size_t>(c.selEnd - lineStart)),
                                    c.font);
            p.Fill(cx, y, 1, lineHeight, kBlack);
        }
    }
    p.NoClip();
    if (scroll) {
        DrawScrollBar(p, area, c.firstLine, rows, static_cast<int>(lines.size()));
    }
}

} // namespace win32
