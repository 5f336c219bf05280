#pragma once
// Stand-in until the application object lands: only the three calls the widget tree makes.
// The application object's own header replaces this file whole.
#include "framework/core/Fraction.h"
#include "framework/render/IntRect.h"

namespace Dovra {

class Graphics;

class DovraAppBase {
public:
    virtual ~DovraAppBase() = default;
    void SelectCursor(int id) { currentCursor = id; }
    bool Uses3DRendering() { return false; }
    virtual void DrawAfterWidgets(Graphics*) {}
    int currentCursor = 0;

    // --- What the display reads and writes (same names and defaults as the full class) ---
    virtual void OnFresh3DTestResult() {}
    int screenWidth = 800;
    int screenHeight = 600;
    int colorDepth = 32;
    bool inPopup = false;
    bool flipInFullScreen = true;
    bool vsyncUnusable = false;
    bool waitForVSync = false;
    bool sleepForVSync = true;
    bool adopt3DWhenAdvised = true;
    bool run3DTest = true;
    int minVideoMemory3D = 6;
    int recVideoMemory3D = 14;
    bool widenToDisplayAspect = false;
    bool correctAspect = false;
    IntRect presentationRect{0, 0, 0, 0};
    Fraction aspectRatio{4, 3};
};

} // namespace Dovra
