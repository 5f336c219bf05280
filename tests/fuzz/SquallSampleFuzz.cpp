// Decodes arbitrary bytes as a sound file of the sound library (RIFF WAVE or Ogg Vorbis), whole and
// as a stream. A decode may fail, with a reason; it must never crash or read out of bounds, and
// one that succeeds yields frames in the layouts the mixer plays.
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/squall/OggStream.h"
#include "platform/squall/SampleDecoder.h"

namespace {

// The streamed path: the head is probed, then the frames are read a piece at a time (a bounded
// number), twice, as a looping channel would.
void Stream(const uint8_t* data, size_t size) {
    squall::OggStream::Head head;
    std::string error;
    if (!squall::OggStream::Probe(data, size, head, error)) {
        if (error.empty()) std::abort();
        return;
    }
    if (head.channels < 1 || head.channels > 2 || head.frames == 0) std::abort();
    squall::OggStream stream(std::make_shared<const std::vector<uint8_t>>(data, data + size));
    int16_t piece[4096 * 2];
    for (int pass = 0; pass < 2; ++pass) {
        if (!stream.Restart()) return;
        uint32_t read = 0;
        while (read < (1u << 20)) {
            const long got = stream.Read(piece, 4096);
            if (got <= 0) break;
            if (got > 4096) std::abort();
            read += static_cast<uint32_t>(got);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    squall::SampleDecoder decoder;
    if (decoder.Decode(data, size)) {
        auto block = decoder.TakeBlock();
        if (!block || block->Frames() == 0 || block->Channels() < 1 || block->Channels() > 2 ||
            decoder.Rate() < 100) {
            std::abort();
        }
        // Every frame and the guard behind them can be read.
        volatile int sum = 0;
        const size_t count =
                (static_cast<size_t>(block->Frames()) + dsound::PcmBlock::kGuardFrames) *
                block->Channels();
        for (size_t i = 0; i < count; i += 97) {
            sum = sum + block->Samples()[i];
        }
    } else if (decoder.ErrorText().empty()) {
        std::abort();
    }
    Stream(data, size);
    return 0;
}
