#pragma once
// Helpers of the font tests: a font host that records error boxes and serves glyph sheets made in
// memory, descriptor files written as 16-bit little-endian text, an image that records the draws
// it receives, pinned font files and golden PNG pictures.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/render/FontHost.h"
#include "framework/render/Image.h"
#include "framework/render/MemoryImage.h"
#include "platform/gdi/FaceFinder.h"
#include "tests/support/TestEnv.h"

namespace fonttest {

using namespace Dovra;

class FakeFontHost : public FontHost {
public:
    std::vector<std::u16string> errors;
    std::map<std::string, FontSheet> sheets; // by path as the descriptor resolves it
    std::map<std::string, int> acquired;

    win32::HWND FontWindow() override { return nullptr; }
    void ShowFontError(const std::u16string& text) override { errors.push_back(text); }
    FontSheet AcquireFontSheet(const std::string& path, bool& loadedNow) override {
        loadedNow = acquired[path]++ == 0;
        auto it = sheets.find(path);
        return it == sheets.end() ? nullptr : it->second;
    }
};

// A scratch file holding the text as 16-bit little-endian units (no byte-order mark).
inline std::string WriteDescriptor(const std::string& name, const std::u16string& text) {
    const std::string path = tovina::test::ScratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (char16_t c : text) {
        const char bytes[2] = {char(c & 0xFF), char(c >> 8)};
        out.write(bytes, 2);
    }
    return path;
}

// One draw an image received.
struct DrawCall {
    int x, y;
    IntRect source;
    RgbaColor color;
    DrawMode mode;
    const Image* image;
};

class SpyImage : public Image {
public:
    std::vector<DrawCall> calls;
    SpyImage(int w, int h) {
        width = w;
        height = h;
    }
    void DrawImage(Image* source, int x, int y, const IntRect& sourceRect, const RgbaColor& color,
                   DrawMode mode) override {
        calls.push_back({x, y, sourceRect, color, mode, source});
    }
};

// The font files the text tests pin (fonts-liberation2 and fonts-dejavu-core).
inline const std::string kLiberationSans =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Pins "Arial" to Liberation Sans for the life of the test.
class PinnedArial {
public:
    PinnedArial() { EXPECT_TRUE(gdi::PinFace("Arial", kLiberationSans)); }
    ~PinnedArial() { gdi::UnpinFaces(); }
};

// ---- Golden pictures ---------------------------------------------------------------------------

inline bool WritePng(const std::string& path, int w, int h, const std::vector<uint32_t>& argb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = argb[size_t(y) * size_t(w) + size_t(x)];
            row[size_t(x) * 4 + 0] = png_byte(p >> 16);
            row[size_t(x) * 4 + 1] = png_byte(p >> 8);
            row[size_t(x) * 4 + 2] = png_byte(p);
            row[size_t(x) * 4 + 3] = png_byte(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

inline bool ReadPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& argb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    w = int(image.width);
    h = int(image.height);
    argb.assign(size_t(w) * size_t(h), 0);
    const bool ok = png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Compares the picture with tests/data/render/<name>.png; TOVINA_UPDATE_GOLDEN=1 writes it.
inline void CompareGolden(const std::string& name, int w, int h,
                          const std::vector<uint32_t>& argb) {
    const std::string path = tovina::test::SourcePath("tests/data/render/" + name + ".png");
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(path, w, h, argb));
        return;
    }
    int gw = 0, gh = 0;
    std::vector<uint32_t> golden;
    ASSERT_TRUE(ReadPng(path, gw, gh, golden)) << "missing " << path;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    for (size_t i = 0; i < argb.size(); ++i)
        ASSERT_EQ(argb[i], golden[i])
                << name << " pixel (" << i % size_t(w) << "," << i / size_t(w) << ")";
}

} // namespace fonttest
