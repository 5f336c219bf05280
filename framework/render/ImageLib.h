#pragma once
// Image files to plain 32-bit pixel arrays and back. Six kinds are read: Targa (.tga), JPEG (.jpg),
// PNG (.png), GIF (.gif) and JPEG 2000 (.j2k, .jp2); PNG and JPEG are written.
//
// Rules kept here:
// - Pixels are 0xAARRGGBB, rows top to bottom without gaps, not premultiplied.
// - Every reader opens its file with PakOpen (archives first, then the disk) and closes it on every
//   exit; writing uses the C library on the disk.
// - Files are outside input. A damaged, truncated or hostile file gives null (and a reason in
//   ErrorText()), never a crash and never a read outside the file or a write outside the pixels.
//   Images larger than kMaxSide on a side or kMaxPixels in all are refused before any allocation.
// - PNG and JPEG go through libpng and libjpeg. 16-bit PNG channels are reduced to 8 bits and
//   interlaced PNG files are read whole. A JPEG file that ends before its image does loads with
//   the rows libjpeg returns after its premature-end warning and a supplied end marker. A JPEG
//   file's scans are limited (each is a pass over the image) and so is libjpeg's own memory.
// - GIF is our own LZW decoder; only the first image of a file is read. A colour index outside
//   the colour table in use gives transparent black, as do pixels the data never reaches.
// - Targa: only uncompressed 32-bit files with a top-left origin and 8 alpha bits (descriptor
//   0x28) are read.
// - JPEG 2000 goes through the codec library "j2k-codec.dll", loaded by LoadJ2KCodec when present.
// - A separate grey image named with an underscore may carry the transparency (LoadImageFile).
//   It is used only at its picture's size, which is compared in its header: an alpha image of
//   another size is never decoded.
// - The settings are plain process-wide variables; the layer itself takes no lock, and the
//   readers keep nothing between calls, so two threads may load at once.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace Dovra::ImageLib {

constexpr int kMaxSide = 32768;
constexpr size_t kMaxPixels = size_t(1) << 26;

class Image {
public:
    Image() = default;
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Allocates width × height pixels, left unset or all 0 (zeroed); false (image unchanged) when
    // the size is not positive, too large, or the memory cannot be had.
    bool Allocate(int w, int h, bool zeroed = false);
    size_t PixelCount() const { return size_t(width) * size_t(height); }

    struct FreePixels {
        void operator()(uint32_t* p) const { std::free(p); }
    };

    int width = 0;
    int height = 0;
    // From malloc or calloc, so that a large zeroed image costs nothing until it is written.
    std::unique_ptr<uint32_t[], FreePixels> pixels;
};

using ImagePtr = std::unique_ptr<Image>;

// Look for "_" alpha images.
extern bool AlphaImagesEnabled;
// 0xRRGGBB given to an image that exists only as an alpha image.
extern uint32_t AlphaImageColor;
// JPEG 2000 images get alpha 255 in every pixel.
extern bool J2KForceOpaque;

// Chooses the reader by the extension (every kind when there is none) and merges a separate
// alpha image when lookForAlpha is set.
ImagePtr LoadImageFile(const std::string& path, bool lookForAlpha);

ImagePtr LoadTga(const std::string& path);
ImagePtr LoadJpeg(const std::string& path);
ImagePtr LoadPng(const std::string& path);
ImagePtr LoadGif(const std::string& path);
ImagePtr LoadJ2K(const std::string& path);

bool SavePng(const std::string& path, const Image& image);
bool SaveJpeg(const std::string& path, const Image& image);

// The reason the last failed load or save on this thread gave (empty after a success).
const std::string& ErrorText();

// Loads "j2k-codec.dll" and keeps its handle (none when it is absent); FreeJ2KCodec lets it go.
bool LoadJ2KCodec();
void FreeJ2KCodec();

namespace Detail {
// Sets the calling thread's error text; returns null so that a reader can `return Fail(...)`.
std::nullptr_t Fail(const std::string& text);
void ClearError();
// Checks a size read from a file against the limits above.
bool SizeAcceptable(int64_t w, int64_t h);
// Checks a size read from a file's header, before anything is allocated or decoded: null when it
// is within the limits and, while an ImageSizeWanted is held on this thread, the size wanted;
// otherwise the reason, "size refused" or "size differs from its picture".
const char* HeaderSizeProblem(int64_t w, int64_t h);
} // namespace Detail

} // namespace Dovra::ImageLib
