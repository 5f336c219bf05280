#pragma once
// Product masks: what a hand, a worker's table or a client's wish holds, as a narrow text of one
// character per component ('0' absent, any other character present). Every product of a café has
// the same length.
//
// Rules kept here:
// - Special texts: "" (nothing), "0000" (an empty table), "super" (serves any wish) and "wash"
//   (the wash stand's product). In a client's order list "sit" is an order, never a product.
// - Two masks combine when both are not empty, have the same length and share no present
//   component; combining lets every present component of the second mask into the first.
// - The texts are compared byte for byte, case-sensitive.

#include <string>

inline const std::string PRODUCT_SUPER = "super";
inline const std::string PRODUCT_WASH = "wash";
inline const std::string PRODUCT_EMPTY_TABLE = "0000";
inline const std::string ORDER_SIT = "sit";

// False when either is empty or their lengths differ; otherwise true when no position holds a
// present component in both.
bool CanCombineProducts(const std::string& a, const std::string& b);
// a (or b when a is empty) with every present component of b written over it; positions beyond
// b's length keep a's characters.
std::string CombineProducts(const std::string& a, const std::string& b);
// True when some client in the café wants the product: its wish equals the product, or the
// product is "super", or its wish is "0".
bool IsProductWanted(const std::string& product);
