#pragma once
// The texts of cfg\loc.xml by their ids, as the validator's rules look them up.
#include <map>
#include <string>

#include <pugixml.hpp>

inline std::map<std::string, std::string> LocTexts(const pugi::xml_node& locRoot) {
    std::map<std::string, std::string> texts;
    for (pugi::xml_node loc : locRoot.children("loc")) {
        texts[loc.attribute("id").value()] = loc.attribute("text").value();
    }
    return texts;
}
