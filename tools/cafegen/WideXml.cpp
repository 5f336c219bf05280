/*
 * Turns edited UTF-8 XML into the byte layout the engine reads, and saves pugixml documents as
 * UTF-8 text.
 */
#include "tools/cafegen/WideXml.h"

#include "platform/host/TextCodec.h"

std::string WidenXmlText(const std::string& utf8) {
    std::string text = utf8;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::u16string wide = host::TextCodec::FromUtf8(text);
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + wide.size() * 2);
    // The low byte goes first: U+20AC becomes AC 20. A character beyond U+FFFF takes two units, so
    // four bytes.
    for (char16_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

namespace {

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

} // namespace

std::string XmlDocumentText(const pugi::xml_document& document) {
    StringWriter writer;
    document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.text;
}
