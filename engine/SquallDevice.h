#pragma once
// The sound library's device: initialised once with the window that owns its output, paused while
// the application is in the background. The sound library itself comes with the audio layer;
// until then the device keeps its state only.

#include "platform/win32/Types.h"

class SquallDevice {
public:
    bool Init(win32::HWND ownerWindow) {
        owner = ownerWindow;
        initialized = true;
        return true;
    }
    // Pauses or resumes all output, music and sound effects alike.
    void SetPaused(bool pause) { paused = pause; }

    win32::HWND owner = nullptr;
    bool initialized = false;
    bool paused = false;
};

// The engine's device: created by the engine's constructor, deleted by its destructor.
extern SquallDevice* SquallDeviceInstance;
