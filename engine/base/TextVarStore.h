#pragma once
// The values of the variables that texts name between percent signs ("%money%"), by narrow name
// (case-sensitive). A variable is created by its first set or get and never removed; a name never
// set reads as the empty text. Set and read on the main thread.

#include <map>
#include <string>

class TextVarStore {
public:
    void SetText(const std::string& name, const std::u16string& text);
    // The decimal text of the number: base 10, a leading '-' when negative, no grouping.
    void SetInt(const std::string& name, int value);
    const std::u16string& Get(const std::string& name);
    bool Has(const std::string& name) const { return values_.count(name) != 0; }

private:
    std::map<std::string, std::u16string> values_;
};
