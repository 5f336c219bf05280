/*
 * Keeps variable texts in a map: both setters overwrite the old value, and reading an unknown name
 * inserts an empty entry, which Has then reports.
 */
#include "engine/base/TextVarStore.h"

#include <string>

void TextVarStore::SetText(const std::string& name, const std::u16string& text) {
    values_[name] = text;
}

void TextVarStore::SetInt(const std::string& name, int value) {
    std::string digits = std::to_string(value);
    values_[name] = std::u16string(digits.begin(), digits.end());
}

const std::u16string& TextVarStore::Get(const std::string& name) { return values_[name]; }
