#pragma once
// One playing copy of a sound on our DirectSound: a duplicate of the id's buffer (sharing its
// data) with its own volume, pan and frequency. Without DirectSound (sound off) an instance has no
// buffer and every operation on it does nothing.
//
// Rules:
// - Applied volume = VolumeToDirectSound(volumeScale × volume × the manager's volume), sent
//   whenever one of the three changes. Applied pan = pan + panShift.
// - ShiftPitch(s) sets the frequency to 2^(s/12) × the duplicate's original frequency, limited to
//   100..100000 Hz.
// - Stop rewinds and clears autoRelease. An auto-release instance that has played and stopped
//   releases itself the next time IsReleased is asked; the manager deletes released instances.
// - Failing to duplicate the buffer is fatal: a message box "Hey" names the error (for the five
//   errors listed in DuplicateErrorName), then the program ends with exit code 1.

#include <memory>

#include "framework/core/SoundInstance.h"
#include "platform/dsound/DirectSoundBuffer.h"

namespace Dovra {

class DSoundManager;

// (log10(9v + 1) − 1) × 2333 truncated; below −2000 the sound is off (−10000).
int VolumeToDirectSound(double volume);

// The name shown for a failed duplication, or null for results that get no message box.
const char* DuplicateErrorName(dsound::HRESULT result);

class DSoundInstance : public SoundInstance {
public:
    DSoundInstance(DSoundManager* manager, dsound::IDirectSoundBuffer* sourceBuffer);
    ~DSoundInstance() override;

    void Release() override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    void ShiftPitch(double semitones) override;
    void SetVolumeScale(double scale) override;
    void SetPanShift(int panShift) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolumeScale() override;

    // Sends the volume again (the manager's volume changed).
    void ApplyVolume();
    bool AutoRelease() const { return autoRelease; }
    void SetAutoRelease(bool value) { autoRelease = value; }
    // The duplicate (null without DirectSound); for tests.
    dsound::IDirectSoundBuffer* Buffer() const { return buffer.get(); }

private:
    void ApplyPan();

    DSoundManager* manager;
    dsound::IDirectSoundBuffer* sourceBuffer; // the id's buffer, not owned
    std::unique_ptr<dsound::IDirectSoundBuffer, dsound::ComRelease> buffer;
    bool autoRelease = false;
    bool hasPlayed = false;
    bool released = false;
    int pan = 0;
    double volume = 1.0;
    int panShift = 0;
    double volumeScale = 1.0;
    unsigned baseFrequency = 44100;
};

} // namespace Dovra
