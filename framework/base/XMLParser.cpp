/*
 * Pull parser for XML: Open picks a character reader, and each ParseNext call fills one item, such
 * as a tag or a run of text. Bytes pass from the buffer through ReadByte to the chosen reader, and
 * NextChar puts characters from pushBack_ ahead of them. ParseNext uses the item's type as its
 * state while it reads, and keeps the open elements in section_ to match end tags. A failure
 * sticks: later ParseNext calls return false until Open succeeds again.
 */
#include "framework/base/XMLParser.h"

#include "framework/base/PakFileHelpers.h"
#include "framework/base/StringHelpers.h"

namespace Dovra {
namespace {

constexpr size_t kReadBlock = 16384;
// Longer names cannot be an entity we know, so the search for ';' stops there.
constexpr size_t kLongestEntityName = 16;

// White space in tags and text.
bool IsXmlSpace(char16_t c) { return (c >= 9 && c <= 13) || c == 32; }

// White space of the C library's wide classification, used inside processing instructions.
bool IsWideSpace(char16_t c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool EndsWith(const std::u16string& text, const char16_t* tail, size_t tailLength) {
    return text.size() >= tailLength &&
           text.compare(text.size() - tailLength, tailLength, tail) == 0;
}

// Returns -1 for a character that is no digit in this base: 'a' has the value 10, which passes for
// base 16 and is refused for base 10.
int DigitValue(char16_t c, int base) {
    int v = -1;
    if (c >= u'0' && c <= u'9') {
        v = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        v = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        v = c - u'A' + 10;
    }
    return v < base ? v : -1;
}

// The character a numeric reference ("#65", "#x41") stands for; false when it is not one.
bool NumericReference(const std::u16string& name, char32_t& value) {
    if (name.size() < 2 || name[0] != u'#') {
        return false;
    }
    size_t i = 1;
    int base = 10;
    if (name[1] == u'x' || name[1] == u'X') {
        base = 16;
        i = 2;
    }
    if (i >= name.size()) {
        return false;
    }
    uint32_t v = 0;
    for (; i < name.size(); ++i) {
        int d = DigitValue(name[i], base);
        if (d < 0) {
            return false;
        }
        v = v * base + d;
        // Checking after every digit keeps v small enough that the next multiplication cannot
        // overflow 32 bits, however many digits follow.
        if (v > 0x10FFFF) {
            return false;
        }
    }
    // Zero and lone surrogate values are not characters, so such a reference stays in the text as
    // written.
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) {
        return false;
    }
    value = v;
    return true;
}

bool NamedEntity(const std::u16string& name, char16_t& value) {
    struct Entity {
        const char16_t* name;
        char16_t value;
    };
    // Names are compared exactly, including case. "cr" gives a line feed, not a carriage return.
    static const Entity kEntities[] = {
            {u"lt", u'<'},    {u"amp", u'&'},  {u"gt", u'>'},  {u"quot", u'"'},
            {u"apos", u'\''}, {u"nbsp", u' '}, {u"cr", u'\n'},
    };
    for (const Entity& e : kEntities) {
        if (name == e.name) {
            value = e.value;
            return true;
        }
    }
    return false;
}

} // namespace

// Decodes in a single pass and does not scan its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::u16string DecodeXmlEntities(const std::u16string& text) {
    size_t i = text.find(u'&');
    if (i == std::u16string::npos) {
        return text;
    }
    std::u16string out(text, 0, i);
    out.reserve(text.size());
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        // Leaves room for a name of 16 characters plus its ';', counted from the character after
        // the '&'.
        const size_t limit = std::min(text.size(), i + 2 + kLongestEntityName);
        size_t semicolon = i + 1;
        while (semicolon < limit && text[semicolon] != u';') {
            ++semicolon;
        }
        if (semicolon >= limit) {
            out += c; // unterminated (or too long to be one): stays as written
            ++i;
            continue;
        }
        const std::u16string name = text.substr(i + 1, semicolon - i - 1);
        char16_t named = 0;
        char32_t code = 0;
        if (NamedEntity(name, named)) {
            out += named;
        } else if (NumericReference(name, code)) {
            if (code <= 0xFFFF) {
                out += static_cast<char16_t>(code);
            } else {
                // Splits a character beyond U+FFFF into a surrogate pair: 0x1F600 leaves 0xF600,
                // which gives 0xD83D and 0xDE00.
                code -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (code >> 10));
                out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
            }
        } else {
            out += c; // unknown: stays as written
            // Moves on by one character, not past the ';', so an entity inside the skipped stretch
            // is still found: "&&lt;" becomes "&<".
            ++i;
            continue;
        }
        i = semicolon + 1;
    }
    return out;
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() {
    if (file_) {
        PakClose(file_);
    }
}

