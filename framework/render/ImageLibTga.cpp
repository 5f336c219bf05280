// Targa files: only uncompressed 32-bit images whose first row is at the top and which carry 8
// alpha bits (descriptor 0x28). The pixels follow the 18-byte header as bytes blue, green, red,
// alpha, which is 0xAARRGGBB in memory. The image type, the ID length and the colour map are not
// looked at.

#include <cstdio>

#include "framework/render/ImageFileHandle.h"
#include "framework/render/ImageLib.h"

namespace Dovra::ImageLib {

ImagePtr LoadTga(const std::string& path) {
    ImageFileHandle file(path);
    if (!file.IsOpen()) return Detail::Fail("cannot open " + path);
    uint8_t header[18];
    if (!file.Read(header, sizeof header)) return Detail::Fail("Targa header cut short: " + path);
    auto word = [&](int at) { return int(header[at] | header[at + 1] << 8); };
    const int width = word(12);
    const int height = word(14);
    const int bitsPerPixel = header[16];
    const int descriptor = header[17];
    if (bitsPerPixel != 32 || descriptor != 0x28)
        return Detail::Fail("Targa file is not 32-bit with a top-left origin: " + path);
    if (const char* problem = Detail::HeaderSizeProblem(width, height))
        return Detail::Fail(std::string("Targa ") + problem + ": " + path);
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // A file too short for its pixels is refused before anything is allocated.
    const long start = PakTell(file.Get());
    if (PakSeek(file.Get(), 0, SEEK_END) != 0 || PakTell(file.Get()) - start < long(bytes) ||
        PakSeek(file.Get(), start, SEEK_SET) != 0)
        return Detail::Fail("Targa pixels cut short: " + path);
    auto image = std::make_unique<Image>();
    if (!image->Allocate(width, height)) return Detail::Fail("Targa size refused: " + path);
    uint8_t* to = reinterpret_cast<uint8_t*>(image->pixels.get());
    if (PakRead(to, 1, bytes, file.Get()) != bytes)
        return Detail::Fail("Targa pixels cut short: " + path);
    // The file's bytes are little-endian; so is the memory of every machine this builds for.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    Detail::ClearError();
    return image;
}

} // namespace Dovra::ImageLib
