#pragma once
// A scroll bar of up, down and slider buttons ("up", "down", "slider": ids 1, 2, 3) that keeps a
// position from 0 to a maximum. A press on up or down moves the position by one (no repeat); the
// slider button follows the position along the track from (x1, y1) to (x2, y2). A maximum of 0 or
// less disables up and down and hides the slider. Its clicks never reach the enclosing dialog.
// A press on its buttons, and the pointer entering it, give the focus to the list it scrolls
// (its parent), which takes the mouse wheel.

#include "engine/widgets/QCCandyWidget.h"
#include "framework/core/ButtonListener.h"

class QCButton;
class EngineServices;

class QCScrollBar : public QCCandyWidget, public Dovra::ButtonListener {
public:
    explicit QCScrollBar(QCCandyWidget* parent) : QCCandyWidget(parent) {}

    void Update() override;
    void Draw(Dovra::Graphics*) override {}
    void SetDisabled(bool disabled) override;
    void AcquireImages() override {}
    void ReleaseImages() override {}
    virtual void Load(const XmlNode& element, EngineServices* engine);
    void SetMaximum(int value);
    void OnButtonPressed(int id) override;
    void OnMouseEnter() override;

    QCButton* upButton = nullptr;
    QCButton* downButton = nullptr;
    QCButton* sliderButton = nullptr;
    int maximum = 0;
    int position = 0;
    int trackX1 = 0;
    int trackX2 = 0;
    int trackY1 = 0;
    int trackY2 = 0;

private:
    void GiveFocusToOwner(bool byPointer);
};
