#pragma once
// The sound-effect interface: up to 256 loaded sounds by id (0..255) and the playing instances
// handed out for them. DSoundManager implements it on our DirectSound.

#include <string>

#include "platform/win32/Types.h"

namespace Dovra {

class SoundInstance;

class SoundManager {
public:
    static constexpr int kMaxSounds = 256;

    virtual ~SoundManager() = default;
    virtual bool IsReady() = 0;
    // The id holding that name, or a free id loaded with it; -1 when none is free or loading fails.
    virtual int LoadNamedSound(const std::string& name) = 0;
    // Loads a sound file (name without extension) into the id; see DSoundManagerLoad.cpp.
    virtual bool LoadSoundInto(int id, const std::string& name) = 0;
    virtual void UnloadSound(int id) = 0;
    virtual void SetEffectsVolume(double volume) = 0;
    virtual bool SetDefaultVolume(int id, double volume) = 0;
    virtual bool SetDefaultPan(int id, int pan) = 0;
    // A new instance owned by the manager; null for a bad or empty id or when every channel is busy.
    virtual SoundInstance* NewInstance(int id) = 0;
    virtual void UnloadAllSounds() = 0;
    virtual void ReleaseAllInstances() = 0;
    // The wave-out volume of the system's mixer, 0..1.
    virtual double GetSystemVolume() = 0;
    virtual void SetSystemVolume(double volume) = 0;
    virtual void SpareHook() = 0;
    virtual void SetOwnerWindow(win32::HWND window, bool windowed) = 0;
    virtual void StopAll() = 0;
    virtual int FindFreeSoundId() = 0;
    virtual int CountLoadedSounds() = 0;
};

} // namespace Dovra
