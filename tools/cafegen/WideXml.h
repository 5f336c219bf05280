#pragma once
// XML documents are edited as UTF-8 and read by the engine as UTF-16 little-endian text that
// starts with a byte-order mark. A UTF-8 byte-order mark at the start of the source is dropped;
// bytes that are not UTF-8 become U+FFFD.

#include <string>

#include <pugixml.hpp>

std::string WidenXmlText(const std::string& utf8);

// A document made or changed in memory as UTF-8 text, indented by two spaces.
std::string XmlDocumentText(const pugi::xml_document& document);
