/*
 * Lays out, scrolls and paints a column of text lines. The lines are painted into an off-screen
 * picture that Draw puts on the screen; a change such as a new item or another top line clears
 * textImageValid, and the next Draw paints the picture again. The first line shown is kept both in
 * topLine and in the scroll bar's position: the bar's buttons move the position and Update copies
 * it over, while ScrollTo and a click write both. The scroll range depends on lineSpacing, the
 * height and the number of items, so a resize has to go through SetBounds.
 */
#include "engine/widgets/QCList.h"

#include <algorithm>

#include "engine/base/EngineServices.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCScrollBar.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/CodePage.h"

QCList::~QCList() { textImage.reset(); }

void QCList::Load(const XmlNode& element, EngineServices* engine) {
    // The line spacing comes first: the SetBounds of the shared attributes needs it.
    XmlGetAttrInt(element, u"line_spacing", lineSpacing);
    XmlGetAttrInt(element, u"left", leftMargin);
    ReadHexColor(element, u"sel_color", selectionColor);
    LoadAttributes(element);
    // Holds for a list without a scroll child; with one, the width is worked out again below.
    textWidth = boundsWidth - leftMargin;

    XmlNode scrollNode = element.selectSingleNode(u"element[@name=\"scroll\"]");
    if (scrollNode) {
        scrollBar = new QCScrollBar(this);
        scrollBar->Load(scrollNode, engine);
        AddNamedChild("scroll", scrollBar);
        const int scrollWidth = scrollBar->boundsWidth;
        scrollBar->SetBounds(boundsWidth - scrollWidth, 0, scrollWidth, boundsHeight);
        // With a width of 200, a margin of 10 and a bar of 16 this gives 174. The selection bar is
        // textWidth + leftMargin = 184 wide and so ends where the scroll bar begins.
        textWidth = boundsWidth - scrollWidth - leftMargin;
        QCCandyWidget* up = scrollBar->FindChild("up");
        QCCandyWidget* down = scrollBar->FindChild("down");
        QCCandyWidget* slider = scrollBar->FindChild("slider");
        const int upHeight = up != nullptr ? up->boundsHeight : 0;
        const int downHeight = down != nullptr ? down->boundsHeight : 0;
        const int sliderHeight = slider != nullptr ? slider->boundsHeight : 0;
        if (up != nullptr) up->MoveTo(0, 0);
        if (down != nullptr) down->MoveTo(0, boundsHeight - downHeight);
        // Replaces the track the bar read from its own attributes. The slider's height is taken
        // off because the track gives its top edge: with height 200, buttons of 20 and a slider of
        // 30 the track runs from 20 to 150, and at 150 the slider touches the down button at 180.
        scrollBar->trackX1 = 0;
        scrollBar->trackX2 = 0;
        scrollBar->trackY1 = upHeight;
        scrollBar->trackY2 = boundsHeight - downHeight - sliderHeight;
    }
    for (const TextAttrId& attr : kTextAttrIds) {
        TextLayer layer;
        if (ReadTextAttr(element, attr.id, layer)) {
            SetTextAttr(attr.layer, layer.font, layer.color, layer.disabledColor);
        }
    }
    AddTexture(0, LoadTextureChild(element, "normal"));
    AddTexture(1, LoadTextureChild(element, "disabled"));

    XmlNode check = element.selectSingleNode(u"texture[@id=\"check\"]");
    if (check && engine != nullptr && engine->Images()) {
        char id[128] = {};
        XmlGetAttrString(check, u"texture", id, sizeof id, win32::CP_ACP);
        checkTexture.SetImage(engine->Images()->Find(id));
        checkTexture.AcquireImages();
        Dovra::Image* image =
                checkTexture.frames.empty() ? nullptr : checkTexture.frames[0].GetImage();
        int u = 0;
        int v = 0;
        XmlGetAttrInt(check, u"u", u);
        XmlGetAttrInt(check, u"v", v);
        // Width and height start as the part of the image right of and below (u, v), and the
        // attributes can replace them: a 64 by 32 image with u = 16 starts at 48 by 32.
        int w = image != nullptr ? image->width - u : 0;
        int h = image != nullptr ? image->height - v : 0;
        XmlGetAttrInt(check, u"width", w);
        XmlGetAttrInt(check, u"height", h);
        checkTexture.SetSourceRect(Dovra::IntRect(u, v, w, h));
    }
    // Needed a second time because the bar did not exist yet when the shared attributes were
    // loaded, so its range has not been set.
    SetBounds(boundsX, boundsY, boundsWidth, boundsHeight);
}

