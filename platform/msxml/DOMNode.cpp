/*
 * Wraps pugixml nodes and attributes as DOM nodes that share ownership of their tree. Text crosses
 * the UTF-16 to UTF-8 border through two small helpers, and nodeType() is the gate that most
 * methods pass first, so an empty or unsuited node answers with nothing. Selections compile an
 * XPath query, evaluate it with this node as context and return a list, from which new nodes with
 * the same document reference are made. Edits go straight into the shared tree, so other nodes of
 * that document see them at once.
 */
#include "platform/msxml/DOMNode.h"

#include <string>
#include <vector>

#include "platform/host/TextCodec.h"
#include "platform/msxml/DOMNodeList.h"

namespace msxml {

namespace {

std::string ToUtf8(std::u16string_view text) {
    return host::TextCodec::ToUtf8(std::u16string(text));
}

std::u16string FromUtf8(const char* text) { return host::TextCodec::FromUtf8(text ? text : ""); }

// Looser than the XML name rule: every code unit from 0x80 up passes, surrogate halves included,
// so non-Latin names are accepted without a table.
bool IsNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' ||
           c >= 0x80;
}

bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool IsValidName(std::u16string_view name) {
    if (name.empty() || !IsNameStart(name[0])) {
        return false;
    }
    for (char16_t c : name) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    return true;
}

// The compiled path, or null when it does not compile.
std::unique_ptr<pugi::xpath_query> Compile(std::u16string_view path) {
    // pugixml reports a bad path by throwing, or by a query that tests false when it is built
    // without exceptions. Both end as null here.
    try {
        auto query = std::make_unique<pugi::xpath_query>(ToUtf8(path).c_str());
        if (!*query) {
            return nullptr;
        }
        return query;
    } catch (const pugi::xpath_exception&) {
        return nullptr;
    }
}

} // namespace

DOMNode::DOMNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
    : document_(std::move(document)), node_(node) {}

// A pugixml attribute has no link back to its element, so the owner is stored in node_ and later
// serves as the XPath context.
DOMNode::DOMNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_attribute attribute,
                 pugi::xml_node owner)
    : document_(std::move(document)), node_(owner), attribute_(attribute) {}

NodeType DOMNode::nodeType() const {
    if (!*this) {
        return NodeType::Invalid;
    }
    // Must come before the switch: an attribute node also has its owner in node_ and would
    // otherwise be reported as an element.
    if (attribute_) {
        return NodeType::Attribute;
    }
    switch (node_.type()) {
    case pugi::node_element:
        return NodeType::Element;
    case pugi::node_pcdata:
        return NodeType::Text;
    case pugi::node_cdata:
        return NodeType::CData;
    case pugi::node_pi:
    case pugi::node_declaration:
        return NodeType::ProcessingInstruction;
    case pugi::node_comment:
        return NodeType::Comment;
    case pugi::node_document:
        return NodeType::Document;
    case pugi::node_doctype:
        return NodeType::DocumentType;
    default:
        return NodeType::Invalid;
    }
}

std::u16string DOMNode::nodeName() const {
    switch (nodeType()) {
    case NodeType::Attribute:
        return FromUtf8(attribute_.name());
    case NodeType::Element:
    case NodeType::ProcessingInstruction:
        return FromUtf8(node_.name());
    case NodeType::Text:
        return u"#text";
    case NodeType::CData:
        return u"#cdata-section";
    case NodeType::Comment:
        return u"#comment";
    case NodeType::Document:
        return u"#document";
    default:
        return {};
    }
}

std::u16string DOMNode::nodeValue() const {
    switch (nodeType()) {
    case NodeType::Attribute:
        return FromUtf8(attribute_.value());
    case NodeType::Text:
    case NodeType::CData:
    case NodeType::Comment:
    case NodeType::ProcessingInstruction:
        return FromUtf8(node_.value());
    default:
        return {};
    }
}

DOMNode DOMNode::selectSingleNode(std::u16string_view path) const {
    // An invalid list needs no test here, since item(0) gives an empty node for it as for an empty
    // one.
    DOMNodeList list = selectNodes(path);
    return list.item(0);
}

