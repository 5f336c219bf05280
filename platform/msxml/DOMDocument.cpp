#include "platform/msxml/DOMDocument.h"

#include <cstring>

#include "platform/win32/Threads.h"

namespace msxml {

namespace {

bool IsBlank(const char* text) {
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') {
            return false;
        }
    }
    return true;
}

// What the parser accepts beyond a well-formed document: no top element, several, or text
// beside it. Empty when the tree is a document.
const char* TopLevelProblem(const pugi::xml_document& tree) {
    int elements = 0;
    for (pugi::xml_node child = tree.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_pcdata:
            if (!IsBlank(child.value())) {
                return "text outside the top element";
            }
            break;
        case pugi::node_cdata:
            return "character data outside the top element";
        default:
            break;
        }
    }
    if (elements == 0) {
        return "no top element";
    }
    if (elements > 1) {
        return "more than one top element";
    }
    return nullptr;
}

// An element that names one attribute twice is not well-formed; the parser keeps both. The walk
// goes over every element without recursion; names are compared by their first character before
// the whole of them, since nearly every pair differs there.
bool HasDuplicateAttribute(pugi::xml_document& tree) {
    pugi::xml_node node = tree.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                const char* name = a.name();
                for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
                    const char* other = b.name();
                    if (other[0] == name[0] && std::strcmp(other, name) == 0) {
                        return true;
                    }
                }
            }
        }
        // Depth first: the first child, else the next sibling of this node or of an ancestor.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
        }
        if (node) {
            node = node.next_sibling();
        }
    }
    return false;
}

} // namespace

DOMDocument::DOMDocument() : tree_(std::make_shared<pugi::xml_document>()) {}

bool DOMDocument::loadXML(std::u16string_view text) {
    auto tree = std::make_shared<pugi::xml_document>();
    error_ = {};
    // The text is native UTF-16 in memory; the parser converts it to its own UTF-8 once. It is
    // parsed as a fragment so that text outside the top element stays visible to the check below
    // (the parser would drop it silently otherwise).
    pugi::xml_parse_result result =
            tree->load_buffer(text.data(), text.size() * sizeof(char16_t),
                              pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf16);
    const char* problem = nullptr;
    if (!result) {
        problem = result.description();
    } else {
        problem = TopLevelProblem(*tree);
        if (problem == nullptr && HasDuplicateAttribute(*tree)) {
            problem = "an attribute given twice in one element";
        }
    }
    if (problem != nullptr) {
        error_.failed = true;
        error_.reason = problem;
        // The parser counts the offset in its own UTF-8 form of the text.
        error_.offset = result ? 0 : static_cast<long>(result.offset);
        tree_ = std::make_shared<pugi::xml_document>();
        return false;
    }
    tree_ = std::move(tree);
    return true;
}

DOMNode DOMDocument::documentElement() const {
    for (pugi::xml_node child = tree_->first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            return DOMNode(tree_, child);
        }
    }
    return {};
}

HRESULT CoCreateDOMDocument(std::unique_ptr<DOMDocument>& out) {
    if (!win32::IsComInitialized()) {
        out.reset();
        return CO_E_NOTINITIALIZED;
    }
    out = std::make_unique<DOMDocument>();
    return win32::S_OK;
}

} // namespace msxml
