/*
 * Loads XML documents through the archive reader and turns their nodes and attributes into plain
 * C++ values. XmlOpenFile creates a document, reads the whole file as 16-bit units and parses it;
 * a failure on that path is logged and noted for start-up. The number readers fetch the attribute
 * as narrow text and pass it to ParseDecimalInt. When an attribute is missing, the attribute
 * readers return false and leave the caller's variable as it was, so a default set beforehand
 * survives.
 */
#include "engine/base/XmlAccess.h"

#include <emmintrin.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/PakFileHelpers.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/StartupFailure.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"

namespace {

static_assert(std::endian::native == std::endian::little,
              "documents are read in the machine's byte order");

// Attribute values read as numbers: the first 127 narrow characters.
constexpr int NUMBER_TEXT_SIZE = 128;

// Every failure goes both to the debug output and to StartupFailure; the engine takes the noted
// text in EndStartOnFailure and ends the start when there is one.
void LogLoadFailure(const char* fileName, const std::string& reason) {
    std::string line = "XML: ";
    line += fileName ? fileName : "(no name)";
    line += ": ";
    line += reason;
    line += "\r\n";
    win32::OutputDebugStringA(line.c_str());
    Dovra::StartupFailure::Note(fileName ? fileName : "(no name)", reason);
}

// The whole file in 16-bit units, with zero units behind it; false when it cannot be opened.
bool ReadWholeFile(const char* fileName, std::vector<char16_t>& units) {
    Dovra::PakFile* file = Dovra::PakOpen(fileName, "rb");
    if (file == nullptr) {
        return false;
    }
    // The size comes from the position at the end of the file, so the position must return to the
    // start before the read.
    Dovra::PakSeek(file, 0, SEEK_END);
    long size = Dovra::PakTell(file);
    Dovra::PakSeek(file, 0, SEEK_SET);
    if (size < 0) {
        Dovra::PakClose(file);
        return false;
    }
    // Room for an odd last byte, the wide terminator and a block of zeros behind it, so that the
    // terminator search may read whole aligned blocks.
    units.assign(static_cast<size_t>(size) / 2 + 16, 0);
    size_t got = Dovra::PakRead(units.data(), 1, static_cast<size_t>(size), file);
    // The terminator follows what was really read, so a short read ends early. An odd last byte is
    // dropped: with 7 bytes read, unit 3, which holds the seventh byte, becomes zero.
    units[got / 2] = 0;
    Dovra::PakClose(file);
    return true;
}

// The number of units before the first zero unit (the buffer ends in one), eight at a time.
size_t LengthToZero(const char16_t* text) {
    size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    // The buffer holds a block of zeros behind the terminator, so the aligned loads stay inside.
    while ((reinterpret_cast<uintptr_t>(text + i) & 15) != 0) {
        if (text[i] == 0) {
            return i;
        }
        ++i;
    }
    // From here text + i lies on a 16-byte boundary, which _mm_load_si128 requires. The loop has
    // no bound of its own and relies on the zero unit that ReadWholeFile puts into the buffer.
    for (;; i += 8) {
        __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(text + i));
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, zero));
        if (mask != 0) {
            // The mask has two bits per 16-bit unit, hence the division. If the first zero is unit
            // 3 of the block, bits 6 and 7 are set, the count of trailing zeros is 6, and 6 / 2
            // gives 3.
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
        }
    }
}

// A value into a narrow buffer, cut to what fits (system code page: byte n is U+00nn).
bool CopyNarrow(const std::u16string& value, char* buffer, int bufferSize) {
    // A buffer without room even for the terminator is a failure, so the narrow readers return
    // false for it just as for a missing attribute.
    if (buffer == nullptr || bufferSize <= 0) {
        return false;
    }
    std::string narrow = Dovra::Narrow(value);
    // One byte is kept for the terminator: a value of 200 characters in a 128-byte buffer keeps
    // its first 127 and still counts as read.
    size_t room = static_cast<size_t>(bufferSize) - 1;
    size_t length = narrow.size() < room ? narrow.size() : room;
    std::memcpy(buffer, narrow.data(), length);
    buffer[length] = '\0';
    return true;
}

// A value into a wide buffer only when it fits with its terminator; true either way.
bool CopyWide(const std::u16string& value, char16_t* buffer, int size) {
    if (buffer != nullptr && size > 0 && value.size() + 1 <= static_cast<size_t>(size)) {
        std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(char16_t));
    }
    return true;
}

