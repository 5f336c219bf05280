#include "platform/dsound/PcmBlock.h"

#include <cstring>

namespace dsound {

PcmBlock::PcmBlock(int channels, uint32_t frames) : channels_(channels), frames_(frames) {
    const size_t count = (static_cast<size_t>(frames) + kGuardFrames) * channels;
    storage_.assign(count + 4, 0.0f);
    auto address = reinterpret_cast<uintptr_t>(storage_.data());
    samples_ = storage_.data() + ((16 - (address & 15)) & 15) / sizeof(float);
}

namespace {

void FillGuard(float* samples, uint32_t frames, int channels) {
    for (uint32_t g = 0; g < PcmBlock::kGuardFrames; ++g) {
        for (int c = 0; c < channels; ++c) {
            samples[(static_cast<size_t>(frames) + g) * channels + c] =
                    frames == 0 ? 0.0f : samples[(static_cast<size_t>(frames) - 1) * channels + c];
        }
    }
}

} // namespace

std::unique_ptr<PcmBlock> PcmBlock::FromPcm(const uint8_t* data, size_t bytes, int channels,
                                            int bitsPerSample) {
    if ((channels != 1 && channels != 2) || (bitsPerSample != 8 && bitsPerSample != 16) ||
        (data == nullptr && bytes != 0)) {
        return nullptr;
    }
    const size_t frameBytes = static_cast<size_t>(channels) * bitsPerSample / 8;
    const size_t frames64 = bytes / frameBytes;
    if (frames64 > 0x7FFFFFFF) {
        return nullptr;
    }
    const auto frames = static_cast<uint32_t>(frames64);
    std::unique_ptr<PcmBlock> block(new PcmBlock(channels, frames));
    float* out = block->samples_;
    const size_t count = static_cast<size_t>(frames) * channels;
    if (bitsPerSample == 16) {
        for (size_t i = 0; i < count; ++i) {
            int16_t s;
            std::memcpy(&s, data + 2 * i, 2);
            out[i] = static_cast<float>(s);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            out[i] = static_cast<float>((static_cast<int>(data[i]) - 128) * 256);
        }
    }
    FillGuard(out, frames, channels);
    return block;
}

std::unique_ptr<PcmBlock> PcmBlock::FromFloat(const float* samples, uint32_t frames, int channels) {
    if ((channels != 1 && channels != 2) || (samples == nullptr && frames != 0)) {
        return nullptr;
    }
    std::unique_ptr<PcmBlock> block(new PcmBlock(channels, frames));
    if (frames != 0) {
        std::memcpy(block->samples_, samples, sizeof(float) * frames * channels);
    }
    FillGuard(block->samples_, frames, channels);
    return block;
}

} // namespace dsound
