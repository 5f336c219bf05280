/*
 * Builds the two lists of code points by walking fixed ranges in ascending order, with the euro
 * sign and the ellipsis appended to the full one.
 */
#include "tools/cafegen/FontCharacters.h"

std::vector<char32_t> FontCharacters() {
    std::vector<char32_t> codes;
    for (char32_t c = 32; c < 127; ++c) {
        codes.push_back(c);
    }
    for (char32_t c = 0xA0; c <= 0x17F; ++c) {
        codes.push_back(c);
    }
    codes.push_back(U'\u20ac');
    codes.push_back(U'\u2026');
    return codes;
}

std::vector<char32_t> NameCharacters() {
    std::vector<char32_t> codes;
    for (char32_t c = 0xA1; c <= 0x17F; ++c) {
        codes.push_back(c);
    }
    return codes;
}
