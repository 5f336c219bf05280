#pragma once
// The engine's single-line text entry (the profile name box): at most 15 characters, a blinking
// caret, a selection in the highlight colour, horizontal scrolling that keeps the caret in view,
// Shift selection, Ctrl word jumps, copy, cut and paste through the application's clipboard and
// a one-level undo.
//
// Rules kept here:
// - Keys are Windows virtual-key codes and characters UTF-16 code units. Letters 'A'..'Y' (65..89)
//   arrive only as characters; Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+Z arrive as the control
//   characters 3, 24, 22 and 26.
// - Consecutive typing, and consecutive Backspaces or Deletes, form one undo step: the undo state
//   is taken only when an edit starts away from the last one. Ctrl+Z swaps the text with it, so a
//   second Ctrl+Z redoes.
// - A full text takes no typed character (the caret still moves on) and no paste unless a
//   selection is replaced; a replacement may overflow and is then cut to 15, caret and anchor
//   with it.
// - Enter and Escape go on to the key handler of the widget that holds this entry's parent, when
//   there is such a widget (the widget manager is not one).
// - Characters the normal font cannot draw (width 0) are never taken; without a normal font no
//   character is.
// - The text is drawn into a picture of the widget's size only when it changed (an edit, a blink,
//   the focus, new attributes, a new size). The system caret of tablet computers is not used.
// - The highlight colour fills the selection and the caret bar (2 pixels wide); the data chooses
//   one that stands out from the box it is drawn on.

#include <memory>
#include <string>

#include "engine/media/ImageRegistry.h"
#include "engine/media/QCTexture.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/TextLayers.h"
#include "framework/render/MemoryImage.h"

class EngineServices;

class QCEditWidget : public QCCandyWidget {
public:
    static constexpr int MAX_LENGTH = 15;
    static constexpr int BLINK_PERIOD = 40;

    explicit QCEditWidget(QCCandyWidget* parent) : QCCandyWidget(parent) {}
    ~QCEditWidget() override;

    virtual void HandleKey(int key, char16_t character);
    virtual void SelectWord();
    virtual void Load(const XmlNode& element, EngineServices* engine);
    virtual void SetBackgroundTexture(int index, const ImageRef& image,
                                      const Dovra::IntRect& source);
    virtual void SetBackgroundImage(const ImageRef& image);
    virtual void SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                             const Dovra::RgbaColor& hoverColor);
    virtual void SetText(const std::u16string& text, bool resetScroll);
    virtual bool IsWordChar(char16_t c) const;
    virtual int GetCharIndexAt(int x, int y);
    virtual void ScrollToCursor(bool bigSteps);

    void Invalidate() override;
    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void SetBounds(int x, int y, int width, int height) override;
    bool TakesFocusOnClick() override { return true; }
    void OnFocusGained() override;
    void OnFocusLost() override;
    void OnChar(char16_t character) override;
    void OnKeyDown(int key) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseButtonDown(int x, int y, int button, int clicks) override;
    void OnMouseButtonUp(int x, int y, int button, int clicks) override;
    void OnMouseDrag(int x, int y) override;
    void AcquireImages() override;
    void ReleaseImages() override;

    const std::u16string& Text() const { return text; }
    int Caret() const { return caret; }
    int Anchor() const { return anchor; }
    int FirstVisible() const { return firstVisible; }
    bool CaretVisible() const { return caretVisible; }
    const std::u16string& UndoText() const { return undoText; }

    Dovra::RgbaColor highlightColor{0, 0, 0, 255};

private:
    bool HasSelection() const { return anchor != -1 && anchor != caret; }
    // Removes the selected characters; caret to the selection's start, no anchor.
    void RemoveSelection();
    // Width of text[from, to) in the normal font (0 without one).
    int Width(int from, int to) const;
    int Width(const std::u16string& piece) const;
    int CharWidth(char16_t c) const;
    void SetCursorMode(const char* mode);
    void Render();

    std::u16string text;
    TextLayer layers[TextLayerIndex::Count];
    QCTexture backgrounds[2];
    std::unique_ptr<Dovra::MemoryImage> textImage;
    bool textImageValid = false;
    bool caretVisible = false;
    bool wordSelectionPending = false;
    int caret = 0;
    int anchor = -1;
    int blinkCounter = 0;
    int firstVisible = 0;
    std::u16string undoText;
    int undoCaret = 0;
    int undoAnchor = 0;
    int lastEditPosition = 0;
    EngineServices* engine = nullptr;
};
