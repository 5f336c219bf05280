/*
 * Merges products written as strings, one character per component, with '0' for absent.
 */
#include "game/Products.h"

namespace {

bool Present(char component) { return component != '0'; }

} // namespace

// "100" and "020" combine; "100" and "300" clash at the first position.
bool CanCombineProducts(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < b.size(); ++i) {
        if (Present(b[i]) && Present(a[i])) {
            return false;
        }
    }
    return true;
}

// Does not check for clashes: b's component replaces a's. "100" with "020" gives "120".
std::string CombineProducts(const std::string& a, const std::string& b) {
    std::string result = a.empty() ? b : a;
    if (a.empty() || b.empty()) {
        return result;
    }
    for (size_t i = 0; i < b.size() && i < result.size(); ++i) {
        if (Present(b[i])) {
            result[i] = b[i];
        }
    }
    return result;
}
