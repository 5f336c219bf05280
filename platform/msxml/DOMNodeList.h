#pragma once
// The result of a selection: its nodes in document order. An invalid list (from an empty node or a
// path that does not compile) differs from a valid empty one.

#include <memory>

#include <pugixml.hpp>

#include "platform/msxml/DOMNode.h"

namespace msxml {

class DOMNodeList {
public:
    DOMNodeList() = default;
    DOMNodeList(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node_set nodes)
        : document_(std::move(document)), nodes_(std::move(nodes)), valid_(true) {}

    explicit operator bool() const { return valid_; }
    long length() const { return valid_ ? static_cast<long>(nodes_.size()) : 0; }
    // The node at the index, or an empty node outside 0 .. length - 1.
    DOMNode item(long index) const {
        if (!valid_ || index < 0 || index >= length()) {
            return {};
        }
        const pugi::xpath_node& n = nodes_[static_cast<size_t>(index)];
        if (n.attribute()) {
            return DOMNode(document_, n.attribute(), n.parent());
        }
        return DOMNode(document_, n.node());
    }

private:
    std::shared_ptr<pugi::xml_document> document_;
    pugi::xpath_node_set nodes_;
    bool valid_ = false;
};

} // namespace msxml
