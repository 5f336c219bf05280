#pragma once
// How the validator's rules write what they report: names in quotes, numbered names made from a
// printf pattern ("briefing_%02d"), and numbers in their shortest form ("3.5", "8"), which the
// generator also writes into the documents it makes.

#include <cstdio>
#include <string>

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

inline std::string Numbered(const char* format, int number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

inline std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
