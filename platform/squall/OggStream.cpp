/*
 * Decodes an in-memory Ogg Vorbis file in pieces. Probe judges the bytes with a temporary decoder,
 * while an object shares ownership of its bytes and needs a successful Restart before Read gives
 * frames. open_ is true exactly while file_ holds a decoder that Close must release.
 */
#include "platform/squall/OggStream.h"

#include <algorithm>

#include "platform/squall/SampleDecoder.h"

namespace squall {

bool OggStream::Probe(const uint8_t* data, size_t size, Head& head, std::string& error) {
    OggMemoryReader reader{data, size, 0};
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, OggMemoryCallbacks()) != 0) {
        error = "the file is not an Ogg Vorbis stream";
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // The values are copied out before ov_clear, because info points into the decoder's own
    // memory.
    head.channels = info != nullptr ? info->channels : 0;
    head.rate = info != nullptr ? static_cast<int>(info->rate) : 0;
    ov_clear(&file);
    if (head.channels < 1 || head.channels > 2) {
        error = "only one or two channels can be played";
    } else if (head.rate < 100 || head.rate > 192000) {
        error = "the frame rate is outside 100 to 192000";
    } else if (total <= 0) {
        error = "the stream has no frames";
    } else if (total > static_cast<ogg_int64_t>(SampleDecoder::kMaxFrames)) {
        error = "the sound is too long";
    } else {
        head.frames = static_cast<uint64_t>(total);
        return true;
    }
    return false;
}

OggStream::OggStream(Bytes bytes) : bytes_(std::move(bytes)) {}

OggStream::~OggStream() { Close(); }

void OggStream::Close() {
    if (open_) {
        ov_clear(&file_);
        open_ = false;
    }
}

bool OggStream::Restart() {
    Close();
    if (!bytes_) {
        return false;
    }
    // The decoder keeps the address of reader_, so the reader is a member that lives as long as
    // file_.
    reader_ = OggMemoryReader{bytes_->data(), bytes_->size(), 0};
    if (ov_open_callbacks(&reader_, &file_, nullptr, 0, OggMemoryCallbacks()) != 0) {
        return false;
    }
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    channels_ = info != nullptr ? info->channels : 0;
    if (channels_ < 1 || channels_ > 2) {
        Close();
        return false;
    }
    return true;
}

long OggStream::Read(int16_t* out, uint32_t frames) {
    if (!open_) {
        return -1;
    }
    const size_t frameBytes = static_cast<size_t>(channels_) * sizeof(int16_t);
    const size_t want = static_cast<size_t>(frames) * frameBytes;
    auto* to = reinterpret_cast<char*>(out);
    size_t filled = 0;
    int section = 0;
    while (filled < want) {
        // ov_read may return less than asked, hence the loop; the cap of 65536 bytes fits an int
        // and is a whole number of mono or stereo frames.
        const int ask = static_cast<int>(std::min<size_t>(want - filled, 1u << 16));
        const long got = ov_read(&file_, to + filled, ask, &section);
        // Damage gives -1 even when earlier turns of this loop already filled part of out.
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    return static_cast<long>(filled / frameBytes);
}

} // namespace squall
