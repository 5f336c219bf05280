/*
 * Turns a cel count and delay settings into a frame sequence with its total time.
 */
#include "framework/render/AnimationInfo.h"

namespace Dovra {

void AnimationInfo::SetFrameDelayAt(int index, int delay) {
    if (index < 0) return;
    if (perFrameDelays.size() < std::size_t(index) + 1)
        perFrameDelays.resize(std::size_t(index) + 1, 0);
    perFrameDelays[std::size_t(index)] = delay;
}

void AnimationInfo::BuildTimeline(int cels, int beginDelay, int endDelay) {
    celCount = cels > 0 ? cels : 1;
    if (frameDelay <= 0) frameDelay = 1;
    if (type == PingPong && celCount > 1) {
        // Four cels give 0 1 2 3 2 1, so neither end shows twice in a row on repeat.
        frameMap.clear();
        for (int i = 0; i < celCount; ++i) frameMap.push_back(i);
        for (int i = celCount - 2; i >= 1; --i) frameMap.push_back(i);
    }
    // From here celCount counts frames, not cels, so endDelay lands on the map's last frame.
    if (!frameMap.empty()) celCount = int(frameMap.size());
    if (beginDelay > 0) SetFrameDelayAt(0, beginDelay);
    if (endDelay > 0) SetFrameDelayAt(celCount - 1, endDelay);
    if (!perFrameDelays.empty()) {
        // Delays past the last frame are dropped; zeros added for missing ones become frameDelay
        // below.
        perFrameDelays.resize(std::size_t(celCount), 0);
        totalTime = 0;
        for (int& d : perFrameDelays) {
            if (d < 1) d = frameDelay;
            totalTime += d;
        }
    } else {
        totalTime = celCount * frameDelay;
    }
}

} // namespace Dovra
