#include "framework/base/XMLSection.h"

namespace Dovra {

struct XMLSection::Node {
    std::u16string name;
    mutable std::shared_ptr<const Node> parent; // emptied while a chain is released
    size_t depth = 1;
    size_t textLength = 0; // of the joined names up to and including this one

    ~Node() {
        // Release the links this one alone kept alive one at a time: dropping a long chain
        // through the nested destructors would use stack in proportion to its length.
        std::shared_ptr<const Node> next = std::move(parent);
        while (next && next.use_count() == 1) {
            std::shared_ptr<const Node> after = std::move(next->parent);
            next = std::move(after);
        }
    }
};

size_t XMLSection::Depth() const { return top_ ? top_->depth : 0; }

const std::u16string& XMLSection::Last() const {
    static const std::u16string kNone;
    return top_ ? top_->name : kNone;
}

XMLSection XMLSection::Parent() const { return top_ ? XMLSection(top_->parent) : XMLSection(); }

XMLSection XMLSection::Child(std::u16string name) const {
    auto node = std::make_shared<Node>();
    node->textLength = name.size() + (top_ ? top_->textLength + 1 : 0);
    node->depth = top_ ? top_->depth + 1 : 1;
    node->name = std::move(name);
    node->parent = top_;
    return XMLSection(std::move(node));
}

std::u16string XMLSection::Text() const {
    if (!top_) {
        return {};
    }
    std::u16string text(top_->textLength, u'/');
    size_t end = text.size();
    for (const Node* n = top_.get(); n; n = n->parent.get()) {
        end -= n->name.size();
        text.replace(end, n->name.size(), n->name);
        if (end > 0) {
            --end; // the '/' already there
        }
    }
    return text;
}

bool operator==(const XMLSection& section, std::u16string_view text) {
    if (!section.top_) {
        return text.empty();
    }
    if (section.top_->textLength != text.size()) {
        return false;
    }
    size_t end = text.size();
    for (const XMLSection::Node* n = section.top_.get(); n; n = n->parent.get()) {
        end -= n->name.size();
        if (text.substr(end, n->name.size()) != n->name) {
            return false;
        }
        if (end > 0 && text[--end] != u'/') {
            return false;
        }
    }
    return true;
}

} // namespace Dovra
