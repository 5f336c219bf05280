#pragma once
// A two-state box with a face per state for normal, hover and disabled: "normal", "over",
// "disabled" and "check_normal", "check_over", "check_disabled", all six in slot 0. A release of
// any mouse button over the box toggles it (the press does nothing); no listener is told. A face
// that is absent shows nothing; an absent or empty over face falls back to the normal one.

#include "engine/widgets/QCCandyWidget.h"

class EngineServices;

class QCCheckBox : public QCCandyWidget {
public:
    explicit QCCheckBox(QCCandyWidget* parent) : QCCandyWidget(parent) {}

    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void OnMouseEnter() override { Invalidate(); }
    void OnMouseLeave() override { Invalidate(); }
    void OnMouseButtonUp(int x, int y, int button, int clicks) override;
    virtual void SetChecked(bool on) {
        checked = on;
        Invalidate();
    }
    virtual void Load(const XmlNode& element, EngineServices* engine);
    virtual bool IsChecked() const { return checked; }

    bool checked = false;
    // normal, over, disabled of the checked and of the unchecked state; owned by the slot map.
    QCTexture* checkedFaces[3] = {nullptr, nullptr, nullptr};
    QCTexture* uncheckedFaces[3] = {nullptr, nullptr, nullptr};
};