void XMLParser::SetFailure(const std::u16string& text) {
    failed_ = true;
    errorText_ = text;
}

bool XMLParser::Fail(const char16_t* text) {
    SetFailure(text);
    return false;
}

// Makes the parser ready for a newly opened file. firstChar_ must be true again so that the
// readers drop a byte-order mark.
void XMLParser::ResetState() {
    section_ = XMLSection();
    errorText_.clear();
    lineNumber_ = 1;
    failed_ = false;
    firstChar_ = true;
    byteSwap_ = false;
}

void XMLParser::OpenSection(const std::u16string& name) {
    // The section reads as the open names joined by '/', and an end tag closes the text after
    // its last '/'; so a name that holds '/' adds one link per part, and an empty name opened at
    // the top adds nothing.
    if (section_.empty() && name.empty()) {
        return;
    }
    // A name "ui/list" adds the link "ui" and then "list", so the depth grows by two.
    size_t from = 0;
    for (;;) {
        const size_t slash = name.find(u'/', from);
        if (slash == std::u16string::npos) {
            section_ = section_.Child(name.substr(from));
            return;
        }
        section_ = section_.Child(name.substr(from, slash - from));
        from = slash + 1;
    }
}

void XMLParser::CloseSection() {
    section_ = section_.Parent();
    if (section_.Depth() == 1 && section_.Last().empty()) {
        section_ = XMLSection(); // its text is empty: the same as no open element
    }
}

void XMLParser::StoreAttribute(XMLItem& item, const std::u16string& name,
                               const std::u16string& value) {
    item.attributes[name] = value;
    // In a tag written as a b="1" / the lone slash is read as an attribute name. It goes into the
    // map but is left out of the ordered list.
    if (name != u"/") {
        item.attributeOrder.emplace_back(name, value);
    }
}

bool XMLParser::Open(const std::string& path) {
    if (file_) {
        PakClose(file_);
        file_ = nullptr;
    }
    // Characters pushed back and bytes buffered from an earlier file must not run into the new
    // one.
    pushBack_.clear();
    bufferPos_ = bufferEnd_ = 0;
    file_ = PakOpen(path.c_str(), "r");
    if (!file_) {
        lineNumber_ = 0;
        SetFailure(u"Unable to open file " + Widen(path));
        return false;
    }
    // The preset reader stays in use when it is forced; otherwise the first bytes of the file
    // decide below.
    reader_ = presetReader_;
    if (!forceReader_) {
        PakSeek(file_, 0, SEEK_END);
        const long size = PakTell(file_);
        PakSeek(file_, 0, SEEK_SET);
        uint8_t mark[3] = {};
        const size_t got = size >= 2 ? PakRead(mark, 1, size >= 3 ? 3 : 2, file_) : 0;
        // Reading starts at byte 0 again; the readers skip the mark themselves.
        PakSeek(file_, 0, SEEK_SET);
        if (got >= 2 &&
            ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))) {
            reader_ = CharReader::Utf16;
        } else if (got >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
            reader_ = CharReader::Utf8;
        } else {
            // Without a mark each byte becomes one character, so UTF-8 text that lacks a mark is
            // not decoded unless the reader is forced.
            reader_ = CharReader::Narrow;
        }
    }
    fileName_ = path;
    ResetState();
    return true;
}

// Refills the buffer when it is used up. A read that yields no bytes counts as the end of the
// file.
bool XMLParser::ReadByte(uint8_t& b) {
    if (bufferPos_ == bufferEnd_) {
        if (!file_) {
            return false;
        }
        if (buffer_.size() != kReadBlock) {
            buffer_.resize(kReadBlock);
        }
        bufferEnd_ = PakRead(buffer_.data(), 1, buffer_.size(), file_);
        bufferPos_ = 0;
        if (bufferEnd_ == 0) {
            return false;
        }
    }
    b = buffer_[bufferPos_++];
    return true;
}

