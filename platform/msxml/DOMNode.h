#pragma once
// One node of a DOM document: an element, an attribute, a text or the document itself. A node
// holds a reference to its document, so it stays usable after the document handle that gave it
// is gone, as a component reference would. An empty node (the result of a failed selection or
// look-up) tests false and answers every question with nothing.
//
// Names, values and selection paths are UTF-16; the tree underneath stores UTF-8 and the
// conversion happens here, at the boundary. Selection paths are XPath 1.0 location paths; a path
// that does not compile fails the selection instead of throwing.

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace msxml {

class DOMNodeList;

// The DOM's node type numbers.
enum class NodeType {
    Invalid = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
};

class DOMNode {
public:
    DOMNode() = default;
    DOMNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node);
    DOMNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_attribute attribute,
            pugi::xml_node owner);

    explicit operator bool() const { return document_ && (node_ || attribute_); }

    NodeType nodeType() const;
    // The element's tag name, the attribute's name; "#text", "#document" and so on otherwise.
    std::u16string nodeName() const;
    // The attribute's value or the text node's text; empty for elements and the document.
    std::u16string nodeValue() const;

    // The first node of the path in document order, or an empty node (no match, bad path).
    DOMNode selectSingleNode(std::u16string_view path) const;
    // Every node of the path in document order. The list is invalid (not merely empty) when this
    // node is empty or the path does not compile.
    DOMNodeList selectNodes(std::u16string_view path) const;

    // The attribute of that exact name (the attribute map's getNamedItem); empty when the node is
    // not an element or has no such attribute.
    DOMNode getNamedItem(std::u16string_view name) const;

    // The owner document's createElement followed by this node's insertBefore: a new empty element
    // inserted before `before`, or appended when `before` is empty. Empty when this node is not an
    // element, the name is not a valid element name, or `before` is not a child of this node.
    DOMNode insertNewElement(std::u16string_view tagName, const DOMNode& before);

    DOMNode parentNode() const;

    // The node's children in document order (none for attributes); an empty node gives an
    // invalid list.
    DOMNodeList childNodes() const;
    // The element's attributes in document order; an invalid list when this is not an element.
    DOMNodeList attributes() const;
    // The text of the node: an attribute's or text node's value, or every text and CDATA section
    // below an element or the document joined in document order.
    std::u16string text() const;
    // The element's attribute of that name takes the value; the attribute is created (through the
    // owner document, appended after the others) when the element lacks it. False when this is
    // not an element or the name is not a valid attribute name.
    bool setAttribute(std::u16string_view name, std::u16string_view value);

    bool operator==(const DOMNode& other) const {
        return node_ == other.node_ && attribute_ == other.attribute_;
    }

private:
    std::shared_ptr<pugi::xml_document> document_;
    pugi::xml_node node_;           // the node itself, or the attribute's owner element
    pugi::xml_attribute attribute_; // set for an attribute node
};

} // namespace msxml
