/*
 * Builds text from printf-style formats, narrow text through the C library and wide text through a
 * parser of its own. The variadic functions open the argument list and hand it to a V function,
 * which reads from a copy. The wide parser splits each conversion into flags, width, precision and
 * length, then either rebuilds it as a narrow conversion for snprintf or makes the field itself
 * and pads it. Arguments carry no type information, so each must be taken with the type the caller
 * passed, or all later ones are misread.
 */
#include <cstdio>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "platform/win32/DebugOutput.h"

namespace Dovra {

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

// Formats into a stack buffer first and allocates only for longer text. A null format or a C
// library error gives the empty text.
std::string FormatTextV(const char* format, va_list args) {
    if (format == nullptr) {
        return std::string();
    }
    char small[161];
    va_list copy;
    // Formatting uses up a va_list, so each pass needs a fresh copy and args itself stays unread.
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0) {
        return std::string();
    }
    // The returned length leaves out the terminator: 160 characters just fit in the 161 bytes,
    // while 161 or more were cut short.
    if (length <= 160) {
        return std::string(small, static_cast<size_t>(length));
    }
    // The C library tells the exact length, so one more pass makes the whole text at any size.
    std::vector<char> big(static_cast<size_t>(length) + 1);
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    return std::string(big.data(), static_cast<size_t>(length));
}

namespace {

void AppendNarrowAsWide(std::u16string& out, const std::string& text) {
    for (unsigned char c : text) {
        out += static_cast<char16_t>(c);
    }
}

// Pads with spaces only and never shortens the field: "ab" in width 5 gets three spaces. A width
// of -1, meaning none given, makes pad negative and adds nothing.
void Pad(std::u16string& out, const std::u16string& field, int width, bool left) {
    int pad = width - static_cast<int>(field.size());
    if (!left) {
        out.append(pad > 0 ? static_cast<size_t>(pad) : 0, u' ');
    }
    out += field;
    if (left) {
        out.append(pad > 0 ? static_cast<size_t>(pad) : 0, u' ');
    }
}

} // namespace

std::u16string FormatWideText(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatWideTextV(format, args);
    va_end(args);
    return text;
}

