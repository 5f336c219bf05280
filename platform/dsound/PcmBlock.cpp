/*
 * Builds the sample blocks that voices play from. Make allocates zeroed storage with room for the
 * guard frames; FromPcm and Copy build on it and pass its null result on. Whoever writes samples
 * afterwards must call FillGuard again before the block is played.
 */
#include "platform/dsound/PcmBlock.h"

#include <cstring>

namespace dsound {

std::unique_ptr<PcmBlock> PcmBlock::Make(int channels, uint32_t frames) {
    if ((channels != 1 && channels != 2) || frames > 0x7FFFFFF0u) {
        return nullptr;
    }
    const size_t count = (static_cast<size_t>(frames) + kGuardFrames) * channels;
    auto* samples = static_cast<int16_t*>(std::calloc(count, sizeof(int16_t)));
    if (samples == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<PcmBlock>(new PcmBlock(channels, frames, samples));
}

std::unique_ptr<PcmBlock> PcmBlock::FromPcm(const uint8_t* data, size_t bytes, int channels,
                                            int bitsPerSample) {
    if ((bitsPerSample != 8 && bitsPerSample != 16) || (data == nullptr && bytes != 0) ||
        (channels != 1 && channels != 2)) {
        return nullptr;
    }
    // A frame of 16-bit stereo is 4 bytes, so 10 bytes give 2 frames and the last 2 bytes are
    // dropped.
    const size_t frames = bytes / (static_cast<size_t>(channels) * bitsPerSample / 8);
    // Tested at full width, before the cast below could cut a huge count down to a small one.
    if (frames > 0x7FFFFFF0u) {
        return nullptr;
    }
    std::unique_ptr<PcmBlock> block = Make(channels, static_cast<uint32_t>(frames));
    if (!block) {
        return nullptr;
    }
    const size_t count = frames * channels;
    if (bitsPerSample == 16) {
        std::memcpy(block->samples_, data, count * sizeof(int16_t));
    } else {
        for (size_t i = 0; i < count; ++i) {
            block->samples_[i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
        }
    }
    block->FillGuard();
    return block;
}

std::unique_ptr<PcmBlock> PcmBlock::Copy() const {
    std::unique_ptr<PcmBlock> copy = Make(channels_, frames_);
    if (copy) {
        // The guard frames are copied too, so the copy is playable as it is.
        std::memcpy(copy->samples_, samples_,
                    (static_cast<size_t>(frames_) + kGuardFrames) * channels_ * sizeof(int16_t));
    }
    return copy;
}

void PcmBlock::FillGuard() {
    for (uint32_t g = 0; g < kGuardFrames; ++g) {
        for (int c = 0; c < channels_; ++c) {
            // An empty block has no last frame to repeat, so its guards are silent.
            samples_[(static_cast<size_t>(frames_) + g) * channels_ + c] =
                    frames_ == 0 ? 0 : samples_[(static_cast<size_t>(frames_) - 1) * channels_ + c];
        }
    }
}

} // namespace dsound
