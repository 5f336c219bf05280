/*
 * Implements a text entry of one line with caret, selection, clipboard and a single undo state.
 * Key presses and characters both end in HandleKey, which edits the text, then clamps the caret,
 * scrolls to it and records the undo state; the mouse handlers place caret and anchor through
 * GetCharIndexAt. The selection lies between anchor and caret, and anchor -1 stands for none.
 * Invalidate marks the cached text image stale, and Draw has Render repaint it only then.
 */
#include "engine/widgets/QCEditWidget.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/EngineServices.h"
#include "engine/media/CursorManager.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"

namespace {

// These are Windows virtual-key codes; the manager's keyDown table is indexed with them too.
constexpr int KEY_BACK = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_SHIFT = 16;
constexpr int KEY_CONTROL = 17;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_END = 35;
constexpr int KEY_HOME = 36;
constexpr int KEY_LEFT = 37;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DELETE = 46;

// Ctrl with a letter arrives as a character holding the letter's place in the alphabet: C is 3, V
// is 22, X is 24, Z is 26. Hence these commands are tested on the character and not on the key.
constexpr char16_t CHAR_COPY = 3;
constexpr char16_t CHAR_PASTE = 22;
constexpr char16_t CHAR_CUT = 24;
constexpr char16_t CHAR_UNDO = 26;

} // namespace

QCEditWidget::~QCEditWidget() { textImage.reset(); }

void QCEditWidget::Load(const XmlNode& element, EngineServices* owner) {
    engine = owner;
    LoadAttributes(element);
    ReadHexColor(element, u"hilite_color", highlightColor);
    for (const TextAttrId& attr : kTextAttrIds) {
        TextLayer layer;
        if (ReadTextAttr(element, attr.id, layer)) {
            SetTextAttr(attr.layer, layer.font, layer.color, layer.hoverColor);
        }
    }
    // The order fixes the indexes: backgrounds[0] is the normal face and backgrounds[1] the
    // disabled one, as Draw expects.
    static const char* const kIds[2] = {"normal", "disabled"};
    for (int i = 0; i < 2; ++i) {
        XmlNode node =
                element.selectSingleNode(Dovra::FormatWideText(u"texture[@id=\"%S\"]", kIds[i]));
        if (node) {
            backgrounds[i].Load(node, boundsWidth, boundsHeight);
        }
    }
}

void QCEditWidget::SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                               const Dovra::RgbaColor& hoverColor) {
    if (layer < 0 || layer >= TextLayerIndex::Count) {
        return;
    }
    layers[layer].font = font;
    layers[layer].color = color;
    layers[layer].hoverColor = hoverColor;
    textImageValid = false;
}

void QCEditWidget::SetBackgroundTexture(int index, const ImageRef& image,
                                        const Dovra::IntRect& source) {
    if (index < 0 || index > 1) {
        return;
    }
    backgrounds[index].SetImage(image);
    backgrounds[index].SetSourceRect(source);
}

void QCEditWidget::SetBackgroundImage(const ImageRef& image) {
    backgrounds[0].SetImage(image);
    backgrounds[1].SetImage(image);
}

void QCEditWidget::SetText(const std::u16string& value, bool resetScroll) {
    text = value;
    // Caret at the end and anchor at 0 select the whole new text, so the next typed character
    // replaces it.
    caret = static_cast<int>(text.size());
    anchor = 0;
    if (resetScroll) {
        firstVisible = 0;
    } else {
        ScrollToCursor(true);
    }
    textImageValid = false;
    Invalidate();
}

bool QCEditWidget::IsWordChar(char16_t c) const {
    // Besides basic Latin letters, digits and the underscore, the Unicode Cyrillic range counts as
    // part of a word; everything else separates words.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           (c >= 0x0410 && c <= 0x044F) || c == u'_';
}

int QCEditWidget::Width(const std::u16string& piece) const {
    Dovra::Font* font = layers[TextLayerIndex::Normal].font;
    // Measuring uses the normal layer's font alone. Without it every width is 0, and HandleKey
    // then accepts no typed or pasted characters, since it takes only those wider than 0.
    return font != nullptr ? font->MeasureString(piece) : 0;
}

