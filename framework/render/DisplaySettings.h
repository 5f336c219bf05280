#pragma once
// What the program asks of the display, handed to DDInterface::Init as a value: the display
// never reads its owner's fields. The defaults are those of a display without an owner (a tool,
// a benchmark). How frames are presented may change between frames (DDInterface::SetPresentOptions).

#include <functional>
#include <string>

#include "framework/base/Fraction.h"

namespace Dovra {

struct PresentOptions {
    // Wait for the vertical blank before copying (unless the loop sleeps for it instead).
    bool waitForVSync = false;
    bool sleepForVSync = true;
    // Full screen flips the back buffer; otherwise, and while a system message box is up, it
    // copies to the primary surface.
    bool flipInFullScreen = true;
    bool popupShown = false;
};

struct DisplaySettings {
    int width = 800;
    int height = 600;
    int colorDepth = 32;
    // A window narrower than aspectRatio grows to it when correctAspect is set; a corrected
    // window or full screen draws over the whole wider area when widenToDisplayAspect is set.
    Fraction aspectRatio{4, 3};
    bool correctAspect = false;
    bool widenToDisplayAspect = false;
    // The hardware test: run it, and take Direct3D when it advises so. A 3D choice the player
    // stored outlives an advising verdict: adoption applies only when none is stored, or when the
    // verdict is fresh (it replaces the stored choice). A failing verdict turns 3D off either way.
    bool run3DTest = false;
    bool adopt3DWhenAdvised = false;
    bool stored3DChoice = false;
    int minVideoMemory3D = 6;
    int recVideoMemory3D = 14;
    PresentOptions present;
    // Called during Init, right after a hardware test that ran for the first time on this machine.
    std::function<void()> onFreshHardwareVerdict;
    // What the Direct3D renderer asks of its owner: whether the window is minimised (draws are
    // skipped then), and where a failure text is kept (the value "Test3D\RuntimeError").
    std::function<bool()> windowIconic;
    std::function<void(const std::string& valueName, const std::string& text)> storeRegistryString;
    // What the hardware test asks: whether a demo is being played back, the demo's hand-over of
    // the verdict (recorded or replaced), and the registry key of its cache.
    std::function<bool()> playingDemo;
    std::function<void(std::string&)> demoSyncString;
    std::function<void(bool&)> demoSyncBool;
    std::string registryKey;
};

} // namespace Dovra
