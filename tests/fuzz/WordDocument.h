#pragma once
// What the document fuzz targets share: fuzz bytes turned into document text (bytes below 0x80
// are text, bytes from 0x80 stand for the words of the document's vocabulary, so mutations reach
// its elements), the text written as the engine reads documents (UTF-16 little-endian after a
// byte-order mark), and a working folder of the process's own for the documents.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32/Threads.h"
#include "tests/fuzz/FuzzFolder.h"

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

// False when the file cannot be written. An existing file is written over in place and then cut
// to its new length, never emptied first: the file system writes a file emptied and rewritten out
// to the disk at once, which cost more than a whole run of a target.
inline bool WriteUtf16(const std::string& path, const std::string& text) {
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * text.size());
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file) {
        file = std::fopen(path.c_str(), "wb");
    }
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::fflush(file) == 0 &&
                         ftruncate(fileno(file), static_cast<off_t>(bytes.size())) == 0;
    std::fclose(file);
    return written;
}

// Moves into the target's own folder (tests/fuzz/FuzzFolder.h) and readies the XML reader on
// this thread; the folder. Called once, by the first input.
inline std::filesystem::path EnterWorkFolder(const std::string& target) {
    win32::CoInitialize(nullptr);
    const std::filesystem::path& folder = fuzzfolder::Own(target);
    std::filesystem::current_path(folder);
    return folder;
}

} // namespace fuzzdoc
