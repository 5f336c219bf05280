#pragma once
// The path of the elements that are open when an XML item begins, such as
// "ResourceManifest/Resources". Rules:
// - A section is an immutable chain of names shared by the parser and every item it hands out:
//   opening an element adds one link, closing it steps back to the parent, and an item takes
//   the section by sharing the chain. Each of these costs the same at any depth.
// - The joined text (names separated by '/') is made only when it is asked for.
// - A chain of any length is released link by link, never by recursion.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Dovra {

class XMLSection {
public:
    XMLSection() = default;

    bool empty() const { return !top_; }
    // The number of open elements.
    size_t Depth() const;
    // The innermost element's name; empty when none is open.
    const std::u16string& Last() const;
    // The section without its innermost element (empty stays empty).
    XMLSection Parent() const;
    // The section with `name` opened inside it.
    XMLSection Child(std::u16string name) const;

    // The names joined by '/'.
    std::u16string Text() const;
    operator std::u16string() const { return Text(); }

    friend bool operator==(const XMLSection& section, std::u16string_view text);

private:
    struct Node;
    explicit XMLSection(std::shared_ptr<const Node> top) : top_(std::move(top)) {}

    std::shared_ptr<const Node> top_;
};

} // namespace Dovra
