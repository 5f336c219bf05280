/*
 * Turns a sound file in memory into one PcmBlock. Decode clears the previous result, picks the
 * WAVE or Ogg path by the leading bytes, and each path sets block_ and rate_ only once it has
 * succeeded. Failures go through Fail, which drops the block and the rate and keeps the reason, so
 * a caller reads the rate and takes the block only after true.
 */
#include "platform/squall/SampleDecoder.h"

#include <algorithm>
#include <cstring>

#include "platform/squall/OggMemoryReader.h"

namespace squall {

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Little-endian; each byte is widened before its shift, since p[3] << 24 on a plain int could
// overflow the sign bit.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

} // namespace

bool SampleDecoder::Fail(const std::string& reason) {
    block_.reset();
    rate_ = 0;
    error_ = reason;
    return false;
}

bool SampleDecoder::CheckFormat(int channels, long rate) {
    if (channels < 1 || channels > 2) {
        return Fail("only one or two channels can be played");
    }
    if (rate < 100 || rate > 192000) {
        return Fail("the frame rate is outside 100 to 192000");
    }
    return true;
}

bool SampleDecoder::Decode(const uint8_t* data, size_t size) {
    block_.reset();
    rate_ = 0;
    error_.clear();
    // Twelve bytes are the RIFF head (tag, size, form), so both comparisons below stay inside the
    // data.
    if (data == nullptr || size < 12) {
        return Fail("the file is too short for a sound");
    }
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
        return DecodeWave(data, size);
    }
    if (std::memcmp(data, "OggS", 4) == 0) {
        return DecodeOgg(data, size);
    }
    return Fail("the file is neither RIFF WAVE nor Ogg Vorbis");
}

// Walks the chunks in file order, skipping unknown ones, and finishes at the first data chunk;
// whatever follows that chunk is not looked at.
bool SampleDecoder::DecodeWave(const uint8_t* data, size_t size) {
    // The chunks follow the 12-byte head and end where the RIFF size says, but never past the
    // file's end nor before the head's.
    const size_t end = std::clamp<size_t>(static_cast<size_t>(U32(data + 4)) + 8, size_t{12}, size);
    size_t at = 12;
    int channels = 0;
    int bits = 0;
    long rate = 0;
    while (at + 8 <= end) {
        const uint8_t* head = data + at;
        const uint32_t chunk = U32(head + 4);
        at += 8;
        // Compared with what is left rather than by adding to at, so a size near 4 GB cannot wrap
        // around; at is never above end here.
        if (chunk > end - at) {
            return Fail("a chunk runs past the end of the file");
        }
        const uint8_t* body = data + at;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (chunk < 16) {
                return Fail("the format chunk is too short");
            }
            uint16_t tag = U16(body);
            // The sub-format starts at byte 24 of the body, so reading its two bytes needs a chunk
            // of at least 26.
            if (tag == kFormatExtensible && chunk >= 26) {
                // The sub-format's first two bytes are the format tag it stands for.
                tag = U16(body + 24);
            }
            if (tag != kFormatPcm) {
                return Fail("the samples are not PCM");
            }
            channels = U16(body + 2);
            // Capped so that the value stays positive where long has 32 bits; the cap itself is
            // still refused by CheckFormat.
            rate = static_cast<long>(std::min<uint32_t>(U32(body + 4), 0x7FFFFFFF));
            bits = U16(body + 14);
            if (!CheckFormat(channels, rate)) {
                return false;
            }
            if (bits != 8 && bits != 16) {
                return Fail("only 8- and 16-bit samples can be played");
            }
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (channels == 0) {
                return Fail("the data chunk comes before the format chunk");
            }
            // A nonzero channels means the format chunk passed its checks, so the divisor is at
            // least 1. For 16-bit stereo it is 2 * 16 / 8 = 4, and a chunk of 10 bytes counts as 2
            // frames.
            const size_t frames = chunk / (static_cast<size_t>(channels) * bits / 8);
            if (frames == 0) {
                return Fail("the sound has no frames");
            }
            if (frames > kMaxFrames) {
                return Fail("the sound is too long");
            }
            block_ = dsound::PcmBlock::FromPcm(body, chunk, channels, bits);
            if (!block_) {
                return Fail("no memory for the frames");
            }
            rate_ = static_cast<int>(rate);
            return true;
        }
        at += chunk;
        // Chunks are padded to an even length.
        if ((chunk & 1) != 0 && at < end) {
            ++at;
        }
    }
    return Fail("the file has no data chunk");
}

bool SampleDecoder::DecodeOgg(const uint8_t* data, size_t size) {
    OggMemoryReader reader{data, size, 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, OggMemoryCallbacks()) != 0) {
        return Fail("the file is not an Ogg Vorbis stream");
    }
    // From here ov_clear releases the decoder on every path.
    const vorbis_info* info = ov_info(&vf, -1);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    const int channels = info != nullptr ? info->channels : 0;
    const long rate = info != nullptr ? info->rate : 0;
    if (!CheckFormat(channels, rate)) {
        ov_clear(&vf);
        return false;
    }
    // The length is checked before Make, so a header claiming too many frames is refused before
    // memory is asked for; ov_pcm_total's negative error codes fall under total <= 0.
    if (total <= 0 || total > static_cast<ogg_int64_t>(kMaxFrames)) {
        ov_clear(&vf);
        return Fail(total <= 0 ? "the stream has no frames" : "the sound is too long");
    }
    std::unique_ptr<dsound::PcmBlock> block =
            dsound::PcmBlock::Make(channels, static_cast<uint32_t>(total));
    if (!block) {
        ov_clear(&vf);
        return Fail("no memory for the frames");
    }
    auto* out = reinterpret_cast<char*>(block->Samples());
    const size_t bytes = static_cast<size_t>(total) * channels * sizeof(int16_t);
    size_t filled = 0;
    int section = 0;
    while (filled < bytes) {
        const int want = static_cast<int>(std::min<size_t>(bytes - filled, 1u << 16));
        const long got = ov_read(&vf, out + filled, want, &section);
        // The end of the stream and damage both stop the loop; the length check below turns either
        // into a failure. For 1000 stereo frames bytes is 4000, and 3996 decoded bytes are
        // refused.
        if (got <= 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    ov_clear(&vf);
    if (filled != bytes) {
        return Fail("the stream ended early");
    }
    // Comes after the last sample is written; until block_ is set, an early return simply frees
    // the local block.
    block->FillGuard();
    block_ = std::move(block);
    rate_ = static_cast<int>(rate);
    return true;
}

} // namespace squall