int QCEditWidget::Width(int from, int to) const {
    const int length = static_cast<int>(text.size());
    from = std::clamp(from, 0, length);
    // The lower bound is the already clamped from, so the length given to substr cannot be
    // negative.
    to = std::clamp(to, from, length);
    return Width(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

int QCEditWidget::CharWidth(char16_t c) const {
    Dovra::Font* font = layers[TextLayerIndex::Normal].font;
    return font != nullptr ? font->MeasureChar(c) : 0;
}

int QCEditWidget::GetCharIndexAt(int x, int) {
    int result = 0;
    const int length = static_cast<int>(text.size());
    for (int i = firstVisible; i < length; ++i) {
        const int a = Width(firstVisible, i);
        const int b = Width(firstVisible, i + 1);
        // A position belongs after a character once it is 5 pixels or more past that character's
        // middle. With characters 10 pixels wide and nothing scrolled, x = 9 gives 0, x = 10 gives
        // 1 and x = 20 gives 2.
        if (x >= (a + b) / 2 + 5) {
            result = i + 1;
        }
    }
    return result;
}

void QCEditWidget::ScrollToCursor(bool bigSteps) {
    // Big steps bring the caret into view with some text around it, small ones move the view no
    // further than needed. With the caret at 12 and firstVisible at 25, big steps go to 15 and
    // then 5, small ones stop at 12.
    const int step = bigSteps ? 10 : 1;
    while (caret < firstVisible) {
        firstVisible = std::max(firstVisible - step, 0);
        Invalidate();
    }
    if (layers[TextLayerIndex::Normal].font == nullptr) {
        return;
    }
    const int length = static_cast<int>(text.size());
    // The text has a margin of 4 pixels on each side, hence the 8; from a width of 9 at least one
    // pixel is left. With a width of 108, characters of 10 pixels and the caret at 15, scrolling
    // from 0 stops at 10 in big steps and at 6 in small ones.
    while (boundsWidth >= 9 && Width(0, caret) - Width(0, firstVisible) >= boundsWidth - 8) {
        const int next = std::min(firstVisible + step, length - 1);
        // At the last character firstVisible can advance no further, and without this break the
        // loop would not end.
        if (next <= firstVisible) {
            break;
        }
        firstVisible = next;
        Invalidate();
    }
}

void QCEditWidget::SelectWord() {
    const int length = static_cast<int>(text.size());
    if (caret >= length) {
        return;
    }
    // The anchor walks left to the start of the word and the caret right to its last character,
    // then one past it. In "ab cde f" with the caret at 4, the anchor becomes 3 and the caret 6,
    // which selects "cde".
    anchor = caret;
    while (anchor > 0 && IsWordChar(text[static_cast<size_t>(anchor - 1)])) {
        --anchor;
    }
    while (caret < length - 1 && IsWordChar(text[static_cast<size_t>(caret + 1)])) {
        ++caret;
    }
    if (caret < length) {
        ++caret;
    }
}

// Call this only with a selection. An anchor of -1 would turn into a huge position, and erase
// would throw std::out_of_range.
void QCEditWidget::RemoveSelection() {
    const int from = std::min(caret, anchor);
    const int to = std::max(caret, anchor);
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    caret = from;
    anchor = -1;
}

void QCEditWidget::HandleKey(int key, char16_t character) {
    textImage.reset();
    if (key == KEY_SHIFT || key == KEY_CONTROL) {
        return;
    }
    if (key == KEY_ENTER || key == KEY_ESCAPE) {
        // The key goes on to the widget holding this entry's parent, when there is one.
        Dovra::WidgetContainer* holder = parent != nullptr ? parent->Parent() : nullptr;
        // The text and caret are sampled only after this call, so a handler that changes them here
        // is taken into account below.
        if (auto* widget = dynamic_cast<Dovra::Widget*>(holder)) {
            widget->OnKeyDown(key);
        }
    }
    const bool shift = manager != nullptr && manager->keyDown[KEY_SHIFT];
    const bool ctrl = manager != nullptr && manager->keyDown[KEY_CONTROL];
    bool clearSelection = !shift;
    bool changed = false;
    // The old caret position becomes the fixed end of a selection that the key may now extend. If
    // the caret does not move, anchor equals caret and is reset to -1 further down.
    if (shift && anchor == -1) {
        anchor = caret;
    }
    // The state before the edit; it becomes the undo state at the end if changed is set.
    const std::u16string entryText = text;
    const int entryCaret = caret;
    const int entryAnchor = anchor;
    const int length = static_cast<int>(text.size());
    Dovra::DovraAppBase* app = Dovra::AppInstance;

    if (character == CHAR_COPY || character == CHAR_CUT) {
        if (HasSelection()) {
            const int from = std::min(caret, anchor);
            const int to = std::max(caret, anchor);
            if (app != nullptr) {
                app->WriteClipboardText(Dovra::Narrow(
                        text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))));
            }
            if (character == CHAR_COPY) {
                // Copying keeps the selection, whereas cutting removes it together with the text.
                clearSelection = false;
            } else {
                RemoveSelection();
                changed = true;
            }
        }
    } else if (character == CHAR_PASTE) {
        std::u16string clip = app != nullptr ? Dovra::Widen(app->ReadClipboardText()) : u"";
        std::u16string pasted;
        // Only the first line of the clipboard is taken, so the entry stays on one line, and
        // characters the font gives no width are dropped.
        for (char16_t c : clip) {
            if (c == u'\r' || c == u'\n') {
                break;
            }
            if (CharWidth(c) > 0) {
                pasted += c;
            }
        }
        if (!clip.empty()) {
            if (!HasSelection()) {
                if (length + static_cast<int>(pasted.size()) < MAX_LENGTH) {
                    text.insert(static_cast<size_t>(caret), pasted);
                }
            } else {
                RemoveSelection();
                // The result may be longer than MAX_LENGTH here; the resize near the end of the
                // method trims it.
                text.insert(static_cast<size_t>(caret), pasted);
            }
            caret += static_cast<int>(pasted.size());
            changed = true;
        }
    } else if (character == CHAR_UNDO) {
        // Swapping instead of copying keeps the undone state, so a second undo brings it back.
        std::swap(text, undoText);
        std::swap(caret, undoCaret);
        std::swap(anchor, undoAnchor);
        lastEditPosition = -1;
        clearSelection = false;
    } else if (key == KEY_BACK) {
        if (!text.empty()) {
            if (HasSelection()) {
                RemoveSelection();
                changed = true;
            } else {
                const int before = caret;
                if (caret > 0) {
                    text.erase(static_cast<size_t>(caret - 1), 1);
                    --caret;
                }
                anchor = -1;
                // A run of single deletions shares one undo state. Backspace at caret 5 stores 3;
                // the next one starts at 4, which equals 3 + 1, so changed stays false and the
                // text from before the run is kept.
                changed = before != lastEditPosition + 1;
                lastEditPosition = before - 2;
            }
        }
    } else if (key == KEY_DELETE) {
        if (!text.empty()) {
            if (HasSelection()) {
                RemoveSelection();
                changed = true;
            } else {
                if (caret < length) {
                    text.erase(static_cast<size_t>(caret), 1);
                }
                // The caret stays in place while deleting forwards, so a repeated Delete at the
                // same position continues the run.
                changed = caret != lastEditPosition;
                lastEditPosition = caret;
            }
        }
    } else if (key == KEY_HOME) {
        caret = 0;
    } else if (key == KEY_END) {
        caret = length;
    } else if (key == KEY_LEFT) {
        if (ctrl) {
            while (caret > 0 && !IsWordChar(text[static_cast<size_t>(caret - 1)])) --caret;
            while (caret > 0 && IsWordChar(text[static_cast<size_t>(caret - 1)])) --caret;
        } else if (shift || !HasSelection()) {
            --caret;
        } else {
            // Without Shift, a selection collapses to its left end instead of moving the caret by
            // one.
            caret = std::min(caret, anchor);
        }
    } else if (key == KEY_RIGHT) {
        // The loops stop on the character before the next word, and the step below moves onto the
        // word. In "ab cd" with no selection and the caret at 0, they reach 1 and then 2, and the
        // final step gives 3.
        if (ctrl) {
            while (caret < length - 1 && IsWordChar(text[static_cast<size_t>(caret + 1)])) {
                ++caret;
            }
            while (caret < length - 1 && !IsWordChar(text[static_cast<size_t>(caret + 1)])) {
                ++caret;
            }
        }
        if (shift || !HasSelection()) {
            ++caret;
        } else {
            caret = std::max(caret, anchor);
        }
    } else if (character > 31 && CharWidth(character) > 0) {
        if (!HasSelection()) {
            if (length < MAX_LENGTH) {
                text.insert(static_cast<size_t>(caret), 1, character);
            }
            // Typing joins a run in the same way: a character inserted at 5 stores 5, and the next
            // one, at 6, equals 5 + 1 and leaves the undo state alone.
            changed = caret != lastEditPosition + 1;
            lastEditPosition = caret;
        } else {
            RemoveSelection();
            text.insert(static_cast<size_t>(caret), 1, character);
            changed = true;
        }
        ++caret;
        anchor = -1;
        // Scrolls in single steps while typing, ahead of the general call below, which would jump
        // by ten.
        ScrollToCursor(false);
    } else {
        // A key with no effect here, such as Enter, leaves the selection alone.
        clearSelection = false;
    }

    // This has to come before ScrollToCursor: Left at the start of the text makes the caret -1,
    // and the first loop there would never end, because firstVisible stops at 0.
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    if (caret != entryCaret) {
        blinkCounter = 0;
        caretVisible = true;
    }
    ScrollToCursor(true);
    if (clearSelection || anchor == caret) {
        anchor = -1;
    }
    // SetText applies no limit, and a paste over a selection can exceed it too, so the length is
    // enforced here.
    if (static_cast<int>(text.size()) > MAX_LENGTH) {
        text.resize(MAX_LENGTH);
        // Caret and anchor stay inside the cut text.
        caret = std::min(caret, MAX_LENGTH);
        if (anchor > MAX_LENGTH) anchor = MAX_LENGTH;
        if (anchor == caret) anchor = -1;
    }
    if (changed) {
        undoText = entryText;
        undoCaret = entryCaret;
        undoAnchor = entryAnchor;
    }
    Invalidate();
}

