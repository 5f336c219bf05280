/*
 * Tests and merges product masks position by position, and asks the clients now in the café
 * whether one of them wishes for a product.
 */
#include "game/clients/Products.h"

#include "game/clients/QCClient.h"
#include "game/clients/QCClientRegistry.h"

namespace {

bool Present(char component) { return component != '0'; }

} // namespace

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

std::string CombineProducts(const std::string& a, const std::string& b) {
    std::string result = a.empty() ? b : a;
    if (a.empty() || b.empty()) {
        return result;
    }
    // A '0' in b writes nothing, so it never erases a component of a: "1000" with "0200" gives
    // "1200".
    for (size_t i = 0; i < b.size() && i < result.size(); ++i) {
        if (Present(b[i])) {
            result[i] = b[i];
        }
    }
    return result;
}

bool IsProductWanted(const std::string& product) {
    for (const QCClient* client : client_registry::Present()) {
        // Passing "0" as the second text makes a client whose wish is "0" accept every product.
        if (client->WantsProduct(product, "0")) {
            return true;
        }
    }
    return false;
}
