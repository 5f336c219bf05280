#pragma once
// Sample frames ready for the mixer: 32-bit floats in 16-bit units (a 16-bit sample keeps its value,
// an unsigned 8-bit sample b becomes (b - 128) * 256), one or two channels interleaved. Behind the
// last frame sit kGuardFrames copies of it, so the interpolating mixer may read one frame past any
// position inside the block without a test. A block never changes once made.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dsound {

class PcmBlock {
public:
    static constexpr uint32_t kGuardFrames = 4;

    // Converts interleaved PCM (8-bit unsigned or 16-bit signed little-endian) of `bytes` bytes;
    // a trailing part frame is dropped. Channels must be 1 or 2, bits 8 or 16 (null otherwise).
    static std::unique_ptr<PcmBlock> FromPcm(const uint8_t* data, size_t bytes, int channels,
                                             int bitsPerSample);
    // Interleaved float frames as they are (for generated and decoded sound).
    static std::unique_ptr<PcmBlock> FromFloat(const float* samples, uint32_t frames, int channels);

    int Channels() const { return channels_; }
    uint32_t Frames() const { return frames_; }
    // frames_ + kGuardFrames frames, 16-byte aligned.
    const float* Samples() const { return samples_; }

private:
    PcmBlock(int channels, uint32_t frames);

    int channels_;
    uint32_t frames_;
    std::vector<float> storage_;
    float* samples_ = nullptr;
};

} // namespace dsound