void QCList::SetBounds(int nx, int ny, int nw, int nh) {
    visibleLines = lineSpacing > 0 ? nh / lineSpacing + 1 : 0;
    // Must come before UpdateScrollRange, which works with the stored height and not with nh.
    QCCandyWidget::SetBounds(nx, ny, nw, nh);
    if (scrollBar != nullptr) {
        UpdateScrollRange();
        scrollBar->position = 0;
    }
    textImage.reset();
}

void QCList::UpdateScrollRange() {
    if (scrollBar == nullptr) {
        return;
    }
    const int n = static_cast<int>(items.size());
    const int m =
            lineSpacing * visibleLines > boundsHeight ? n - visibleLines + 1 : n - visibleLines;
    scrollBar->SetMaximum(m > 0 ? m : 0);
    if (scrollBar->position > scrollBar->maximum) {
        scrollBar->position = scrollBar->maximum;
    }
}

void QCList::ScrollTo(int line) {
    if (scrollBar == nullptr) {
        return;
    }
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered
    // bounds. Writing topLine here as well lets callers see the new top line before the next
    // Update.
    scrollBar->position = std::clamp(line, 0, std::max(scrollBar->maximum, 0));
    if (topLine != scrollBar->position) {
        topLine = scrollBar->position;
        textImageValid = false;
    }
}

void QCList::SetSelectedIndex(int index) {
    // A negative index is stored and scrolls nothing; no line is then drawn as selected.
    selectedIndex = index;
    if (index < 0 || lineSpacing <= 0) {
        return;
    }
    // Lines that show wholly below the top line.
    const int whole = std::max(boundsHeight / lineSpacing, 1);
    if (index < topLine) {
        ScrollTo(index);
    } else if (index >= topLine + whole) {
        ScrollTo(index - whole + 1);
    }
}

void QCList::OnMouseEnter() {
    QCCandyWidget::OnMouseEnter();
    TakeFocus(true);
}

void QCList::TakeFocus(bool byPointer) {
    if (manager == nullptr) {
        return;
    }
    // A pointer passing over the list leaves the focus with a widget that shows (the name entry
    // of a dialog over the list keeps the keys typed into it); a hidden holder has none to keep.
    Dovra::Widget* holder = manager->focusWidget;
    if (byPointer && holder != nullptr && holder != this) {
        auto* shown = dynamic_cast<QCCandyWidget*>(holder);
        // A holder that is not a QCCandyWidget cannot be asked whether it shows, so it counts as
        // showing and keeps the focus.
        if (shown == nullptr || shown->IsVisibleWithParents()) {
            return;
        }
    }
    manager->MoveFocusTo(this);
}

void QCList::OnMouseWheel(int delta) {
    if (scrollBar != nullptr) {
        // A positive delta moves towards the first line: from 5, a delta of 2 asks for 3. ScrollTo
        // stops it at both ends.
        ScrollTo(scrollBar->position - delta);
    }
}

void QCList::SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                         const Dovra::RgbaColor& disabledColor) {
    if (layer < 0 || layer >= TextLayerIndex::Count) {
        return;
    }
    // The normal colour also fills the hover colour, so a list has no separate hover look.
    layers[layer] = TextLayer{font, color, color, disabledColor};
    textImageValid = false;
}

void QCList::SetBackgroundImage(const ImageRef& image) {
    for (QCTexture& spare : spareTextures) {
        spare.SetImage(image);
    }
}

void QCList::AddItem(const std::u16string& text) {
    items.push_back(text);
    textImageValid = false;
    UpdateScrollRange();
}

void QCList::ClearItems() {
    items.clear();
    textImageValid = false;
    UpdateScrollRange();
}