bool XMLParser::ReadNarrowChar(char16_t& c, bool& malformed) {
    malformed = false;
    uint8_t b = 0;
    if (!ReadByte(b)) {
        return false;
    }
    c = b;
    return true;
}

// False with malformed unset means the end of the file; with malformed set it means bytes that
// cannot be decoded, including a sequence cut off by the end. The lead byte gives the number of
// continuation bytes, each adding six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
bool XMLParser::ReadUtf8Char(char16_t& c, bool& malformed) {
    malformed = false;
    for (;;) {
        uint8_t first = 0;
        if (!ReadByte(first)) {
            return false;
        }
        uint32_t value = 0;
        int extra = 0;
        if (first < 0x80) {
            value = first;
        } else if ((first & 0xE0) == 0xC0) {
            extra = 1;
            value = first & 0x1F;
        } else if ((first & 0xF0) == 0xE0) {
            extra = 2;
            value = first & 0x0F;
        } else if ((first & 0xF8) == 0xF0) {
            extra = 3;
            value = first & 0x07;
        } else if ((first & 0xFC) == 0xF8) {
            extra = 4;
            value = first & 0x03;
        } else {
            malformed = true;
            return false;
        }
        for (int i = 0; i < extra; ++i) {
            uint8_t next = 0;
            if (!ReadByte(next) || (next & 0xC0) != 0x80) {
                malformed = true;
                return false;
            }
            if (i == 0) {
                // The first two bytes are enough to see that a shorter form exists: C1 BF would be
                // 0x7F, which fits in one byte.
                const bool overlong = (extra == 1 && first <= 0xC1) ||
                                      (extra == 2 && first == 0xE0 && next < 0xA0) ||
                                      (extra == 3 && first == 0xF0 && next < 0x90) ||
                                      (extra == 4 && first == 0xF8 && next < 0x88);
                if (overlong) {
                    malformed = true;
                    return false;
                }
            }
            value = value << 6 | (next & 0x3F);
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) {
            malformed = true;
            return false;
        }
        if (value == 0xFEFF && firstChar_) {
            firstChar_ = false; // the byte-order mark
            continue;
        }
        // Characters beyond U+FFFF keep their low 16 bits; the data holds none.
        c = static_cast<char16_t>(value);
        return true;
    }
}

