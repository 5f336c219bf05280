#pragma once
// A horizontal value slider made of a background label "back", a bar "bar" and a thumb label
// "thumb". A press inside the mouse zone sets the value once (no dragging): left of the first
// dead zone 0, right of width − the second dead zone the maximum, else proportional. The bar
// shows the value and the thumb moves along its track from its loaded x to width − that x.
// Every child of a slider lets clicks through to it. A mouse zone without width gives the
// dead-zone answers only (a click inside the zone proper changes nothing).

#include "engine/widgets/QCCandyWidget.h"

class QCBar;
class EngineServices;
class QCText;

class QCSlider : public QCCandyWidget {
public:
    explicit QCSlider(QCCandyWidget* parent) : QCCandyWidget(parent) {}

    void Update() override;
    void OnMouseButtonDown(int x, int y, int button, int clicks) override;
    void AcquireImages() override {}
    void ReleaseImages() override {}
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    virtual void Load(const XmlNode& element, EngineServices* engine);
    virtual void SetMaximum(int value);
    virtual void SetValue(int value);
    virtual int GetValue() const { return value; }

    int maximum = 0;
    int value = 0;
    QCBar* bar = nullptr;
    QCText* thumb = nullptr;
    QCText* back = nullptr;
    int zoneX = 0;
    int zoneY = 0;
    int zoneWidth = 0;
    int zoneHeight = 0;
    int deadZoneLeft = 0;
    int deadZoneRight = 0;
    int thumbStartX = 0;
};
