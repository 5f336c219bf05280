// Lists the members of an archive: size in bytes, modification time (UTC) and name, one a line.
//   paklist ARCHIVE
// A damaged archive is reported with the reason and exit status 1.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "framework/base/PakDirectory.h"

namespace {

std::string FormatFileTime(uint64_t fileTime) {
    constexpr int64_t kEpochDelta = 11644473600LL;
    const int64_t seconds = static_cast<int64_t>(fileTime / 10000000ULL) - kEpochDelta;
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "-";
    if (fileTime != 0 && gmtime_r(&t, &parts)) {
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(file);

    Dovra::PakDirectory directory;
    if (!directory.Parse(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], directory.ErrorText().c_str());
        return 1;
    }
    uint64_t total = 0;
    for (const auto& entry : directory.Entries()) {
        std::printf("%10u  %s  %s\n", entry.size, FormatFileTime(entry.fileTime).c_str(),
                    entry.name.c_str());
        total += entry.size;
    }
    std::printf("%zu members, %llu bytes\n", directory.Entries().size(),
                static_cast<unsigned long long>(total));
    return 0;
}
