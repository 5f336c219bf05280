/*
 * Converts text between UTF-16 and UTF-8 by way of whole code points. Each direction walks its
 * input once, decodes one code point at a time and passes it to the append helper for the target
 * encoding, which picks the sequence length. Malformed input is substituted in the output rather
 * than reported to the caller.
 */
#include "platform/win32/Utf.h"

#include <cstdint>

namespace win32 {

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give 0xD83D and its low ten,
        // 0x200, give 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        uint32_t cp = b;
        bool ok = extra > 0 && i + extra < text.size();
        if (ok) {
            // The mask keeps the lead byte's payload: E2 82 AC starts as 2, then grows to 0x82 and
            // 0x20AC.
            cp = b & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                uint8_t next = static_cast<uint8_t>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (next & 0x3F);
            }
            // Smallest value each length may carry, indexed by extra, so overlong forms fail: E0
            // 80 80 decodes to 0, below 0x800.
            static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
            if (ok && (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
                ok = false;
            }
        }
        if (ok) {
            AppendUtf16(out, cp);
            i += extra + 1;
        } else {
            // Plain ASCII also arrives here, since extra is 0. Advancing one byte lets the rest of
            // a broken sequence be decoded afresh: C3 41 gives U+00C3, then 'A'.
            out += static_cast<char16_t>(b); // a stray byte: Latin-1
            ++i;
        }
    }
    return out;
}

} // namespace win32
