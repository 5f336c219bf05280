/*
 * Starts, stops and pauses one sample as a whole, across the channels playing it.
 */
#include "engine/media/SoundEntry.h"

#include "engine/media/SoundBank.h"
#include "engine/media/SquallDevice.h"
#include "platform/squall/Squall.h"

void SoundEntry::Play() {
    if (SquallDevice::Ready()) {
        // Looping is off here whatever the entry's loop flag says; SoundChannel is what reads the
        // flag.
        squall::SQUALL_Sample_PlayEx(sample, 0, group, 1, 0, SoundBank::Volume(), 44100, 50);
    }
}

void SoundEntry::Stop() {
    if (SquallDevice::Ready()) {
        squall::SQUALL_Sample_Stop(sample);
    }
}

void SoundEntry::Pause() {
    if (pauseCount == 0 && SquallDevice::Ready()) {
        squall::SQUALL_Sample_Pause(sample, 1);
    }
    // The count rises even when the device is not ready, so later resumes still balance.
    ++pauseCount;
}

void SoundEntry::Resume() {
    if (pauseCount == 0) {
        return;
    }
    if (--pauseCount == 0 && SquallDevice::Ready()) {
        squall::SQUALL_Sample_Pause(sample, 0);
    }
}