// A part other than the three handled here reads as empty text.
std::u16string NodePart(const XmlNode& node, XmlNodePart part) {
    switch (part) {
    case XmlNodePart::Name:
        return node.nodeName();
    case XmlNodePart::Text:
        return node.text();
    case XmlNodePart::Value:
        return node.nodeValue();
    }
    return {};
}

// Folds only A to Z, so the result does not depend on the locale; other bytes compare exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWithoutCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        // The test for the end of b comes first, so a token longer than b stops there and nothing
        // behind its terminator is read.
        if (b[i] == '\0' || LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return b[i] == '\0';
}

// The tokens of a comma-separated list up to the first empty one, each given to `take`.
template <typename Char, typename Take>
void ForEachToken(const std::basic_string<Char>& list, Take take) {
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(Char(','), start);
        size_t end = comma == std::basic_string<Char>::npos ? list.size() : comma;
        // An empty token ends the whole list, not just itself: "a,b,,c" gives a and b, and a
        // leading comma gives nothing. Spaces are not trimmed, so "a, b" gives "a" and " b".
        if (end == start) {
            return;
        }
        take(std::basic_string<Char>(list, start, end - start));
        if (comma == std::basic_string<Char>::npos) {
            return;
        }
        start = comma + 1;
    }
}

} // namespace

bool XmlCreateDocument(std::unique_ptr<XmlDocument>& out) {
    return msxml::CoCreateDOMDocument(out) == win32::S_OK && out != nullptr;
}

bool XmlLoadFile(const char* fileName, XmlDocument& document) {
    std::vector<char16_t> units;
    if (fileName == nullptr || !ReadWholeFile(fileName, units)) {
        LogLoadFailure(fileName, "cannot be opened");
        return false;
    }
    // The first unit (the byte-order mark) is dropped unseen; the text runs to the first zero
    // unit, at the latest the terminator added behind the file. The file is read in units of its
    // own byte order, which is the machine's (little-endian).
    std::u16string_view text(units.data() + 1, LengthToZero(units.data() + 1));
    // Loading must be synchronous, because the result and the parse error are read straight after
    // loadXML.
    document.put_async(false);
    if (!document.loadXML(text)) {
        const msxml::ParseError& error = document.parseError();
        LogLoadFailure(fileName, "does not parse (" + error.reason + " at " +
                                         std::to_string(error.offset) + ")");
        return false;
    }
    return true;
}

// The caller owns the document. Null means that it could not be created, opened or parsed, and the
// reason has already been logged at the point of failure.
std::unique_ptr<XmlDocument> XmlOpenFile(const char* fileName) {
    std::unique_ptr<XmlDocument> document;
    if (!XmlCreateDocument(document)) {
        LogLoadFailure(fileName, "no document could be created on this thread");
        return nullptr;
    }
    if (!XmlLoadFile(fileName, *document)) {
        return nullptr;
    }
    return document;
}

// A callback that returns false ends the walk early, but the result is still true; false means
// that there was no node, path or list to walk.
bool XmlForEachNode(const XmlNode& node, const char16_t* path, XmlNodeCallback callback,
                    void* context, intptr_t user) {
    if (!node || path == nullptr) {
        return false;
    }
    XmlNodeList list = node.selectNodes(path);
    if (!list) {
        return false;
    }
    long count = list.length();
    for (long i = 0; i < count; ++i) {
        if (!callback(list.item(i), context, user)) {
            break;
        }
    }
    return true;
}

int XmlCountNodes(const XmlNode& node, const char16_t* path) {
    if (!node || path == nullptr) {
        return 0;
    }
    XmlNodeList list = node.selectNodes(path);
    return static_cast<int>(list.length());
}

// Looks at direct children only; nodes deeper in the tree are not counted.
int XmlCountChildrenOfType(const XmlNode& node, XmlNodeType type) {
    XmlNodeList children = node.childNodes();
    int count = 0;
    for (long i = 0; i < children.length(); ++i) {
        count += children.item(i).nodeType() == type ? 1 : 0;
    }
    return count;
}

bool XmlForEachChildOfType(const XmlNode& node, XmlNodeType type, XmlNodeCallback callback,
                           void* context, intptr_t user) {
    if (!node || callback == nullptr) {
        return false;
    }
    XmlNodeList children = node.childNodes();
    for (long i = 0; i < children.length(); ++i) {
        XmlNode child = children.item(i);
        // The type is tested first, so the callback sees only children of the wanted type, and
        // only its own false ends the walk.
        if (child.nodeType() == type && !callback(child, context, user)) {
            break;
        }
    }
    return true;
}

