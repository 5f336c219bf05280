#pragma once
// The sound-effect manager. This build keeps it silent: ids and instances are not handed out, and
// the volumes are only stored, so everything above runs unchanged without a mixer.

#include "platform/win32/Types.h"

namespace Dovra {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void SetPanShift(int pan) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
};

class DSoundManager {
public:
    DSoundManager(win32::HWND window, bool useFmod);
    virtual ~DSoundManager();

    virtual SoundInstance* NewInstance(int soundId);
    virtual void SetEffectsVolume(double volume);
    virtual double GetSystemVolume();
    virtual void SetSystemVolume(double volume);
    virtual void StopAll();
    virtual void SetOwnerWindow(win32::HWND window, bool windowed);

    double effectsVolume = 1.0;
    double systemVolume = 1.0;
    win32::HWND ownerWindow = nullptr;
};

} // namespace Dovra
