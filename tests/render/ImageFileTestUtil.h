#pragma once
// Fixtures for the image-file tests, made at run time in the test's scratch folder: raw file
// bytes, small GIF and Targa files written here field by field, and pictures made and decoded by
// ImageMagick as an independent second opinion.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/render/ImageLib.h"
#include "tests/support/TestEnv.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the process's scratch folder.
inline std::string TempFolder() {
    static int counter = 0;
    const std::string dir = tovina::test::ScratchDir() + "/images-" + std::to_string(getpid()) +
                            "-" + std::to_string(++counter);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint32_t> PixelsOf(const Dovra::ImageLib::Image& im) {
    return std::vector<uint32_t>(im.pixels.get(), im.pixels.get() + im.PixelCount());
}

inline Dovra::ImageLib::ImagePtr MakeImage(int w, int h, const std::vector<uint32_t>& px) {
    auto im = std::make_unique<Dovra::ImageLib::Image>();
    EXPECT_TRUE(im->Allocate(w, h));
    std::copy(px.begin(), px.end(), im->pixels.get());
    return im;
}

// A picture with every alpha class and varied colours.
inline std::vector<uint32_t> TestPattern(int w, int h) {
    std::vector<uint32_t> px;
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            static const uint32_t alphas[] = {0, 1, 127, 128, 254, 255};
            const uint32_t a = alphas[(x + 3 * y) % 6];
            px.push_back(a << 24 | uint32_t(x * 255 / std::max(w - 1, 1)) << 16 |
                         uint32_t(y * 255 / std::max(h - 1, 1)) << 8 | ((seed >> 16) & 0xFF));
        }
    return px;
}

inline void Put16(Bytes& b, int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A Targa file: the 18-byte header, then the pixels as stored.
inline Bytes Tga(int w, int h, int bits, int descriptor, const std::vector<uint32_t>& px) {
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, w);
    Put16(b, h);
    b.push_back(uint8_t(bits));
    b.push_back(uint8_t(descriptor));
    for (uint32_t p : px)
        for (int i = 0; i < bits / 8; ++i) b.push_back(uint8_t(p >> (8 * i)));
    return b;
}

// GIF pieces. Image data is written with a literal code per index and a clear code whenever the
// code size would grow, so the table never builds strings; ImageMagick's files cover those.
struct GifFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> indices; // rows in file order
    std::vector<uint32_t> localTable;
    bool interlaced = false;
    int transparent = -1; // graphic control extension when >= 0
};

inline void PutTable(Bytes& b, const std::vector<uint32_t>& table) {
    for (uint32_t c : table) {
        b.push_back(uint8_t(c >> 16));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c));
    }
}

inline int TableBits(size_t entries) {
    int bits = 1;
    while ((size_t(1) << bits) < entries) ++bits;
    return bits;
}

inline Bytes LiteralLzw(const std::vector<uint8_t>& indices, int minimumCodeSize) {
    const int clear = 1 << minimumCodeSize;
    const int codeSize = minimumCodeSize + 1;
    Bytes data;
    uint32_t bits = 0;
    int count = 0;
    auto emit = [&](int code) {
        bits |= uint32_t(code) << count;
        count += codeSize;
        while (count >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    // After a clear the decoder adds an entry for every code but the first; the code size grows
    // when the next free code reaches 2^codeSize.
    const int perClear = (1 << codeSize) - (clear + 2);
    int sinceClear = perClear;
    for (uint8_t index : indices) {
        if (sinceClear >= perClear) {
            emit(clear);
            sinceClear = 0;
        }
        emit(index);
        ++sinceClear;
    }
    emit(clear + 1);
    if (count > 0) data.push_back(uint8_t(bits));
    Bytes blocks;
    blocks.push_back(uint8_t(minimumCodeSize));
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        blocks.push_back(uint8_t(n));
        blocks.insert(blocks.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    blocks.push_back(0);
    return blocks;
}

inline Bytes Gif(int screenW, int screenH, const std::vector<uint32_t>& globalTable,
                 const std::vector<GifFrame>& frames) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, screenW);
    Put16(b, screenH);
    const int globalBits = TableBits(globalTable.size());
    b.push_back(uint8_t(globalTable.empty() ? 0 : 0x80 | (globalBits - 1)));
    b.push_back(0);
    b.push_back(0);
    std::vector<uint32_t> padded = globalTable;
    if (!padded.empty()) padded.resize(size_t(1) << globalBits);
    PutTable(b, padded);
    for (const GifFrame& f : frames) {
        if (f.transparent >= 0) {
            b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(f.transparent), 0});
        }
        b.push_back(',');
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, f.width);
        Put16(b, f.height);
        const int localBits = TableBits(f.localTable.size());
        b.push_back(uint8_t((f.localTable.empty() ? 0 : 0x80 | (localBits - 1)) |
                            (f.interlaced ? 0x40 : 0)));
        std::vector<uint32_t> local = f.localTable;
        if (!local.empty()) local.resize(size_t(1) << localBits);
        PutTable(b, local);
        const Bytes data = LiteralLzw(f.indices, 8);
        b.insert(b.end(), data.begin(), data.end());
    }
    b.push_back(';');
    return b;
}

// ImageMagick's convert, the real one (a stand-in may come first on the PATH).
inline std::string Magick() {
    for (const char* candidate : {"/usr/bin/convert", "/usr/local/bin/convert"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return "convert";
}

inline bool HaveMagick() {
    const std::string command = Magick() + " -version > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs convert with the arguments (each shell-quoted by the caller where needed).
inline bool RunMagick(const std::string& arguments) {
    const std::string command = Magick() + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ImageMagick's reading of a file as 0xAARRGGBB pixels; empty on failure. With `sixteenBits`
// the samples are read at 16 bits and rounded to the nearest 8-bit value here.
inline std::vector<uint32_t> MagickPixels(const std::string& file, int& w, int& h,
                                          bool sixteenBits = false) {
    const std::string raw = file + ".rgba";
    const std::string dims = file + ".dims";
    const char* depth = sixteenBits ? " -depth 16 -endian MSB" : " -depth 8";
    if (!RunMagick("'" + file + "'" + depth + " rgba:'" + raw + "'") ||
        !RunMagick("'" + file + "' -format '%w %h' info:'" + dims + "'"))
        return {};
    std::ifstream in(dims);
    in >> w >> h;
    const Bytes bytes = ReadFile(raw);
    const size_t size = sixteenBits ? 8 : 4;
    if (w <= 0 || h <= 0 || bytes.size() < size_t(w) * size_t(h) * size) return {};
    auto sample = [&](size_t at) -> uint32_t {
        if (!sixteenBits) return bytes[at];
        const uint32_t v = uint32_t(bytes[at]) << 8 | bytes[at + 1]; // big-endian samples
        return (v * 255 + 32767) / 65535;
    };
    const size_t step = sixteenBits ? 2 : 1;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) {
        const size_t at = i * size;
        px[i] = sample(at + 3 * step) << 24 | sample(at) << 16 | sample(at + step) << 8 |
                sample(at + 2 * step);
    }
    return px;
}

} // namespace imagetest
