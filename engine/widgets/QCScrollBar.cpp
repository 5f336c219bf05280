/*
 * Turns presses on its buttons into a line position and places the slider to match. Load creates
 * the buttons with the bar as their listener, OnButtonPressed steps the position, and Update holds
 * it in range and moves the slider. The owning list sets the maximum and reads the position in its
 * own Update; the bar does not notify it.
 */
#include "engine/widgets/QCScrollBar.h"

#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCList.h"
#include "framework/base/StringHelpers.h"

void QCScrollBar::Load(const XmlNode& element, EngineServices* engine) {
    LoadAttributes(element);
    XmlGetAttrInt(element, u"distx1", trackX1);
    XmlGetAttrInt(element, u"disty1", trackY1);
    XmlGetAttrInt(element, u"distx2", trackX2);
    XmlGetAttrInt(element, u"disty2", trackY2);
    static const char* const kNames[3] = {"up", "down", "slider"};
    QCButton** fields[3] = {&upButton, &downButton, &sliderButton};
    for (int i = 0; i < 3; ++i) {
        std::u16string path = Dovra::FormatWideText(u"element[@name=\"%S\"]", kNames[i]);
        XmlNode node = element.selectSingleNode(path);
        if (!node) {
            // A missing button leaves its field null, which the other methods check for.
            continue;
        }
        auto* button = new QCButton(this, i + 1, this);
        button->Load(node, engine);
        *fields[i] = button;
        AddNamedChild(kNames[i], button);
    }
}

void QCScrollBar::SetMaximum(int value) {
    maximum = value;
    SetDisabled(value <= 0);
}

void QCScrollBar::SetDisabled(bool off) {
    if (upButton != nullptr) upButton->SetDisabled(off);
    if (downButton != nullptr) downButton->SetDisabled(off);
    if (sliderButton != nullptr) {
        if (off) {
            sliderButton->Hide();
        } else {
            sliderButton->Show();
        }
    }
}

// Takes the focus even from a widget that shows, unlike the pointer entering. The slider's id 3
// does nothing more.
void QCScrollBar::OnButtonPressed(int id) {
    GiveFocusToOwner(false);
    if (id == 1 && position > 0) {
        --position;
    } else if (id == 2 && position < maximum) {
        ++position;
    }
}

void QCScrollBar::Update() {
    QCCandyWidget::Update();
    if (position < 0) position = 0;
    if (position > maximum) position = maximum;
    // A maximum of 0 would divide by zero. Position 3 of 12 on a track from 20 to 150 gives 20 +
    // 32 = 52.
    if (maximum != 0 && sliderButton != nullptr) {
        float t = static_cast<float>(position) / static_cast<float>(maximum);
        sliderButton->MoveTo(trackX1 + static_cast<int>(t * static_cast<float>(trackX2 - trackX1)),
                             trackY1 + static_cast<int>(static_cast<float>(trackY2 - trackY1) * t));
    }
}

void QCScrollBar::OnMouseEnter() {
    QCCandyWidget::OnMouseEnter();
    GiveFocusToOwner(true);
}

void QCScrollBar::GiveFocusToOwner(bool byPointer) {
    if (auto* list = dynamic_cast<QCList*>(ParentWidget())) {
        list->TakeFocus(byPointer);
    }
}
