#pragma once
// An image file opened for reading through the archive helpers, closed on every way out of a
// reader, with the little-endian field reads the file formats need.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/PakFileHelpers.h"

namespace Dovra::ImageLib {

class ImageFileHandle {
public:
    explicit ImageFileHandle(const std::string& path) : file(PakOpen(path.c_str(), "rb")) {}
    ~ImageFileHandle() {
        if (file) PakClose(file);
    }
    ImageFileHandle(const ImageFileHandle&) = delete;
    ImageFileHandle& operator=(const ImageFileHandle&) = delete;

    bool IsOpen() const { return file != nullptr; }
    PakFile* Get() const { return file; }

    // True when all `count` bytes arrived.
    bool Read(void* into, size_t count) { return PakRead(into, 1, count, file) == count; }
    // The next byte, or -1 at the end of the file.
    int Byte() {
        uint8_t b = 0;
        return PakRead(&b, 1, 1, file) == 1 ? b : -1;
    }
    // A 16-bit little-endian value; false at the end of the file.
    bool Word(uint16_t& value) {
        uint8_t b[2];
        if (!Read(b, 2)) return false;
        value = uint16_t(b[0] | b[1] << 8);
        return true;
    }

private:
    PakFile* file;
};

} // namespace Dovra::ImageLib
