#pragma once
// A small non-validating XML reader for the resource manifest. It reads one file through the
// archive file helpers, picks the encoding from a byte-order mark (UTF-16 either order, UTF-8,
// otherwise 8-bit), and hands out start tags with their attributes, end tags, text and processing
// instructions one at a time. End tags must match start tags; the first error stops the parse
// with a fixed text and the line it happened on.
//
// Not supported: document type declarations, CDATA sections, single-quoted attribute values.
// Text outside quotes has its runs of white space folded into one space and trimmed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/PakFile.h"
#include "framework/base/XMLItem.h"
#include "framework/base/XMLSection.h"

namespace Dovra {

// Replaces the entities lt, gt, amp, quot, apos, nbsp (a plain space) and cr (a line feed) and
// numeric references (&#65; &#x41;). An unknown or unterminated entity stays as written.
std::u16string DecodeXmlEntities(const std::u16string& text);

class XMLParser {
public:
    enum class CharReader { Narrow, Utf8, Utf16 };

    XMLParser();
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool Open(const std::string& path);
    // True with the next item; false at the end of the document or on an error (see Failed).
    bool ParseNext(XMLItem& item);

    std::u16string ErrorText() const { return errorText_; }
    std::string FileName() const { return fileName_; }
    bool Failed() const { return failed_; }
    int LineNumber() const { return lineNumber_; }

    void SetFailure(const std::u16string& text);
    void ResetState();
    void StoreAttribute(XMLItem& item, const std::u16string& name, const std::u16string& value);

    // Keep the preset reader (UTF-8 unless changed) instead of looking for a byte-order mark.
    void SetForcedReader(bool force, CharReader reader = CharReader::Utf8) {
        forceReader_ = force;
        presetReader_ = reader;
    }
    // Hand out comments as items instead of skipping them.
    void SetReportComments(bool report) { reportComments_ = report; }

    // Each delivers one character; false at the end of the input, with `malformed` set when the
    // input cannot be decoded.
    bool ReadNarrowChar(char16_t& c, bool& malformed);
    bool ReadUtf8Char(char16_t& c, bool& malformed);
    bool ReadUtf16Char(char16_t& c, bool& malformed);

private:
    bool ReadByte(uint8_t& b);
    bool NextChar(char16_t& c, bool& malformed);
    bool Fail(const char16_t* text);
    void OpenSection(const std::u16string& name);
    void CloseSection();

    std::string fileName_;
    PakFile* file_ = nullptr;
    std::u16string errorText_;
    bool failed_ = false;
    int lineNumber_ = 0;
    XMLSection section_;
    std::vector<char16_t> pushBack_;
    CharReader reader_ = CharReader::Utf8;
    CharReader presetReader_ = CharReader::Utf8;
    bool forceReader_ = false;
    bool reportComments_ = false;
    bool firstChar_ = true;
    bool byteSwap_ = false;

    // The file is read in blocks; the items are parsed from this buffer.
    std::vector<uint8_t> buffer_;
    size_t bufferPos_ = 0;
    size_t bufferEnd_ = 0;
};

} // namespace Dovra
