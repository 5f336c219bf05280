/*
 * Turns a byte string into a file-name-friendly form and back, one byte at a time and with no
 * state kept between calls.
 */
#include "platform/win32/FileName.h"

namespace win32 {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string EncodeFileName(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep c >> 4 within 0..15: 0xE9 gives "%E9", where a negative char would index
    // outside hex.
    for (unsigned char c : bytes) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || (c == '.' && !out.empty());
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool DecodeFileName(const std::string& text, std::string& bytes) {
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" passes (2 < 3) and gives 4 * 16 + 1 = 65,
        // 'A', while "%4" fails.
        const int hi = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            bytes.clear();
            return false;
        }
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

} // namespace win32
