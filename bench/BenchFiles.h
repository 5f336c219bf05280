#pragma once
// Files the engine benchmarks make at run time: a temporary folder of their own, and documents
// written as the engine reads them (UTF-16 little-endian with the byte-order mark; a narrow text
// is ASCII).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// A new folder under the temporary folder; ends the program when none can be made.
inline std::filesystem::path MakeTemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::exit(1);
    }
    return pattern;
}

inline void WriteUtf16Document(const std::filesystem::path& path, const std::u16string& text) {
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (char16_t c : text) {
        out.put(static_cast<char>(c & 0xFF));
        out.put(static_cast<char>(c >> 8));
    }
}

inline void WriteUtf16Document(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (char c : text) {
        out.put(c);
        out.put('\0');
    }
}

} // namespace bench
