#pragma once
// A channel of one sound that its owner starts, stops and pauses itself (the boss's steps, the
// workers' working sounds). Made by SoundBank::CreateChannel; deleting it stops what it plays.
//
// Play starts the library channel again while it still exists, else starts a new one (looping
// when the sound loops). Pauses nest as the entry's do, and a resume with no pause open does
// nothing.

class SoundEntry;

class SoundChannel {
public:
    explicit SoundChannel(SoundEntry* entry) : sound(entry) {}
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;
    ~SoundChannel();

    void Play();
    void Stop();
    void Pause();
    void Resume();

    SoundEntry* sound;
    int channel = 0; // the library channel of the last start; 0 before the first
    int pauseCount = 0;
};
