#pragma once
// What the document fuzz targets share: fuzz bytes turned into document text (bytes below 0x80
// are text, bytes from 0x80 stand for the words of the document's vocabulary, so mutations reach
// its elements) and the text written as the engine reads documents (UTF-16 little-endian after a
// byte-order mark).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzdoc {

inline void AppendWords(std::string& text, const uint8_t* data, size_t size,
                        const char* const* words, size_t wordCount) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80) {
            text += static_cast<char>(data[i]);
        } else {
            text += words[(data[i] - 0x80) % wordCount];
        }
    }
}

// False when the file cannot be written.
inline bool WriteUtf16(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    std::fputc(0xFF, file);
    std::fputc(0xFE, file);
    for (char c : text) {
        std::fputc(static_cast<unsigned char>(c), file);
        std::fputc(0, file);
    }
    std::fclose(file);
    return true;
}

} // namespace fuzzdoc
