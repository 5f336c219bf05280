#pragma once
// A column of text lines, one of them selected by a click and drawn on a coloured bar, one of
// them possibly carrying a check mark, scrolled line by line by a "scroll" child.
//
// Rules kept here:
// - visible lines = trunc(height / line spacing) + 1; the scroll maximum (items − visible + 1
//   when the last visible line is cut, else items − visible) is recomputed by SetBounds, which
//   also scrolls back to the top, and whenever lines are added or cleared, which keeps the
//   position where it is still in range: a list filled after it loaded scrolls to every line.
// - Selecting a line (SetSelectedIndex) scrolls it into view when it lies above the top line or
//   does not fit wholly below, so the selected line always shows on its bar.
// - A turn of the mouse wheel scrolls the list one line per notch (up for a notch away from the
//   player). The wheel goes to the widget holding the focus: the list takes the focus when it is
//   clicked and when a scroll button is pressed, and when the pointer enters it or its scroll bar
//   unless a widget that shows holds the focus (a name entry over the list keeps its keys).
// - A click on row r selects top line + r when there is such an item; a selected line that does
//   not fit wholly scrolls the list down one line. No listener is told.
// - The top line follows the scroll bar's position on every update, and the lines are rendered
//   again whenever it changes, so a click always selects the line that is shown under it.
// - A line spacing that is not positive gives a list without lines: nothing is drawn, no click
//   selects.
// - Without a scroll bar the text width is the list's width minus the left margin.
// - Texture slots: 0 normal, 1 disabled background; the check texture and two spare background
//   textures are the list's own.

#include <memory>
#include <string>
#include <vector>

#include "engine/media/ImageRegistry.h"
#include "engine/media/QCTexture.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/TextLayers.h"
#include "framework/render/MemoryImage.h"

class EngineServices;
class QCScrollBar;

class QCList : public QCCandyWidget {
public:
    explicit QCList(QCCandyWidget* parent) : QCCandyWidget(parent) {}
    ~QCList() override;

    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void SetBounds(int x, int y, int width, int height) override;
    void OnMouseButtonDown(int x, int y, int button, int clicks) override;
    void OnMouseEnter() override;
    void OnMouseWheel(int delta) override;
    bool TakesFocusOnClick() override { return true; }
    // Moves the keyboard focus (and so the wheel) to the list; `byPointer` leaves it with a
    // holder that shows.
    void TakeFocus(bool byPointer);
    void AcquireImages() override;
    void ReleaseImages() override;
    virtual void Load(const XmlNode& element, EngineServices* engine);
    virtual void SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                             const Dovra::RgbaColor& disabledColor);
    virtual void SetBackgroundImage(const ImageRef& image);
    virtual void AddItem(const std::u16string& text);
    virtual void ClearItems();
    virtual void SetCheckedIndex(int index) { checkedIndex = index; }
    virtual int GetSelectedIndex() const { return selectedIndex; }
    virtual void SetSelectedIndex(int index);

    QCScrollBar* ScrollBar() const { return scrollBar; }
    int TopLine() const { return topLine; }
    int VisibleLineCount() const { return visibleLines; }
    const std::vector<std::u16string>& Items() const { return items; }
    bool TextImageValid() const { return textImageValid; }
    const QCTexture& CheckTexture() const { return checkTexture; }

    Dovra::RgbaColor selectionColor{0, 0, 0, 255};
    int lineSpacing = -1;
    int leftMargin = 0;
    int textWidth = 0;

private:
    void Render();
    // The scroll maximum for the current lines and height; the position is held inside it.
    void UpdateScrollRange();
    // Scrolls so that the top line is `line`, held inside the scroll range.
    void ScrollTo(int line);

    QCScrollBar* scrollBar = nullptr;
    int topLine = 0;
    int visibleLines = 0;
    int selectedIndex = 0;
    bool textImageValid = false;
    TextLayer layers[TextLayerIndex::Count];
    QCTexture spareTextures[2];
    QCTexture checkTexture;
    int checkedIndex = -1;
    std::unique_ptr<Dovra::MemoryImage> textImage;
    std::vector<std::u16string> items;
};