void QCEditWidget::OnKeyDown(int key) {
    // Codes 65 to 89 are left to OnChar, which delivers the character itself.
    if (key <= 64 || key >= 90) {
        HandleKey(key, 0);
    }
    QCCandyWidget::OnKeyDown(key);
}

// Key 0 matches no key branch, so the character alone decides. The characters that Backspace and
// Enter also produce, 8 and 13, fall to the last branch, so such a press does not act twice.
void QCEditWidget::OnChar(char16_t character) { HandleKey(0, character); }

void QCEditWidget::SetCursorMode(const char* mode) {
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app != nullptr && app->Cursors()) {
        app->Cursors()->SetMode(mode);
    }
}

void QCEditWidget::OnMouseEnter() { SetCursorMode("text"); }

void QCEditWidget::OnMouseLeave() { SetCursorMode("normal"); }

void QCEditWidget::OnMouseButtonDown(int x, int y, int, int clicks) {
    anchor = -1;
    caret = GetCharIndexAt(x, y);
    if (clicks > 1) {
        wordSelectionPending = true;
        SelectWord();
    }
    Invalidate();
    ScrollToCursor(false);
}

void QCEditWidget::OnMouseButtonUp(int x, int y, int, int) {
    // A drag that returned to its starting point has selected nothing.
    if (anchor == caret) {
        anchor = -1;
    }
    // A double click selects its word afresh at the release point, replacing whatever a drag since
    // the press made of the selection.
    if (wordSelectionPending) {
        anchor = -1;
        caret = GetCharIndexAt(x, y);
        wordSelectionPending = false;
        SelectWord();
    }
    Invalidate();
}

