// Encodes a 16-bit mono WAV file read from standard input as Ogg Vorbis:
//   oggencode QUALITY OUTPUT_FILE < input.wav
// The sample generator runs it for each ".ogg" sound. Exit status 1 with a message when the input
// is not such a WAV file or the output cannot be written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/vorbis/OggEncoder.h"

namespace {

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s QUALITY OUTPUT_FILE < input.wav\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> input;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        input.insert(input.end(), buffer, buffer + got);
    }
    // A canonical header: "RIFF" size "WAVE" "fmt " 16, PCM, 1 channel, rate, ..., 16 bits, "data".
    if (input.size() < 44 || std::memcmp(input.data(), "RIFF", 4) != 0 ||
        std::memcmp(input.data() + 8, "WAVEfmt ", 8) != 0 || input[20] != 1 || input[22] != 1 ||
        input[34] != 16 || std::memcmp(input.data() + 36, "data", 4) != 0) {
        std::fprintf(stderr, "%s: the input is not a 16-bit mono PCM WAV file\n", argv[0]);
        return 1;
    }
    int rate = static_cast<int>(Read32(input, 24));
    size_t bytes = std::min<size_t>(Read32(input, 40), input.size() - 44);
    std::vector<int16_t> samples(bytes / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(input[44 + 2 * i] | (input[45 + 2 * i] << 8));
    }
    std::vector<uint8_t> out;
    if (!EncodeOggVorbis(samples, rate, static_cast<float>(std::atof(argv[1])), out)) {
        std::fprintf(stderr, "%s: the encoder refused rate %d\n", argv[0], rate);
        return 1;
    }
    std::FILE* file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
