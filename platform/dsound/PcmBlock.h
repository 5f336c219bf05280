#pragma once
// Sample frames as the mixer reads them: 16-bit signed samples, one or two channels interleaved,
// followed by kGuardFrames copies of the last frame (FillGuard), so the interpolating mixer may
// read one frame past any position inside the block without a test. While a voice may play a
// block (it is published through a VoiceSource) it is never written; changes go to a copy.
// The storage comes zeroed from the allocator, so a large block costs nothing until written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace dsound {

class PcmBlock {
public:
    static constexpr uint32_t kGuardFrames = 4;

    // Silent frames; null when the memory cannot be had or the layout is not 1 or 2 channels.
    static std::unique_ptr<PcmBlock> Make(int channels, uint32_t frames);
    // Converts interleaved PCM (8-bit unsigned, sample b becoming (b - 128) * 256, or 16-bit signed
    // little-endian) of `bytes` bytes; a trailing part frame is dropped. Null for other layouts.
    static std::unique_ptr<PcmBlock> FromPcm(const uint8_t* data, size_t bytes, int channels,
                                             int bitsPerSample);

    PcmBlock(const PcmBlock&) = delete;
    PcmBlock& operator=(const PcmBlock&) = delete;
    ~PcmBlock() { std::free(samples_); }

    // A writable copy with the same frames.
    std::unique_ptr<PcmBlock> Copy() const;
    // Copies the last frame into the guard frames; call after writing the frames.
    void FillGuard();

    int Channels() const { return channels_; }
    uint32_t Frames() const { return frames_; }
    const int16_t* Samples() const { return samples_; }
    int16_t* Samples() { return samples_; }

private:
    PcmBlock(int channels, uint32_t frames, int16_t* samples)
        : channels_(channels), frames_(frames), samples_(samples) {}

    int channels_;
    uint32_t frames_;
    int16_t* samples_;
};

} // namespace dsound
