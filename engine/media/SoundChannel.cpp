/*
 * Drives one library channel of a sound for an owner that needs control beyond a single start.
 * Play records the channel id that Stop, Pause and Resume then act on.
 */
#include "engine/media/SoundChannel.h"

#include "engine/media/SoundBank.h"
#include "engine/media/SoundEntry.h"
#include "engine/media/SquallDevice.h"
#include "platform/squall/Squall.h"

using namespace squall;

SoundChannel::~SoundChannel() { Stop(); }

void SoundChannel::Play() {
    if (!SquallDevice::Ready()) {
        return;
    }
    // A status of 0 means there is no channel to start again, so a new one is made at the current
    // sound volume.
    if (SQUALL_Channel_Status(channel) != 0) {
        SQUALL_Channel_Start(channel);
        return;
    }
    channel = SQUALL_Sample_PlayEx(sound->sample, sound->loop ? 1 : 0, sound->group, 1, 0,
                                   SoundBank::Volume(), 44100, 50);
}

void SoundChannel::Stop() {
    if (SquallDevice::Ready() && SQUALL_Channel_Status(channel) != 0) {
        SQUALL_Channel_Stop(channel);
    }
}

void SoundChannel::Pause() {
    if (pauseCount == 0 && SquallDevice::Ready()) {
        SQUALL_Channel_Pause(channel, 1);
    }
    ++pauseCount;
}

void SoundChannel::Resume() {
    if (pauseCount == 0) {
        return;
    }
    // With two pauses open, the first resume lowers the count to 1 and the second lets the channel
    // go.
    if (--pauseCount == 0 && SquallDevice::Ready()) {
        SQUALL_Channel_Pause(channel, 0);
    }
}
