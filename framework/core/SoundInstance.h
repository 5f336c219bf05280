#pragma once
// One playing copy of a loaded sound with its own volume, pan and pitch. Instances come from
// SoundManager::NewInstance and belong to the manager: the user calls Release (or plays with
// autoRelease) when done, and the manager deletes released instances when it needs their channel
// or sweeps.

namespace Dovra {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void Release() = 0;
    // 0..1 (times the volume scale and the manager's effects volume).
    virtual void SetVolume(double volume) = 0;
    // DirectSound units, -10000 (left) .. 10000 (right), plus the pan shift.
    virtual void SetPan(int pan) = 0;
    virtual void ShiftPitch(double semitones) = 0;
    virtual void SetVolumeScale(double scale) = 0;
    virtual void SetPanShift(int panShift) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolumeScale() = 0;
};

} // namespace Dovra