void QCEditWidget::OnMouseDrag(int x, int y) {
    // The first drag step fixes the anchor where the button went down.
    if (anchor == -1) {
        anchor = caret;
    }
    caret = GetCharIndexAt(x, y);
    Invalidate();
    ScrollToCursor(false);
}

void QCEditWidget::OnFocusGained() {
    QCCandyWidget::OnFocusGained();
    // Restarting the blink shows the caret at once.
    caretVisible = true;
    blinkCounter = 0;
    Invalidate();
}

void QCEditWidget::OnFocusLost() {
    QCCandyWidget::OnFocusLost();
    caretVisible = false;
    Invalidate();
}

void QCEditWidget::Invalidate() {
    QCCandyWidget::Invalidate();
    textImageValid = false;
}

void QCEditWidget::Update() {
    QCCandyWidget::Update();
    if (hasFocus) {
        ++blinkCounter;
        // The counter is raised before the test, so the caret toggles once in BLINK_PERIOD + 1
        // updates.
        if (blinkCounter > BLINK_PERIOD) {
            Invalidate();
            caretVisible = !caretVisible;
            blinkCounter = 0;
        }
    }
}

void QCEditWidget::SetBounds(int nx, int ny, int nw, int nh) {
    QCCandyWidget::SetBounds(nx, ny, nw, nh);
    // The image was made for the old size, and narrower bounds may have left the caret outside the
    // visible part.
    textImage.reset();
    ScrollToCursor(false);
}

