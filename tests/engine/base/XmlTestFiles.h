#pragma once
// Writing the documents the engine reads: UTF-16 little-endian, with the byte-order mark unless a
// test leaves it out, under the test process's scratch folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestEnv.h"

namespace enginetest {

inline std::string ScratchFile(const std::string& relative) {
    std::filesystem::path path = std::filesystem::path(tovina::test::ScratchDir()) / relative;
    std::filesystem::create_directories(path.parent_path());
    return path.string();
}

inline std::string Utf16Bytes(const std::u16string& text, bool withMark = true) {
    std::string bytes;
    if (withMark) {
        bytes += "\xFF\xFE";
    }
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the document and returns its path.
inline std::string WriteXml(const std::string& relative, const std::u16string& text,
                            bool withMark = true) {
    std::string path = ScratchFile(relative);
    WriteBytes(path, Utf16Bytes(text, withMark));
    return path;
}

} // namespace enginetest
