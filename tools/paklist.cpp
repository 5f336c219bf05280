// Lists the members of an archive: size in bytes, modification time (UTC) and name, one a line.
//   paklist ARCHIVE
// A damaged archive is reported with the reason and exit status 1. Names are outside input: control
// characters (C0, DEL, C1) and bytes that are not UTF-8 are printed as \xNN, so no name moves the
// cursor, starts an escape sequence or fakes a line of the listing.
#include <cstdint>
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

// The length of the well-formed UTF-8 sequence at text[at] that is not a control character, or 0.
size_t PrintableSequence(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return code <= 0x9F ? 0 : length; // U+0080..U+009F are the C1 controls
}

std::string EscapedName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += name[i++];
            continue;
        }
        if (const size_t length = c >= 0x80 ? PrintableSequence(name, i) : 0) {
            out.append(name, i, length);
            i += length;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
        ++i;
    }
    return out;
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
                    EscapedName(entry.name).c_str());
        total += entry.size;
    }
    std::printf("%zu members, %llu bytes\n", directory.Entries().size(),
                static_cast<unsigned long long>(total));
    return 0;
}