void QCList::OnMouseButtonDown(int, int y, int, int) {
    // Guards the division below.
    if (lineSpacing <= 0) {
        return;
    }
    const int row = y / lineSpacing;
    // A click below the last item keeps the old selection, but the check that follows still runs
    // for it.
    if (topLine + row < static_cast<int>(items.size())) {
        selectedIndex = topLine + row;
    }
    // With height 100 and spacing 30, a click at y = 95 hits row 3, which ends at 120, so the list
    // moves down one line. The position is written too, or the next Update would put the old top
    // line back.
    if (boundsHeight < (selectedIndex - topLine + 1) * lineSpacing && scrollBar != nullptr) {
        ++topLine;
        scrollBar->position = topLine;
    }
    textImageValid = false;
}

void QCList::AcquireImages() {
    QCCandyWidget::AcquireImages();
    // These textures are members of the list and not in its texture slots, so the base call does
    // not reach them.
    for (QCTexture& spare : spareTextures) {
        spare.AcquireImages();
    }
    checkTexture.AcquireImages();
}

void QCList::ReleaseImages() {
    QCCandyWidget::ReleaseImages();
    for (QCTexture& spare : spareTextures) {
        spare.ReleaseImages();
    }
    checkTexture.ReleaseImages();
    textImage.reset();
}

void QCList::Update() {
    // Catches moves made by the bar's buttons, which change only the position.
    if (scrollBar != nullptr && topLine != scrollBar->position) {
        topLine = scrollBar->position;
        textImageValid = false;
    }
    QCTexture* normal = GetTexture(0, 0);
    QCTexture* off = GetTexture(1, 0);
    // The disabled face takes over only if at least one of its frames holds an image; otherwise a
    // disabled list keeps its normal face.
    bool offUsable = false;
    if (off != nullptr) {
        for (const ImageRef& frame : off->frames) {
            if (!frame.IsEmpty()) {
                offUsable = true;
                break;
            }
        }
    }
    if (disabled && offUsable) {
        off->visible = true;
        if (normal != nullptr) normal->visible = false;
    } else {
        if (normal != nullptr) normal->visible = true;
        if (off != nullptr) off->visible = false;
    }
    QCCandyWidget::Update();
}

void QCList::Render() {
    textImage->ClearPixels();
    Dovra::Graphics g(textImage.get());
    const int h = boundsHeight;
    const int checkWidth = checkTexture.sourceRect.width;
    const int checkHeight = checkTexture.sourceRect.height;
    const int count = static_cast<int>(items.size());
    for (int i = topLine, y = 0; y < h && i < count; ++i, y += lineSpacing) {
        if (i < 0) {
            continue;
        }
        if (i == selectedIndex) {
            g.SetColor(selectionColor);
            g.FillRectangle(0, y, textWidth + leftMargin, lineSpacing);
        }
        if (i == checkedIndex) {
            checkTexture.Draw(&g, Dovra::IntRect(0, y + (lineSpacing - checkHeight) / 2, checkWidth,
                                                 checkHeight));
        }
        for (const TextLayer& layer : layers) {
            if (layer.font == nullptr) {
                continue;
            }
            g.SetColor(disabled ? layer.disabledColor : layer.color);
            g.SetFont(layer.font);
            g.SetClipRectangle(0, 0, boundsWidth, boundsHeight);
            // The y passed on is the text's baseline, with the font's height centred in the line:
            // spacing 30, font height 20 and ascent 16 put it 5 + 16 = 21 below the line's top.
            g.DrawText(items[static_cast<size_t>(i)], leftMargin,
                       y + (lineSpacing - layer.font->GetHeight()) / 2 + layer.font->GetAscent());
        }
    }
}

void QCList::Draw(Dovra::Graphics* g) {
    ApplyAlphaTint(g);
    QCCandyWidget::Draw(g);
    // Past this point Render needs a positive spacing to step down the list; with 0 every item
    // would land on the same spot.
    if (lineSpacing <= 0) {
        return;
    }
    if (!PrepareTextImage(textImage, textImageValid)) {
        return;
    }
    if (!textImageValid) {
        textImageValid = true;
        Render();
    }
    Dovra::Matrix3x3 m = ShiftedTransform();
    g->clipRect = ComputeScreenRect(m);
    g->DrawImageTransformed(textImage.get(), m, Dovra::IntRect(0, 0, boundsWidth, boundsHeight),
                            0.0f, 0.0f);
}
