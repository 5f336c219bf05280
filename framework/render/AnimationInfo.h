#pragma once
// How the cels of an animated image form a timeline. Delays are in the manifest's own units.

#include <cstddef>
#include <vector>

namespace Dovra {

class AnimationInfo {
public:
    enum Type : int { None = 0, Once = 1, PingPong = 2, Loop = 3 };

    int type = None;
    int frameDelay = 1;
    int celCount = 1;
    std::vector<int> perFrameDelays; // an entry below 1 stands for frameDelay
    std::vector<int> frameMap;       // cel shown by each frame
    int totalTime = 0;

    AnimationInfo() = default;
    void CopyFrom(const AnimationInfo& other) { *this = other; }

    // Grows the per-frame delays to index + 1 entries when shorter (new entries 0).
    void SetFrameDelayAt(int index, int delay);

    // Called once after type, frame delay, per-frame delays and frame map are set.
    void BuildTimeline(int cels, int beginDelay, int endDelay);
};

} // namespace Dovra
