/*
 * Plays one sound through its own duplicate of a source buffer, so its volume, pan and pitch are
 * separate from other copies. Setters store their value and push the combined result to the
 * buffer. A finished auto-release sound is marked released only when IsReleased is polled. Without
 * a buffer, the calls that would touch it do nothing.
 */
#include "framework/core/DSoundInstance.h"

#include <cmath>

#include "framework/core/DSoundManager.h"
#include "framework/core/DovraAppBase.h"
#include "platform/win32/MessageBox.h"

namespace Dovra {

// Maps linear volume to DirectSound's hundredths of a decibel: 1.0 gives 0, 0.5 gives -605, and
// anything below about 0.043 becomes -10000, which is silence.
int VolumeToDirectSound(double volume) {
    const int a = static_cast<int>((std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0);
    return a < -2000 ? -10000 : a;
}

const char* DuplicateErrorName(dsound::HRESULT result) {
    switch (result) {
    case dsound::DSERR_INVALIDPARAM:
        return "DSERR_INVALIDPARAM";
    case dsound::DSERR_OUTOFMEMORY:
        return "DSERR_OUTOFMEMORY";
    case dsound::DSERR_ALLOCATED:
        return "DSERR_ALLOCATED";
    case dsound::DSERR_UNINITIALIZED:
        return "DSERR_UNINITIALIZED";
    case dsound::DSERR_INVALIDCALL:
        return "DSERR_INVALIDCALL";
    default:
        return nullptr;
    }
}

DSoundInstance::DSoundInstance(DSoundManager* manager, dsound::IDirectSoundBuffer* sourceBuffer)
    : manager(manager), sourceBuffer(sourceBuffer) {
    if (sourceBuffer == nullptr) {
        return;
    }
    dsound::IDirectSoundBuffer* duplicate = nullptr;
    const dsound::HRESULT hr = manager->Device()->DuplicateSoundBuffer(sourceBuffer, &duplicate);
    // A result without a listed name exits with no message box.
    if (dsound::FAILED(hr)) {
        // Without its copy the sound cannot play; the program treats this as fatal.
        if (const char* name = DuplicateErrorName(hr)) {
            win32::MessageBoxA(nullptr, name, "Hey", win32::MB_OK);
        }
        ExitNow(1);
    }
    buffer.reset(duplicate);
    dsound::DWORD frequency = 0;
    if (dsound::SUCCEEDED(buffer->GetFrequency(&frequency))) {
        baseFrequency = frequency;
    }
    ApplyVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::ApplyVolume() {
    if (buffer) {
        // The manager's effects volume is read only here, so a later change to it is not heard
        // until this runs again.
        buffer->SetVolume(VolumeToDirectSound(volumeScale * volume * manager->EffectsVolume()));
    }
}

void DSoundInstance::ApplyPan() {
    if (buffer) {
        buffer->SetPan(pan + panShift);
    }
}

void DSoundInstance::Release() {
    Stop();
    released = true;
}

void DSoundInstance::SetVolume(double value) {
    volume = value;
    ApplyVolume();
}

void DSoundInstance::SetPan(int value) {
    pan = value;
    ApplyPan();
}

void DSoundInstance::ShiftPitch(double semitones) {
    if (!buffer) {
        return;
    }
    // Starts from baseFrequency, not the current rate, so repeated shifts do not add up; 12
    // semitones take 22050 to about 44100.
    double f = std::pow(1.0594630943592953, semitones) * static_cast<double>(baseFrequency);
    f = f < 100.0 ? 100.0 : (f > 100000.0 ? 100000.0 : f);
    buffer->SetFrequency(static_cast<dsound::DWORD>(f));
}

void DSoundInstance::SetVolumeScale(double scale) {
    volumeScale = scale;
    ApplyVolume();
}

void DSoundInstance::SetPanShift(int value) {
    panShift = value;
    ApplyPan();
}

bool DSoundInstance::Play(bool looping, bool autoReleaseWanted) {
    // Must come before the assignments below, because Stop clears autoRelease.
    Stop();
    hasPlayed = true;
    autoRelease = autoReleaseWanted;
    if (!buffer) {
        return false;
    }
    return dsound::SUCCEEDED(buffer->Play(0, 0, looping ? dsound::DSBPLAY_LOOPING : 0));
}

void DSoundInstance::Stop() {
    if (buffer) {
        buffer->Stop();
        buffer->SetCurrentPosition(0);
        autoRelease = false;
    }
}

bool DSoundInstance::IsPlaying() {
    if (!hasPlayed || !buffer) {
        return false;
    }
    dsound::DWORD status = 0;
    return dsound::SUCCEEDED(buffer->GetStatus(&status)) &&
           (status & dsound::DSBSTATUS_PLAYING) != 0;
}

bool DSoundInstance::IsReleased() {
    // With auto-release on, a Play that failed also ends here, since hasPlayed is set before the
    // buffer is started. A sound halted by Stop has lost the flag and needs an explicit Release.
    if (!released && autoRelease && hasPlayed && !IsPlaying()) {
        Release();
    }
    return released;
}

double DSoundInstance::GetVolumeScale() { return volumeScale; }

} // namespace Dovra
