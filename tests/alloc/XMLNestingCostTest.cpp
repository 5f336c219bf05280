// What parsing an element costs at different nesting depths, measured as the bytes asked of
// operator new while items are read into a fresh XMLItem each. This program replaces the global
// operator new to count them, which is why it is a program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "framework/base/XMLParser.h"
#include "tests/core/PakTestSupport.h"

namespace {

thread_local bool tCounting = false;
thread_local size_t tAllocated = 0;

} // namespace

// Every block is taken with malloc and given back with free, whichever form of new made it.
void* operator new(size_t size) {
    if (tCounting) {
        tAllocated += size;
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete" // the replaced new above is malloc
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace Dovra;
using namespace paktest;

// Bytes allocated per element while a document of `depth` nested elements is read.
double BytesPerElement(int depth) {
    std::string doc;
    for (int i = 0; i < depth; ++i) doc += "<e>";
    for (int i = 0; i < depth; ++i) doc += "</e>";
    WriteFile("deep.xml", doc);
    XMLParser parser;
    EXPECT_TRUE(parser.Open("deep.xml"));
    int items = 0;
    size_t deepest = 0;
    tAllocated = 0;
    tCounting = true;
    for (;;) {
        XMLItem item; // a fresh item each time, as a caller may well use
        if (!parser.ParseNext(item)) break;
        ++items;
        deepest = std::max(deepest, item.section.Depth());
    }
    tCounting = false;
    EXPECT_FALSE(parser.Failed());
    EXPECT_EQ(items, 2 * depth);
    EXPECT_EQ(deepest, size_t(depth));
    return double(tAllocated) / depth;
}

} // namespace

// Opening and closing an element costs the same at any depth: the section is shared with the
// items, not copied into each.
TEST_F(WorkFolderTest, XMLElementCostDoesNotGrowWithNestingDepth) {
    const double shallow = BytesPerElement(500);
    const double deep = BytesPerElement(8000);
    EXPECT_LT(deep, shallow * 1.25 + 64) << "shallow " << shallow << " deep " << deep;
}

// The section text of the innermost item of a deep document, and its release, at a depth where
// a recursive release would run out of stack.
TEST_F(WorkFolderTest, XMLDeepSectionsReadAndReleaseWholly) {
    constexpr int kDepth = 200000;
    std::string doc;
    for (int i = 0; i < kDepth; ++i) doc += "<e>";
    doc += "x";
    for (int i = 0; i < kDepth; ++i) doc += "</e>";
    WriteFile("deep.xml", doc);
    XMLParser parser;
    ASSERT_TRUE(parser.Open("deep.xml"));
    XMLItem item;
    XMLItem text;
    while (parser.ParseNext(item)) {
        if (item.type == XMLItemText) text = item;
    }
    EXPECT_FALSE(parser.Failed());
    ASSERT_EQ(text.section.Depth(), size_t(kDepth));
    const std::u16string joined = text.section;
    EXPECT_EQ(joined.size(), size_t(2 * kDepth - 1));
    EXPECT_EQ(joined.substr(0, 4), u"e/e/");
    EXPECT_TRUE(text.section == joined);
    EXPECT_FALSE(text.section == joined.substr(2));
    EXPECT_TRUE(item.section.empty());
}
