// Decodes arbitrary bytes as a sound file of the sound library (RIFF WAVE or Ogg Vorbis). A decode
// may fail, with a reason; it must never crash or read out of bounds, and one that succeeds
// yields frames in the layouts the mixer plays.
#include <cstdlib>

#include "platform/squall/SampleDecoder.h"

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
    return 0;
}