bool XmlForEachAttribute(const XmlNode& element, XmlNodeCallback callback, void* context,
                         intptr_t user) {
    // The list is tested instead of the element: a node that yields no attribute list gives false,
    // while an empty list gives true without a call.
    XmlNodeList attributes = element.attributes();
    if (!attributes || callback == nullptr) {
        return false;
    }
    for (long i = 0; i < attributes.length(); ++i) {
        if (!callback(attributes.item(i), context, user)) {
            break;
        }
    }
    return true;
}

XmlNode XmlCreateChildElement(XmlNode& parent, const char16_t* tagName, const XmlNode& before) {
    if (!parent || tagName == nullptr) {
        return {};
    }
    return parent.insertNewElement(tagName, before);
}

// A null node or name gives an empty node, which the readers treat as a missing attribute. They
// can therefore be called on the result of a search that found nothing.
XmlNode XmlGetAttributeNode(const XmlNode& node, const char16_t* name) {
    if (!node || name == nullptr) {
        return {};
    }
    return node.getNamedItem(name);
}

bool XmlGetAttrString(const XmlNode& node, const char16_t* name, char* buffer, int bufferSize,
                      win32::UINT /*codePage*/) {
    XmlNode attribute = XmlGetAttributeNode(node, name);
    if (!attribute) {
        return false;
    }
    // The system code page is the only one in use.
    return CopyNarrow(attribute.nodeValue(), buffer, bufferSize);
}

// True means only that the attribute exists. A value that does not fit leaves the buffer
// untouched, so a caller must clear the buffer first to notice that.
bool XmlGetAttrWString(const XmlNode& node, const char16_t* name, char16_t* buffer, int size) {
    XmlNode attribute = XmlGetAttributeNode(node, name);
    if (!attribute) {
        return false;
    }
    return CopyWide(attribute.nodeValue(), buffer, size);
}

bool XmlGetAttrInt(const XmlNode& node, const char16_t* name, int32_t& value) {
    char text[NUMBER_TEXT_SIZE];
    if (!XmlGetAttrString(node, name, text, sizeof text, win32::CP_ACP)) {
        return false;
    }
    // Text that does not start with a number still succeeds: "abc" stores 0 and "12px" stores 12.
    value = ParseDecimalInt(text, nullptr);
    return true;
}

bool XmlGetAttrInt(const XmlNode& node, const char16_t* name, uint32_t& value) {
    int32_t read = 0;
    if (!XmlGetAttrInt(node, name, read)) {
        return false;
    }
    // A negative number wraps: "-1" is stored as 4294967295.
    value = static_cast<uint32_t>(read);
    return true;
}

