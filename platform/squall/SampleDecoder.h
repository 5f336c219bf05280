#pragma once
// Decodes a whole sound file held in memory into mixer frames: RIFF WAVE with PCM of 8 or 16 bits,
// or Ogg Vorbis (through the Vorbis decoder library), one or two channels, 100 to 192000 frames
// per second.
//
// Rules kept here:
// - The bytes are outside data: every chunk size is checked against the bytes there are, and a
//   file that is damaged, of another kind, empty of frames or too long (over kMaxFrames) gives
//   false with the reason in ErrorText(), never a crash.
// - RIFF chunks are padded to an even size; a "data" chunk must lie wholly inside the file, and
//   the "fmt " chunk must come before it.
// - An Ogg stream must decode to the length its headers give.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dsound/PcmBlock.h"

namespace squall {

class SampleDecoder {
public:
    // 30 minutes of sound at 48000 frames per second.
    static constexpr uint32_t kMaxFrames = 30u * 60u * 48000u;

    bool Decode(const uint8_t* data, size_t size);

    const std::string& ErrorText() const { return error_; }
    int Rate() const { return rate_; }
    // The decoded frames (null after a failure); handed over once.
    std::unique_ptr<dsound::PcmBlock> TakeBlock() { return std::move(block_); }

private:
    bool DecodeWave(const uint8_t* data, size_t size);
    bool DecodeOgg(const uint8_t* data, size_t size);
    bool Fail(const std::string& reason);
    bool CheckFormat(int channels, long rate);

    std::unique_ptr<dsound::PcmBlock> block_;
    int rate_ = 0;
    std::string error_;
};

} // namespace squall
