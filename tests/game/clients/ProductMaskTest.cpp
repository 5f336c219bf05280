// Product masks: which two masks combine and what combining them gives.
#include <gtest/gtest.h>

#include <string>

#include "game/clients/Products.h"

namespace {

struct CombineCase {
    std::string a;
    std::string b;
    bool canCombine;
    std::string combined;
};

const CombineCase kCombineCases[] = {
        {"0100", "1000", true, "1100"},
        {"1000", "0100", true, "1100"},
        {"1100", "1000", false, "1100"}, // a shared component refuses; combining keeps a's
        {"", "1000", false, "1000"},     // nothing in a: the result is b
        {"1000", "", false, "1000"},     // nothing in b: the result is a
        {"", "", false, ""},             //
        {"100", "1000", false, "100"},   // lengths differ: b's extra position is dropped
        {"1000", "010", false, "1100"},  // a shorter b writes only its own positions
        {"0000", "0010", true, "0010"},  // an empty table mask takes anything of its length
        {"0110", "0110", false, "0110"}, // a mask with itself stays as it is
        {"0000", "0000", true, "0000"},  //
        {"0200", "1000", true, "1200"}   // any character other than '0' is present
};

TEST(ProductMaskTest, CombineTable) {
    for (const CombineCase& c : kCombineCases) {
        SCOPED_TRACE(c.a + " + " + c.b);
        EXPECT_EQ(CanCombineProducts(c.a, c.b), c.canCombine);
        EXPECT_EQ(CombineProducts(c.a, c.b), c.combined);
    }
}

TEST(ProductMaskTest, CombinableMasksGiveTheUnionInEitherOrder) {
    for (const CombineCase& c : kCombineCases) {
        if (c.canCombine) {
            SCOPED_TRACE(c.a + " + " + c.b);
            EXPECT_TRUE(CanCombineProducts(c.b, c.a));
            EXPECT_EQ(CombineProducts(c.a, c.b), CombineProducts(c.b, c.a));
        }
    }
}

} // namespace
