#pragma once
// One music stream of the music manager: its file, and while it plays its sample, its channel and
// how far it has faded in (0 to 1). The fade workers change these on the mixing thread, always with
// the sound library held; the main thread touches a stream's fields only when no worker is set
// on its channel, or after taking the worker off (which waits for a running worker call).

#include <atomic>
#include <string>

struct MusicStream {
    std::string path;
    std::atomic<int> sample{0}; // 0 until first played
    std::atomic<int> channel{0};
    std::atomic<float> fade{0.0f};
};