bool XmlGetAttrFloat(const XmlNode& node, const char16_t* name, float& value) {
    char text[NUMBER_TEXT_SIZE];
    if (!XmlGetAttrString(node, name, text, sizeof text, win32::CP_ACP)) {
        return false;
    }
    // The text is split at the first point, and the two halves are parsed as separate integers.
    char* point = std::strchr(text, '.');
    if (point != nullptr) {
        *point = '\0';
    }
    int whole = ParseDecimalInt(text, nullptr);
    if (point == nullptr) {
        value = static_cast<float>(whole);
        return true;
    }
    // The power is 10 to the count of digits behind the point, which keeps leading zeros
    // significant: "1.05" gives fraction 5 and power 100, so 1 + 5 / 100.
    int power = 1;
    int fraction = ParseDecimalInt(point + 1, &power);
    if (power == 1) {
        // No digit behind the point: the integer part alone.
        value = static_cast<float>(whole);
        return true;
    }
    // The parts are added as magnitudes, because adding a positive fraction to a negative whole
    // would move the value towards zero. The 64-bit negation also holds for the lowest 32-bit
    // integer.
    float magnitude = static_cast<float>(whole < 0 ? -static_cast<int64_t>(whole) : whole) +
                      static_cast<float>(fraction) / static_cast<float>(power);
    // The sign comes from the text, since the whole part cannot carry it when it is zero: "-0.5"
    // parses to whole 0 and must still become -0.5.
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

bool XmlGetAttrBool(const XmlNode& node, const char16_t* name, bool& value) {
    // A value of 16 or more characters does not fit and leaves this empty, so it is then judged as
    // a number.
    char16_t text[16] = {};
    if (!XmlGetAttrWString(node, name, text, 16)) {
        return false;
    }
    // The comparison is case-sensitive: "True" falls through to the number, reads as 0 and gives
    // false, while "1" or "-3" gives true.
    if (XmlCompareText(text, u"true") == 0) {
        value = true;
        return true;
    }
    int32_t number = 0;
    XmlGetAttrInt(node, name, number);
    value = number != 0;
    return true;
}

bool XmlGetAttrFlags(const XmlNode& node, const char16_t* name, const XmlFlagName* table,
                     int tableSize, int& flags) {
    XmlNode attribute = XmlGetAttributeNode(node, name);
    if (!attribute || table == nullptr || tableSize <= 0) {
        return false;
    }
    int found = 0;
    // Names match without case, and the first matching row counts. With rows "a" = 1 and "b" = 4,
    // the list "A,b" gives 1 | 4 = 5. An unknown name adds nothing, and the search goes on with
    // the next token.
    ForEachToken(Dovra::Narrow(attribute.nodeValue()), [&](const std::string& token) {
        for (int i = 0; i < tableSize; ++i) {
            if (table[i].name != nullptr && SameWithoutCase(token, table[i].name)) {
                found |= table[i].flags;
                return;
            }
        }
    });
    // The old value is replaced, not extended, so an attribute with no known name sets the flags
    // to 0.
    flags = found;
    return true;
}

bool XmlGetAttrFlagsW(const XmlNode& node, const char16_t* name, const XmlFlagNameW* table,
                      int tableSize, int& flags) {
    XmlNode attribute = XmlGetAttributeNode(node, name);
    if (!attribute || table == nullptr || tableSize <= 0) {
        return false;
    }
    int found = 0;
    // Unlike the narrow version, names must match exactly, including case.
    ForEachToken(attribute.nodeValue(), [&](const std::u16string& token) {
        for (int i = 0; i < tableSize; ++i) {
            if (table[i].name != nullptr && XmlCompareText(token.c_str(), table[i].name) == 0) {
                found |= table[i].flags;
                return;
            }
        }
    });
    flags = found;
    return true;
}

bool XmlSetAttrFormat(XmlNode& element, const char16_t* name, const char* format, ...) {
    if (!element || name == nullptr || format == nullptr) {
        return false;
    }
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Only a formatting error fails. Output longer than the buffer is cut to 1023 characters and
    // still set, as vsnprintf then returns the full length, not a negative number.
    if (written < 0) {
        return false;
    }
    // The system code page: byte n is U+00nn.
    return element.setAttribute(name, Dovra::Widen(text));
}

bool XmlGetNodeString(const XmlNode& node, XmlNodePart part, char* buffer, int bufferSize,
                      win32::UINT /*codePage*/) {
    if (!node) {
        return false;
    }
    return CopyNarrow(NodePart(node, part), buffer, bufferSize);
}

// As with XmlGetAttrWString, a value too long for the buffer gives true and leaves the buffer as
// it was.
bool XmlGetNodeWString(const XmlNode& node, XmlNodePart part, char16_t* buffer, int size) {
    if (!node) {
        return false;
    }
    return CopyWide(NodePart(node, part), buffer, size);
}

// Reads an optional leading '-' and then digits up to the first other character. Null or empty
// text gives 0 with power 1, and power 1 is how XmlGetAttrFloat recognises that no digit followed
// the point.
int ParseDecimalInt(const char* text, int* power) {
    // 32-bit arithmetic that wraps instead of overflowing: digits beyond what fits are outside
    // the data and only must not be undefined.
    uint32_t value = 0;
    // Grows tenfold with each digit, leading zeros included, and ignores the sign: "05" gives
    // value 5 and scale 100.
    uint32_t scale = 1;
    int32_t sign = 1;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            value = value * 10u + static_cast<uint32_t>(*p - '0');
            scale *= 10u;
        } else if (*p == '-' && p == text) {
            // A minus counts only as the very first character; later it ends the number, so "1-2"
            // gives 1. A leading '+' or space ends it at once and gives 0.
            sign = -1;
        } else {
            break;
        }
    }
    if (power != nullptr) {
        *power = static_cast<int>(scale);
    }
    // The sign is applied in unsigned arithmetic: for "-12", 4294967295 * 12 wraps to 4294967284,
    // which converts to -12.
    return static_cast<int>(static_cast<uint32_t>(sign) * value);
}

// Orders by the value of the 16-bit units, without case folding or locale. A text that is the
// start of the other sorts first: "ab" against "abc" gives -1. Neither pointer may be null.
int XmlCompareText(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) {
            if (*a == 0) {
                return -1;
            }
            if (*b == 0) {
                return 1;
            }
            return *a < *b ? -1 : 1;
        }
        if (*a == 0) {
            return 0;
        }
    }
}
