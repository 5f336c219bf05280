#pragma once
// How the validator's rules write what they report: names in quotes, and numbered names made
// from a printf pattern ("briefing_%02d").

#include <cstdio>
#include <string>

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

inline std::string Numbered(const char* format, int number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}
