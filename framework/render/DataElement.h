#pragma once
// The values of a font descriptor command: a single text, or a list of values (nested lists
// allowed). A command is a list whose first element is its name.

#include <memory>
#include <string>
#include <vector>

namespace Dovra {

class DataElement {
public:
    const bool isList;
    explicit DataElement(bool list) : isList(list) {}
    virtual ~DataElement() = default;
    // A deep copy.
    virtual std::unique_ptr<DataElement> Clone() const = 0;
};

class SingleDataElement : public DataElement {
public:
    std::u16string value;
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(std::u16string text) : DataElement(false), value(std::move(text)) {}
    SingleDataElement(const SingleDataElement& other) : DataElement(false), value(other.value) {}
    std::unique_ptr<DataElement> Clone() const override;
};

class ListDataElement : public DataElement {
public:
    std::vector<std::unique_ptr<DataElement>> elements;
    ListDataElement() : DataElement(true) {}
    // Deep copy.
    ListDataElement(const ListDataElement& other);
    std::unique_ptr<DataElement> Clone() const override;
    // Replaces the own elements by clones of the other list's.
    void AssignFrom(const ListDataElement& other);
    // Appends and returns the element.
    DataElement* Append(std::unique_ptr<DataElement> element);
    size_t Size() const { return elements.size(); }
    const DataElement& operator[](size_t i) const { return *elements[i]; }
};

} // namespace Dovra
