#pragma once
// The DOM document: created empty, filled by loadXML from UTF-16 text, searched with selection
// paths. The rules it keeps:
// - loadXML parses synchronously (put_async is accepted for its shape only). On success the new
//   tree replaces the old one; on failure the document is empty and parseError says why and where.
//   Nodes taken from an earlier tree keep that tree alive and unchanged.
// - A well-formed document has exactly one top element and no text outside it; anything else
//   (no element, two top elements, stray text, a broken tag, a mismatched end tag) fails.
// - Document type declarations are skipped; nothing outside the text is ever read (no external
//   entities), so a document cannot reach files or the network.
// - Creation is refused on a thread that has not called win32::CoInitialize.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/msxml/DOMNode.h"
#include "platform/msxml/DOMNodeList.h"
#include "platform/win32/Threads.h"

namespace msxml {

using win32::HRESULT;
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

struct ParseError {
    bool failed = false;
    std::string reason; // empty when the last load succeeded
    long offset = 0;    // where the parser stopped, in bytes of its UTF-8 form of the text
};

class DOMDocument {
public:
    DOMDocument();

    void put_async(bool async) { async_ = async; }
    bool get_async() const { return async_; }

    // Parses the text (UTF-16, without a byte-order mark). True when the text is a well-formed
    // document.
    bool loadXML(std::u16string_view text);
    const ParseError& parseError() const { return error_; }

    // The document node; selections from it see the top element as its only element child.
    DOMNode node() const { return DOMNode(tree_, *tree_); }
    DOMNode documentElement() const;
    DOMNode selectSingleNode(std::u16string_view path) const {
        return node().selectSingleNode(path);
    }
    DOMNodeList selectNodes(std::u16string_view path) const { return node().selectNodes(path); }

private:
    std::shared_ptr<pugi::xml_document> tree_;
    ParseError error_;
    bool async_ = true;
};

// The in-process creation of a document: S_OK with a new empty document, or CO_E_NOTINITIALIZED
// (and no document) on a thread without CoInitialize.
HRESULT CoCreateDOMDocument(std::unique_ptr<DOMDocument>& out);

} // namespace msxml
