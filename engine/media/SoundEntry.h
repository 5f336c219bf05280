#pragma once
// One sound effect of the bank: its sample in the sound library, its file, its channel group and
// whether it loops on channels. Owned by the bank.
//
// Pauses of the whole sample nest: only the first pause holds the sample's channels and only the
// resume that balances it lets them go. A resume with no pause open does nothing, so an
// unbalanced resume cannot eat the next pause.

#include <string>

class SoundEntry {
public:
    // A non-looping start at the bank's sound volume in the entry's group.
    void Play();
    void Stop();
    void Pause();
    void Resume();

    int sample = 0; // the library's sample id as it gave it; 0 when not loaded
    std::string path;
    int group = 0;
    bool loop = false;
    int pauseCount = 0;
};
