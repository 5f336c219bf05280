/*
 * Parses numbers and converts, trims, groups and compares text by plain character codes, without
 * consulting the locale. The small classifiers at the top take unsigned codes, so narrow text is
 * cast through unsigned char on its way in; a signed char above 0x7F would otherwise turn into a
 * huge value. The narrow and wide integer parsers share one template, and searching and ordering
 * fold case through the same ToLower. No function keeps state between calls.
 */
#include "framework/base/StringHelpers.h"

#include <type_traits>

namespace Dovra {

namespace {

// The codes from tab to CR are contiguous (9 to 13), so one range covers five of the six
// characters.
bool IsSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

unsigned ToUpper(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

unsigned ToLower(unsigned c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Returns -1 for a character that is no digit in the base. Letters count only when base is exactly
// 16.
int DigitValue(unsigned c, unsigned base) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (base == 16) {
        if (c >= 'a' && c <= 'f') {
            return static_cast<int>(c - 'a' + 10);
        }
        if (c >= 'A' && c <= 'F') {
            return static_cast<int>(c - 'A' + 10);
        }
    }
    return -1;
}

// The output is set to 0 first and written again only on success, so a failure leaves 0. In "0x1F"
// the 'x' at index 1 switches the base while the result is 0, then 1 and 15 give 31. "-x1F" gives
// -31, but "-0x1F" fails because its 'x' is at index 2.
template <typename Text>
bool ParseIntOf(const Text& text, int& value) {
    value = 0;
    if (text.empty()) {
        return false;
    }
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    // Unsigned arithmetic: the value wraps modulo 2^32 (32-bit arithmetic), without overflow traps.
    uint32_t result = 0;
    uint32_t base = 10;
    for (; i < text.size(); ++i) {
        unsigned c = static_cast<unsigned>(
                static_cast<std::make_unsigned_t<typename Text::value_type>>(text[i]));
        int digit = DigitValue(c, base);
        if (digit >= 0) {
            result = result * base + static_cast<uint32_t>(digit);
        } else if ((c == 'x' || c == 'X') && i == 1 && result == 0) {
            base = 16;
        } else {
            return false;
        }
    }
    if (negative) {
        result = 0u - result;
    }
    value = static_cast<int>(result);
    return true;
}

} // namespace

bool ParseInt(const std::string& text, int& value) { return ParseIntOf(text, value); }

bool ParseWideInt(const std::u16string& text, int& value) { return ParseIntOf(text, value); }

bool ParseWideDouble(const std::u16string& text, double& value) {
    value = 0.0;
    if (text.empty()) {
        return false;
    }
    size_t i = 0;
    bool negative = false;
    if (text[0] == u'-') {
        negative = true;
        i = 1;
    }
    double result = 0.0;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            result = result * 10 + (c - u'0');
        } else if (c == u'.') {
            // Step past the point, so the next loop starts at the first fraction digit. A second
            // point is rejected there; without a point that loop has nothing left to read.
            ++i;
            break;
        } else {
            return false;
        }
    }
    // The weight of the next fraction digit: "1.25" adds 2 * 0.1 and then 5 * 0.01. Since 0.1 has
    // no exact binary form, the result may differ slightly from the nearest double.
    double scale = 0.1;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < u'0' || c > u'9') {
            return false;
        }
        result += (c - u'0') * scale;
        scale = scale / 10;
    }
    value = negative ? -result : result;
    return true;
}

bool ParseHex(const std::string& text, unsigned& value) {
    value = 0;
    size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        int digit = DigitValue(static_cast<unsigned char>(text[i]), 16);
        if (digit < 0) {
            return false;
        }
        // Each digit's place follows from its distance to the end: "1F" gives 1 << 4 plus 15.
        // Shifting a 32-bit value by 32 or more is undefined, so higher digits are checked but not
        // added.
        size_t shift = 4 * (n - 1 - i);
        if (shift < 32) {
            value += static_cast<unsigned>(digit) << shift;
        }
    }
    return true;
}

std::u16string Widen(const std::string& text) {
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, byte 0xE9 could be sign-extended to U+FFE9 instead of U+00E9.
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    }
    return out;
}

std::string Narrow(const std::u16string& text) {
    // A character that has no byte becomes '?'; the rest of the text is kept.
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        out[i] = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

std::string UpperCased(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::u16string UpperCasedWide(const std::u16string& text) {
    std::u16string out = text;
    for (char16_t& c : out) {
        c = static_cast<char16_t>(ToUpper(c));
    }
    return out;
}

std::string LowerCased(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::u16string LowerCasedWide(const std::u16string& text) {
    std::u16string out = text;
    for (char16_t& c : out) {
        c = static_cast<char16_t>(ToLower(c));
    }
    return out;
}

std::string TrimSpaces(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    // Stopping at begin makes text of white space alone come out empty.
    while (end > begin && IsSpace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::u16string GroupDigits(int number) {
    // The digit loop below produces nothing for zero.
    if (number == 0) {
        return u"0";
    }
    // The magnitude in unsigned arithmetic, so that INT_MIN groups too.
    uint32_t n = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    std::u16string out;
    int produced = 0;
    while (n > 0) {
        // Counts digits, not characters, and runs before a digit is added, so no comma can lead:
        // -1234 builds "234", ",234", "1,234" and last "-1,234".
        if (produced > 0 && produced % 3 == 0) {
            out.insert(out.begin(), u',');
        }
        out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
        ++produced;
    }
    if (number < 0) {
        out.insert(out.begin(), u'-');
    }
    return out;
}

int FindNoCase(const std::string& text, const std::string& pattern) {
    if (text.empty()) {
        return -1;
    }
    if (pattern.size() > text.size()) {
        return -1;
    }
    // The bound keeps text[start + k] inside the text for every k below the pattern's length.
    for (size_t start = 0; start + pattern.size() <= text.size(); ++start) {
        size_t k = 0;
        while (k < pattern.size() && ToLower(static_cast<unsigned char>(text[start + k])) ==
                                             ToLower(static_cast<unsigned char>(pattern[k]))) {
            ++k;
        }
        if (k == pattern.size()) {
            return static_cast<int>(start);
        }
    }
    return -1;
}

// Texts that differ only in case are equivalent, so a container ordered by this holds them as one
// key. Folding to lower case puts '_' before the letters; upper case would put it after them.
bool LessNoCase(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned ca = ToLower(static_cast<unsigned char>(a[i]));
        unsigned cb = ToLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

} // namespace Dovra
