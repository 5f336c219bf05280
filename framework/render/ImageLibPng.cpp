// PNG files through libpng. Reading asks libpng for 8-bit blue, green, red, alpha whatever the
// file holds: palette and grey files are expanded, transparency chunks become alpha, files without
// alpha get 255, 16-bit channels are scaled to 8 bits (rounded) and interlaced files are assembled by
// libpng. The row size libpng then reports is checked against width × 4 before any row is read.
// Writing stores 8-bit RGBA, not interlaced.
//
// libpng reports errors by a long jump back to the function that set its jump buffer; those
// functions hold no object with a destructor, and what they fill lives in their caller.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "framework/base/FileCloser.h"
#include "framework/render/ImageFileHandle.h"
#include "framework/render/ImageLib.h"

namespace Dovra::ImageLib {

namespace {

struct PngRead {
    PakFile* file = nullptr;
    Image* image = nullptr;
    const char* failure = nullptr;
};

void ReadPngData(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<PakFile*>(png_get_io_ptr(png));
    if (PakRead(data, 1, length, file) != length) png_error(png, "Read Error");
}

void PngErrorToJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarningIgnored(png_structp, png_const_charp) {}

bool DecodePng(png_structp png, png_infop info, PngRead* read) {
    if (setjmp(png_jmpbuf(png))) {
        if (!read->failure) read->failure = "data damaged or cut short";
        return false;
    }
    png_set_read_fn(png, read->file, &ReadPngData);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (const char* problem = Detail::HeaderSizeProblem(width, height)) {
        read->failure = problem;
        return false;
    }
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_scale_16(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) {
        read->failure = "layout not supported";
        return false;
    }
    if (!read->image->Allocate(int(width), int(height))) {
        read->failure = "size refused";
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row =
                    reinterpret_cast<png_bytep>(read->image->pixels.get() + size_t(y) * width);
            png_read_rows(png, &row, nullptr, 1);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

bool EncodePng(png_structp png, png_infop info, FILE* file, const Image* image) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_color_8 bits;
    bits.red = bits.green = bits.blue = bits.alpha = 8;
    bits.gray = 0;
    png_set_sBIT(png, info, &bits);
    png_set_bgr(png);
    png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->height; ++y) {
        png_bytep row =
                reinterpret_cast<png_bytep>(image->pixels.get() + size_t(y) * size_t(image->width));
        png_write_rows(png, &row, 1);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

ImagePtr LoadPng(const std::string& path) {
    ImageFileHandle file(path);
    if (!file.IsOpen()) return Detail::Fail("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorToJump,
                                             &PngWarningIgnored);
    if (!png) return Detail::Fail("libpng refused to start: " + path);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Detail::Fail("libpng refused to start: " + path);
    }
    // Sizes beyond ours are refused by libpng before it allocates anything.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    auto image = std::make_unique<Image>();
    PngRead read;
    read.file = file.Get();
    read.image = image.get();
    const bool ok = DecodePng(png, info, &read);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return Detail::Fail(std::string("PNG ") + read.failure + ": " + path);
    Detail::ClearError();
    return image;
}

bool SavePng(const std::string& path, const Image& image) {
    if (!image.pixels || image.width <= 0 || image.height <= 0) {
        Detail::Fail("no pixels to write: " + path);
        return false;
    }
    FileCloser file(std::fopen(path.c_str(), "wb"));
    if (!file.Get()) {
        Detail::Fail("cannot create " + path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorToJump,
                                              &PngWarningIgnored);
    if (!png) {
        Detail::Fail("libpng refused to start: " + path);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        Detail::Fail("libpng refused to start: " + path);
        return false;
    }
    const bool ok = EncodePng(png, info, file.Get(), &image);
    png_destroy_write_struct(&png, &info);
    if (ok && std::fflush(file.Get()) == 0) {
        Detail::ClearError();
        return true;
    }
    Detail::Fail("PNG write failed: " + path);
    return false;
}

} // namespace Dovra::ImageLib
