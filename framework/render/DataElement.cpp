/*
 * Copies and grows value trees: a list owns its elements, so cloning one recurses through Clone
 * down to the single texts.
 */
#include "framework/render/DataElement.h"

namespace Dovra {

std::unique_ptr<DataElement> SingleDataElement::Clone() const {
    return std::make_unique<SingleDataElement>(*this);
}

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
    AssignFrom(other);
}

std::unique_ptr<DataElement> ListDataElement::Clone() const {
    return std::make_unique<ListDataElement>(*this);
}

void ListDataElement::AssignFrom(const ListDataElement& other) {
    // Without this check, assigning a list to itself would clear the elements before they could be
    // cloned.
    if (&other == this) return;
    elements.clear();
    elements.reserve(other.elements.size());
    for (const auto& e : other.elements) elements.push_back(e->Clone());
}

DataElement* ListDataElement::Append(std::unique_ptr<DataElement> element) {
    elements.push_back(std::move(element));
    return elements.back().get();
}

} // namespace Dovra