DOMNodeList DOMNode::selectNodes(std::u16string_view path) const {
    if (!*this) {
        return {};
    }
    std::unique_ptr<pugi::xpath_query> query = Compile(path);
    if (!query) {
        return {};
    }
    pugi::xpath_node context =
            attribute_ ? pugi::xpath_node(attribute_, node_) : pugi::xpath_node(node_);
    try {
        // A path such as "count(a)" compiles but yields a number, not nodes. It gets the same
        // invalid list as a path that does not compile.
        if (query->return_type() != pugi::xpath_type_node_set) {
            return {};
        }
        pugi::xpath_node_set set = query->evaluate_node_set(context);
        // Evaluation may leave the set unsorted, and selectSingleNode relies on item 0 being the
        // first match in document order.
        set.sort();
        return DOMNodeList(document_, std::move(set));
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

DOMNode DOMNode::getNamedItem(std::u16string_view name) const {
    if (nodeType() != NodeType::Element) {
        return {};
    }
    // Converted once, then compared byte for byte, so the match is case-sensitive and a prefix
    // counts as part of the name.
    std::string wanted = ToUtf8(name);
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
        if (wanted == a.name()) {
            return DOMNode(document_, a, node_);
        }
    }
    return {};
}

DOMNode DOMNode::insertNewElement(std::u16string_view tagName, const DOMNode& before) {
    if (nodeType() != NodeType::Element || !IsValidName(tagName)) {
        return {};
    }
    std::string name = ToUtf8(tagName);
    pugi::xml_node created;
    if (!before) {
        created = node_.append_child(name.c_str());
    } else {
        // The attribute test is needed because an attribute of a child element holds that child in
        // node_ and would pass the parent test.
        if (before.attribute_ || before.node_.parent() != node_) {
            return {};
        }
        created = node_.insert_child_before(name.c_str(), before.node_);
    }
    if (!created) {
        return {};
    }
    return DOMNode(document_, created);
}

DOMNodeList DOMNode::childNodes() const {
    if (!*this) {
        return {};
    }
    std::vector<pugi::xpath_node> nodes;
    if (!attribute_) {
        for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
            nodes.emplace_back(child);
        }
    }
    // The nodes were gathered in document order, so the set is marked sorted. With no children the
    // range is empty, yet the list is still valid.
    return DOMNodeList(document_, pugi::xpath_node_set(nodes.data(), nodes.data() + nodes.size(),
                                                       pugi::xpath_node_set::type_sorted));
}

DOMNodeList DOMNode::attributes() const {
    if (nodeType() != NodeType::Element) {
        return {};
    }
    std::vector<pugi::xpath_node> nodes;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
        nodes.emplace_back(a, node_);
    }
    return DOMNodeList(document_, pugi::xpath_node_set(nodes.data(), nodes.data() + nodes.size(),
                                                       pugi::xpath_node_set::type_sorted));
}

std::u16string DOMNode::text() const {
    switch (nodeType()) {
    case NodeType::Element:
    case NodeType::Document: {
        std::string joined;
        // The descendants in document order, without recursion: a deep document cannot exhaust
        // the stack.
        pugi::xml_node at = node_.first_child();
        // For <a>x<b>y</b>z</a> read from a, the walk adds x, goes down into b, adds y, climbs
        // back to b, steps to z and gives "xyz".
        while (at) {
            if (at.type() == pugi::node_pcdata || at.type() == pugi::node_cdata) {
                joined += at.value();
            }
            if (at.first_child()) {
                at = at.first_child();
                continue;
            }
            // Climbs to the nearest ancestor with a next sibling, but no higher than the starting
            // node, so text that follows the starting element is not taken in.
            while (at && at != node_ && !at.next_sibling()) {
                at = at.parent();
            }
            if (!at || at == node_) {
                break;
            }
            at = at.next_sibling();
        }
        return FromUtf8(joined.c_str());
    }
    default:
        return nodeValue();
    }
}

bool DOMNode::setAttribute(std::u16string_view name, std::u16string_view value) {
    if (nodeType() != NodeType::Element || !IsValidName(name)) {
        return false;
    }
    std::string key = ToUtf8(name);
    // An existing attribute is reused and keeps its place, so setting a name twice never gives the
    // element two attributes of that name.
    pugi::xml_attribute attribute = node_.attribute(key.c_str());
    if (!attribute) {
        attribute = node_.append_attribute(key.c_str());
    }
    return attribute && attribute.set_value(ToUtf8(value).c_str());
}

DOMNode DOMNode::parentNode() const {
    // For an attribute, node_.parent() would be the parent of its owner element, so attributes
    // answer with an empty node instead.
    if (!*this || attribute_) {
        return {};
    }
    pugi::xml_node parent = node_.parent();
    if (!parent) {
        return {};
    }
    return DOMNode(document_, parent);
}

} // namespace msxml