// The Windows run time's wide printf: %s and %c take wide text, %S, %C, %hs and %hc narrow. Numbers
// are formatted by the C library through a narrow copy of the conversion. %n is refused.
std::u16string FormatWideTextV(const char16_t* format, va_list args) {
    std::u16string out;
    if (format == nullptr) {
        return out;
    }
    va_list ap;
    // Both ways out of the loop lead to the va_end below, which this copy requires.
    va_copy(ap, args);
    const char16_t* p = format;
    while (*p != 0) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        // Remembers the '%' so that an unfinished or unknown conversion can be copied out as
        // written.
        const char16_t* start = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        std::string flags;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            flags += static_cast<char>(*p++);
        }
        int width = -1;
        if (*p == u'*') {
            width = va_arg(ap, int);
            // As in C, a negative width argument means left alignment: -8 becomes the flag '-' and
            // width 8.
            if (width < 0) {
                flags += '-';
                width = -width;
            }
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                // The -1 for "no width" must not enter the sum, so the first digit starts from 0.
                // Capping after each digit keeps the next multiplication within int.
                width = (width < 0 ? 0 : width) * 10 + (*p++ - u'0');
                if (width > 1000000) {
                    width = 1000000;
                }
            }
        }
        // Negative means no precision, and a negative '*' argument has the same effect. A '.'
        // without digits means precision 0.
        int precision = -1;
        if (*p == u'.') {
            ++p;
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    precision = precision * 10 + (*p++ - u'0');
                    if (precision > 1000000) {
                        precision = 1000000;
                    }
                }
            }
        }
        // Length: h, hh, l, ll, L, I64, I32, w.
        enum { None, Short, Char, Long, LongLong, LongDouble, Wide } length = None;
        if (*p == u'h') {
            ++p;
            length = Short;
            if (*p == u'h') {
                ++p;
                length = Char;
            }
        } else if (*p == u'l') {
            ++p;
            length = Long;
            if (*p == u'l') {
                ++p;
                length = LongLong;
            }
        } else if (*p == u'L') {
            ++p;
            length = LongDouble;
        } else if (*p == u'w') {
            ++p;
            length = Wide;
        } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
            p += 3;
            length = LongLong;
        } else if (*p == u'I' && p[1] == u'3' && p[2] == u'2') {
            // The length stays None, because a plain int already has 32 bits.
            p += 3;
        } else if (*p == u'z' || *p == u'j' || *p == u't') {
            ++p;
            length = LongLong;
        }
        char16_t conv = *p;
        // Tested before p advances, so the scan cannot run past the terminator.
        if (conv == 0) {
            out.append(start, p); // an unfinished conversion stays as written
            break;
        }
        ++p;
        bool left = flags.find('-') != std::string::npos;
        // Rebuilds the conversion with '*' already replaced by its number, so snprintf needs just
        // the value: "%*d" with 8 becomes "%8lld".
        std::string spec = "%" + flags;
        if (width >= 0) {
            spec += std::to_string(width);
        }
        if (precision >= 0) {
            spec += '.';
            spec += std::to_string(precision);
        }
        char buffer[512];
        switch (conv) {
        case u'd':
        case u'i': {
            // The length decides how much is taken from the list; the value is then widened so
            // that one "lld" conversion serves all sizes.
            long long v = length == LongLong ? va_arg(ap, long long)
                          : length == Long   ? static_cast<long long>(va_arg(ap, long))
                                             : static_cast<long long>(va_arg(ap, int));
            // Short and char arguments arrive promoted to int, so they are read as int and cut
            // down here: 70000 under %hd prints 4464.
            if (length == Short) {
                v = static_cast<short>(v);
            } else if (length == Char) {
                v = static_cast<signed char>(v);
            }
            std::string s = spec + "lld";
            // The 64 extra bytes leave room for the digits of a 64-bit value, its sign or prefix
            // and the terminator, even when no width or precision is given.
            std::vector<char> big(static_cast<size_t>(std::max(width, precision) + 64));
            std::snprintf(big.data(), big.size(), s.c_str(), v);
            AppendNarrowAsWide(out, big.data());
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            // Read as unsigned so that widening adds zeros: an int of -1 under %x prints ffffffff,
            // not sixteen f's.
            unsigned long long v =
                    length == LongLong ? va_arg(ap, unsigned long long)
                    : length == Long   ? static_cast<unsigned long long>(va_arg(ap, unsigned long))
                                       : static_cast<unsigned long long>(va_arg(ap, unsigned));
            if (length == Short) {
                v = static_cast<unsigned short>(v);
            } else if (length == Char) {
                v = static_cast<unsigned char>(v);
            }
            std::string s = spec + "ll" + static_cast<char>(conv);
            std::vector<char> big(static_cast<size_t>(std::max(width, precision) + 64));
            std::snprintf(big.data(), big.size(), s.c_str(), v);
            AppendNarrowAsWide(out, big.data());
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            std::string s;
            int needed;
            // A long double must be both taken from the list and formatted as one, hence the
            // separate branch and the "L".
            if (length == LongDouble) {
                long double v = va_arg(ap, long double);
                s = spec + "L" + static_cast<char>(conv);
                needed = std::snprintf(buffer, sizeof(buffer), s.c_str(), v);
                if (needed >= static_cast<int>(sizeof(buffer))) {
                    std::vector<char> big(static_cast<size_t>(needed) + 1);
                    std::snprintf(big.data(), big.size(), s.c_str(), v);
                    AppendNarrowAsWide(out, big.data());
                    break;
                }
            } else {
                double v = va_arg(ap, double);
                s = spec + static_cast<char>(conv);
                needed = std::snprintf(buffer, sizeof(buffer), s.c_str(), v);
                // The fixed buffer was too small, as for 1e308 under %.300f, which needs over 600
                // characters. The value is already in v, so it can be formatted again; the break
                // leaves the switch and skips the append below.
                if (needed >= static_cast<int>(sizeof(buffer))) {
                    std::vector<char> big(static_cast<size_t>(needed) + 1);
                    std::snprintf(big.data(), big.size(), s.c_str(), v);
                    AppendNarrowAsWide(out, big.data());
                    break;
                }
            }
            // After an error the result is negative and the buffer is not used.
            if (needed > 0) {
                AppendNarrowAsWide(out, buffer);
            }
            break;
        }
        case u'p': {
            void* v = va_arg(ap, void*);
            std::snprintf(buffer, sizeof(buffer), "%p", v);
            // The width is applied here, since the "%p" above carries none of the parsed flags,
            // width or precision.
            Pad(out, Widen(buffer), width, left);
            break;
        }
        case u'c':
        case u'C': {
            int v = va_arg(ap, int);
            // Capital C is narrow unless l or w widens it; small c is wide unless h narrows it. A
            // narrow character keeps only the low byte of its argument.
            bool narrow = conv == u'C' ? length != Long && length != Wide : length == Short;
            char16_t ch = narrow ? static_cast<char16_t>(static_cast<unsigned char>(v))
                                 : static_cast<char16_t>(v);
            Pad(out, std::u16string(1, ch), width, left);
            break;
        }
        case u's':
        case u'S': {
            // This choice fixes the pointer type taken from the list, so it must match the
            // caller's text: bytes for narrow, 16-bit units for wide.
            bool narrow = conv == u'S' ? length != Long && length != Wide : length == Short;
            std::u16string field;
            if (narrow) {
                const char* s = va_arg(ap, const char*);
                if (s == nullptr) {
                    s = "(null)";
                }
                for (size_t i = 0; s[i] != 0 && (precision < 0 || static_cast<int>(i) < precision);
                     ++i) {
                    field += static_cast<char16_t>(static_cast<unsigned char>(s[i]));
                }
            } else {
                const char16_t* s = va_arg(ap, const char16_t*);
                if (s == nullptr) {
                    s = u"(null)";
                }
                for (size_t i = 0; s[i] != 0 && (precision < 0 || static_cast<int>(i) < precision);
                     ++i) {
                    field += s[i];
                }
            }
            Pad(out, field, width, left);
            break;
        }
        // The argument is still taken from the list, so that later conversions read their own.
        case u'n':
            (void)va_arg(ap, void*); // writing through an argument pointer is never done
            break;
        // No value is taken for it, so the next conversion reads the argument that follows.
        default:
            out.append(start, p); // unknown conversion: kept as written
            break;
        }
    }
    va_end(ap);
    return out;
}

// Characters above U+00FF reach the debugger as '?', and a null character put in through %c ends
// the output there.
void DebugLog(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatWideTextV(format, args);
    va_end(args);
    win32::OutputDebugStringA(Narrow(text).c_str());
}

} // namespace Dovra
