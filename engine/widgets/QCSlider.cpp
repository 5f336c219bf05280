/*
 * Turns a press into a value and shows that value through a bar and a thumb. SetValue and
 * SetMaximum pass their number on to the bar at once, while the thumb is placed by Update, which
 * also brings the value into 0 to maximum. AddNamedChild fills the child pointers, so any of them
 * may be null.
 */
#include "engine/widgets/QCSlider.h"

#include "engine/widgets/QCBar.h"
#include "engine/widgets/QCText.h"

void QCSlider::Load(const XmlNode& element, EngineServices* engine) {
    LoadAttributes(element);
    XmlGetAttrInt(element, u"mz_x", zoneX);
    XmlGetAttrInt(element, u"mz_y", zoneY);
    XmlGetAttrInt(element, u"mz_width", zoneWidth);
    XmlGetAttrInt(element, u"mz_height", zoneHeight);
    XmlGetAttrInt(element, u"mz_dz1", deadZoneLeft);
    XmlGetAttrInt(element, u"mz_dz2", deadZoneRight);
    if (XmlNode node = element.selectSingleNode(u"element[@name=\"back\"]")) {
        auto* text = new QCText(this, engine);
        text->Load(node, engine);
        AddNamedChild("back", text);
    }
    if (XmlNode node = element.selectSingleNode(u"element[@name=\"bar\"]")) {
        auto* segments = new QCBar(this);
        segments->Load(node, engine);
        AddNamedChild("bar", segments);
    }
    if (XmlNode node = element.selectSingleNode(u"element[@name=\"thumb\"]")) {
        auto* text = new QCText(this, engine);
        text->Load(node, engine);
        // Taken before Update first moves the thumb, since it fixes both ends of the track.
        thumbStartX = text->boundsX;
        AddNamedChild("thumb", text);
    }
}

void QCSlider::AddNamedChild(const std::string& name, QCCandyWidget* child) {
    if (name == "back") {
        back = dynamic_cast<QCText*>(child);
    } else if (name == "bar") {
        bar = dynamic_cast<QCBar*>(child);
    } else if (name == "thumb") {
        thumb = dynamic_cast<QCText*>(child);
    }
    child->mouseVisible = false;
    QCCandyWidget::AddNamedChild(name, child);
}

void QCSlider::SetMaximum(int number) {
    maximum = number;
    if (bar != nullptr) bar->SetMaximum(number);
}

void QCSlider::SetValue(int number) {
    value = number;
    if (bar != nullptr) bar->SetValue(number);
}

void QCSlider::OnMouseButtonDown(int x, int y, int, int) {
    Invalidate();
    if (y < zoneY || y > zoneY + zoneHeight || x < zoneX || x > zoneX + zoneWidth) {
        return;
    }
    // The dead zones are measured from the widget's edges, not the zone's, and count only for
    // presses inside the zone.
    if (x > boundsWidth - deadZoneRight) {
        SetValue(maximum);
    } else if (x < deadZoneLeft) {
        SetValue(0);
    } else if (zoneWidth > 0) {
        // With zoneX 10, width 100 and maximum 20, a press at 35 gives 0.25 * 20 = 5.
        SetValue(static_cast<int>(static_cast<float>(x - zoneX) / static_cast<float>(zoneWidth) *
                                  static_cast<float>(maximum)));
    }
}

void QCSlider::Update() {
    QCCandyWidget::Update();
    if (!IsVisibleWithParents()) {
        return;
    }
    if (value < 0) value = 0;
    if (value > maximum) value = maximum;
    if (maximum == 0 || thumb == nullptr) {
        return;
    }
    // With width 200, start 10 and a thumb of 20 the track is 180. Value 5 of 20 gives 45 - 10 =
    // 35, so the thumb moves to 45 and its centre to 55; at the maximum 170 is cut to 160.
    const int track = boundsWidth - 2 * thumbStartX;
    int d = static_cast<int>(static_cast<float>(track) *
                             (static_cast<float>(value) / static_cast<float>(maximum))) -
            thumb->boundsWidth / 2;
    if (d < 0) d = 0;
    if (d > track - thumb->boundsWidth) d = track - thumb->boundsWidth;
    thumb->MoveTo(thumbStartX + d, thumb->boundsY);
}