bool XMLParser::ReadUtf16Char(char16_t& c, bool& malformed) {
    malformed = false;
    auto readUnit = [this](uint16_t& unit) {
        uint8_t low = 0;
        uint8_t high = 0;
        if (!ReadByte(low) || !ReadByte(high)) {
            return false;
        }
        unit = byteSwap_ ? static_cast<uint16_t>(low << 8 | high)
                         : static_cast<uint16_t>(high << 8 | low);
        return true;
    };
    for (;;) {
        uint16_t unit = 0;
        if (!readUnit(unit)) {
            return false;
        }
        // Units are read low byte first. A file starting FF FE gives 0xFEFF and is in the right
        // order; one starting FE FF gives 0xFFFE, so the bytes of later units are swapped.
        if (firstChar_) {
            firstChar_ = false;
            if (unit == 0xFEFF) {
                continue;
            }
            if (unit == 0xFFFE) {
                byteSwap_ = true;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate without its low partner cannot be decoded, as in UTF-8.
            uint16_t low = 0;
            if (!readUnit(low) || low < 0xDC00 || low > 0xDFFF) {
                malformed = true;
                return false;
            }
            // For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600, of which 0xF600 is
            // returned.
            const uint32_t value = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
            c = static_cast<char16_t>(value); // the low 16 bits, as the UTF-8 reader keeps them
            return true;
        }
        c = static_cast<char16_t>(unit);
        return true;
    }
}

bool XMLParser::NextChar(char16_t& c, bool& malformed) {
    malformed = false;
    // pushBack_ is a stack: the character pushed last is read first.
    if (!pushBack_.empty()) {
        c = pushBack_.back();
        pushBack_.pop_back();
    } else {
        bool got = false;
        switch (reader_) {
        case CharReader::Narrow:
            got = ReadNarrowChar(c, malformed);
            break;
        case CharReader::Utf8:
            got = ReadUtf8Char(c, malformed);
            break;
        case CharReader::Utf16:
            got = ReadUtf16Char(c, malformed);
            break;
        }
        if (!got) {
            return false;
        }
    }
    if (c == u'\n') {
        ++lineNumber_;
    }
    return true;
}

// Returns true with a complete item. False means the end of the document or a failure, and failed_
// tells them apart.
bool XMLParser::ParseNext(XMLItem& item) {
    if (failed_ || !file_) {
        return false;
    }
    for (;;) { // starts over after a comment that is not reported
        item.type = XMLItemNone;
        // Taken before the tag changes section_, so a start tag's section lacks its own name while
        // an end tag's still includes it.
        item.section = section_;
        item.value.clear();
        item.instruction.clear();
        item.attributes.clear();
        item.attributeOrder.clear();

        bool inQuotes = false;
        bool valueQuoted = false;
        bool spaceSeen = false;
        bool inAttributes = false;
        bool afterEquals = false;
        std::u16string pendingName;
        std::u16string pendingValue;
        std::u16string lastStoredName;
        bool haveLastStored = false;
        // Whether the pending value's last character is a '/' read outside quotes, and the same
        // for the value stored last: only such a '/' closes the tag. A '/' that ends a quoted
        // value ("images/") belongs to the value.
        bool pendingEndsInBareSlash = false;
        bool lastStoredEndsInBareSlash = false;
        auto storePending = [&] {
            StoreAttribute(item, DecodeXmlEntities(pendingName), DecodeXmlEntities(pendingValue));
            // The name is kept as written; the code for '>' decodes it again to find the map
            // entry.
            lastStoredName = pendingName;
            haveLastStored = true;
            lastStoredEndsInBareSlash = pendingEndsInBareSlash;
            pendingEndsInBareSlash = false;
            pendingName.clear();
            pendingValue.clear();
        };

        bool finished = false;
        while (!finished) {
            char16_t c = 0;
            bool malformed = false;
            if (!NextChar(c, malformed)) {
                if (malformed) {
                    return Fail(u"Illegal Character");
                }
                // White space alone leaves the type unset, so blank lines after the last tag end
                // the document normally. An item still being read, text included, makes the end an
                // error.
                if (item.type == XMLItemNone) {
                    return false; // the end of the document, between items
                }
                return Fail(u"Unexpected End of File");
            }

            if (item.type == XMLItemComment) {
                item.instruction += c;
                if (EndsWith(item.instruction, u"-->", 3)) {
                    item.instruction.resize(item.instruction.size() - 3);
                    finished = true;
                }
                continue;
            }
            if (item.type == XMLItemInstruction) {
                // The target ends at the first white space. That space starts the body, and
                // everything after it follows: ?xml version="1.0"? gives the value "xml" and a
                // body that begins with a space. Quotes are not looked at here.
                std::u16string& target = (item.instruction.empty() && !IsWideSpace(c))
                                                 ? item.value
                                                 : item.instruction;
                target += c;
                if (EndsWith(target, u"?>", 2)) {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            if (c == u'"') {
                inQuotes = !inQuotes;
                if (!inQuotes) {
                    // Records that a value was given even when it is empty, so that b="" is
                    // complete and the next word starts a new attribute.
                    valueQuoted = true;
                }
                // In text the quotes are kept as characters, yet they still switch inQuotes: a '<'
                // between two of them belongs to the text, and white space there is not collapsed.
                if (item.type != XMLItemNone && item.type != XMLItemText) {
                    continue; // quotes delimit values inside tags
                }
            } else if (!inQuotes) {
                if (c == u'<') {
                    if (item.type == XMLItemText) {
                        // The '<' ends the text but belongs to the next item, so it is handed back
                        // for the next call.
                        pushBack_.push_back(c);
                        finished = true;
                        continue;
                    }
                    if (item.type == XMLItemNone) {
                        item.type = XMLItemStartTag;
                        continue;
                    }
                    return Fail(u"Unexpected '<'");
                }
                if (c == u'>') {
                    if (item.type == XMLItemStartTag) {
                        valueQuoted = false;
                        bool selfClosing = false;
                        // A closing slash can stand alone after white space, end the last unquoted
                        // value, or end the tag name; the three branches cover these in turn.
                        if (pendingName == u"/") {
                            selfClosing = true;
                        } else {
                            if (!pendingName.empty()) {
                                storePending();
                            }
                            if (haveLastStored) {
                                const std::u16string key = DecodeXmlEntities(lastStoredName);
                                auto it = item.attributes.find(key);
                                if (lastStoredEndsInBareSlash && it != item.attributes.end() &&
                                    !it->second.empty() && it->second.back() == u'/') {
                                    // For a tag ending in b=1/ the value was stored as "1/";
                                    // storing it again without the slash leaves "1" in the map.
                                    std::u16string value = it->second;
                                    value.pop_back();
                                    StoreAttribute(item, key, value);
                                    selfClosing = true;
                                }
                            } else if (!item.value.empty() && item.value.back() == u'/') {
                                item.value.pop_back();
                                selfClosing = true;
                            }
                        }
                        if (selfClosing) {
                            // The next call reads "</name>" and returns the matching end tag.
                            pushBack_.push_back(u'>');
                            // Pushed in reverse because the stack is read from its end: for "img"
                            // the letters go in as g, m, i and come out as i, m, g.
                            pushBack_.insert(pushBack_.end(), item.value.rbegin(),
                                             item.value.rend());
                            pushBack_.push_back(u'/');
                            pushBack_.push_back(u'<');
                        }
                        // The name is opened before its entities are decoded. End tags are
                        // compared in the same raw form, so decoding earlier on one side would
                        // break the match.
                        OpenSection(item.value);
                        finished = true;
                        continue;
                    }
                    if (item.type == XMLItemEndTag) {
                        if (section_.empty()) {
                            return Fail(u"Unexpected End");
                        }
                        const std::u16string& open = section_.Last();
                        if (open != item.value) {
                            SetFailure(u"End '" + item.value + u"' Doesn't Match Start '" + open +
                                       u"'");
                            return false;
                        }
                        CloseSection();
                        finished = true;
                        continue;
                    }
                    return Fail(u"Unexpected '>'");
                }
                // Only a '/' or '?' directly after the '<' changes the type; once the name has
                // begun, it is an ordinary character.
                if (item.type == XMLItemStartTag && item.value.empty() &&
                    (c == u'/' || c == u'?')) {
                    item.type = c == u'/' ? XMLItemEndTag : XMLItemInstruction;
                    continue;
                }
                if (IsXmlSpace(c)) {
                    // Space before the first character is dropped, and later space is only noted.
                    // It becomes a single blank when another character follows, so text of " a", a
                    // line break and "b " is returned as "a b".
                    if (!item.value.empty()) {
                        spaceSeen = true;
                    }
                    if (item.type == XMLItemStartTag && item.value == u"!--") {
                        item.type = XMLItemComment;
                    }
                    continue;
                }
                if (c < 32) {
                    return Fail(u"Illegal Character");
                }
            }

            // An ordinary character.
            if (item.type == XMLItemNone) {
                item.type = XMLItemText;
            }
            if (item.type == XMLItemText || item.type == XMLItemEndTag) {
                if (spaceSeen) {
                    item.value += u' ';
                    spaceSeen = false;
                }
                item.value += c;
                continue;
            }
            // A start tag: its name, then attributes.
            if (spaceSeen) {
                // After white space, decides whether the pending attribute is complete. In a = "1"
                // b the blanks around '=' do not end it, but the one before b does, since a value
                // is present. A name followed by another name is stored with an empty value.
                if (!inAttributes) {
                    inAttributes = true;
                    afterEquals = false;
                } else if ((afterEquals && (!pendingValue.empty() || valueQuoted)) ||
                           (!afterEquals && c != u'=')) {
                    storePending();
                    afterEquals = false;
                }
                spaceSeen = false;
            }
            if (inAttributes) {
                // An '=' inside a quoted value is part of the value.
                if (c == u'=' && !inQuotes) {
                    afterEquals = true;
                    // Forgets quotes seen before this '=', so that they do not count as this
                    // attribute's value.
                    valueQuoted = false;
                } else if (afterEquals) {
                    pendingValue += c;
                    pendingEndsInBareSlash = c == u'/' && !inQuotes;
                } else {
                    pendingName += c;
                }
            } else {
                item.value += c;
            }
        }

        // The '>' branch has already stored real attributes, so what can remain here is the lone
        // '/' of a self-closing tag.
        if (!pendingName.empty()) {
            StoreAttribute(item, DecodeXmlEntities(pendingName), DecodeXmlEntities(pendingValue));
        }
        // Decoding waits until the item is complete, so a '<' written as "&lt;" is not taken for
        // the start of a tag.
        item.value = DecodeXmlEntities(item.value);
        if (item.type == XMLItemComment && !reportComments_) {
            continue;
        }
        return true;
    }
}

} // namespace Dovra
