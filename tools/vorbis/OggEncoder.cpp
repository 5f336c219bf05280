/*
 * Runs mono samples through libvorbis and wraps the resulting packets in Ogg pages. Each chunk
 * handed to the analysis is drained at once into blocks, packets and finished pages, which are
 * appended to the caller's buffer. Whatever that buffer already holds stays in front.
 */
#include "tools/vorbis/OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

bool EncodeOggVorbis(const std::vector<int16_t>& samples, int rate, float quality,
                     std::vector<uint8_t>& out) {
    vorbis_info info;
    vorbis_info_init(&info);
    // A refused rate or quality returns before anything is written to `out`; only `info` needs
    // clearing by then.
    if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7AF3C0DE);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    auto append = [&]() {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    // The headers get pages of their own, as players expect.
    while (ogg_stream_flush(&stream, &page) != 0) {
        append();
    }
    // 2500 samples go in as 1024, 1024 and 452, then the empty round ends the loop; empty input
    // goes straight to that round.
    const size_t chunk = 1024;
    size_t done = 0;
    bool finished = false;
    while (!finished) {
        size_t n = std::min(chunk, samples.size() - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                // Scales to the encoder's float range: -32768 becomes -1.0, and 32767 stays just
                // below 1.0.
                buffer[0][i] = samples[done + i] / 32768.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        } else {
            // Zero samples mark the end of the stream.
            vorbis_analysis_wrote(&dsp, 0);
            finished = true;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // Pageout yields a page only once enough data has gathered, so a packet may wait
                // here for later ones.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append();
                }
            }
        }
    }
    // Flushing forces out a last, partly filled page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        append();
    }
    // Teardown runs in reverse: block before the state it came from, `info` last because the state
    // refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}