void QCEditWidget::AcquireImages() {
    QCCandyWidget::AcquireImages();
    // The backgrounds are members of this class and are not added through AddTexture, so these
    // calls are passed on to them by hand.
    backgrounds[0].AcquireImages();
    backgrounds[1].AcquireImages();
}

void QCEditWidget::ReleaseImages() {
    QCCandyWidget::ReleaseImages();
    backgrounds[0].ReleaseImages();
    backgrounds[1].ReleaseImages();
    textImage.reset();
}

void QCEditWidget::Render() {
    textImage->ClearPixels();
    Dovra::Font* normal = layers[TextLayerIndex::Normal].font;
    const int w = boundsWidth;
    const int h = boundsHeight;
    // Drawing starts with the first visible character, so scrolling needs no offset in x. The
    // clamp matters because substr throws on a start beyond the end.
    const std::u16string shown = text.substr(
            static_cast<size_t>(std::clamp(firstVisible, 0, static_cast<int>(text.size()))));
    auto drawLayers = [&](Dovra::Graphics& g, bool hover) {
        for (const TextLayer& layer : layers) {
            if (layer.font == nullptr) {
                continue;
            }
            g.SetFont(layer.font);
            g.SetColor(hover ? layer.hoverColor : layer.color);
            // Centres the line and then goes down to the baseline: with h = 30, a font height of
            // 20 and an ascent of 15, y is 5 + 15 = 20.
            g.DrawText(shown, 4, (h - layer.font->GetHeight()) / 2 + layer.font->GetAscent());
        }
    };
    Dovra::Graphics base(textImage.get());
    base.SetFont(normal);
    {
        Dovra::Graphics g(base);
        g.SetClipRectangle(4, 0, w - 8, h);
        drawLayers(g, false);
    }
    if (normal == nullptr) {
        return;
    }
    int c = Width(0, caret) - Width(0, firstVisible);
    // Without a selection the caret is a bar 2 pixels wide. For c = 50 the range is 50 to 52 while
    // it is visible; when hidden, c becomes 52 too and the clip is empty. With a selection, the
    // edge at the caret shifts by 2 pixels as it blinks.
    const int e = HasSelection() ? Width(0, anchor) - Width(0, firstVisible) : c + 2;
    if (!caretVisible) {
        c += 2;
    }
    // Kept at 0 or more, because std::clamp requires an upper bound not below the lower one.
    const int limit = std::max(w - 8, 0);
    const int a = std::clamp(c, 0, limit);
    const int b = std::clamp(e, 0, limit);
    Dovra::Graphics g(base);
    g.SetClipRectangle(std::min(a, b) + 4, (h - normal->GetHeight()) / 2, std::abs(b - a),
                       normal->GetHeight());
    // With the focus the highlight colour fills the clip: the selection, or the caret bar when
    // nothing is selected, with the selected characters in their hover colours over it.
    if (hasFocus) {
        g.SetColor(highlightColor);
        g.FillRectangle(0, 0, w, h);
        drawLayers(g, true);
    } else {
        drawLayers(g, false);
    }
}

void QCEditWidget::Draw(Dovra::Graphics* g) {
    ApplyAlphaTint(g);
    QCTexture& disabledFace = backgrounds[1];
    // The disabled face needs an image in its first frame; otherwise a disabled entry shows the
    // normal face.
    const bool useDisabled = disabled && !disabledFace.frames.empty() &&
                             disabledFace.frames[0].Entry() != nullptr &&
                             disabledFace.frames[0].Entry()->GetImage() != nullptr;
    (useDisabled ? disabledFace : backgrounds[0]).Draw(g, Dovra::IntRect(0, 0, width, height));
    // Without a text image only the background appears. Render relies on this check, as it uses
    // the image without testing it.
    if (!PrepareTextImage(textImage, textImageValid)) {
        return;
    }
    if (!textImageValid) {
        textImageValid = true;
        Render();
    }
    g->DrawImageScaledPart(textImage.get(), Dovra::IntRect(0, 0, width, height),
                           Dovra::IntRect(0, 0, width, height));
}
