// Names of DirectX results as the display and the renderer write them into their error texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/render/DXErrorName.h"

using Dovra::DXErrorName;

namespace {

ddraw::HRESULT Code(uint32_t v) { return static_cast<ddraw::HRESULT>(v); }

TEST(DXErrorName, NamesByValue) {
    struct Case {
        uint32_t code;
        const char* name;
    } cases[] = {
            {0x887601C2, "DDERR_SURFACELOST"},
            {0x88760091, "DDERR_INVALIDPIXELFORMAT"},
            {0x88780096, "DSERR_BUFFERLOST"},
            {0x8007000E, "E_OUTOFMEMORY"},
            // Values with several names in the SDK take the table's choice.
            {0x80004001, "DDERR_UNSUPPORTED"},
            {0x80004002, "DSERR_NOINTERFACE"},
            {0x80004005, "DSERR_GENERIC"},
            {0x80040110, "DSERR_NOAGGREGATION"},
            {0x800401F0, "DDERR_NOTINITIALIZED"},
            {0x80070057, "DDERR_INVALIDPARAMS"},
            {0x8876024E, "DDERR_UNSUPPORTEDMODE"},
            {0x88760245, "DDERR_EXCLUSIVEMODEALREADYSET"},
            {0x88760219, "DDERR_VERTICALBLANKINPROGRESS"},
            {0x887602BB, "DDERR_DEVICEDOESNTOWNSURFACE"},
            {0x887602BC, "D3DERR_BADMAJORVERSION"},
            {0x88760836, "D3DERR_NOTINBEGINSTATEBLOCK"},
            {0x887800AA, "DSERR_UNINITIALIZED"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DXErrorName(Code(c.code)), c.name) << std::hex << c.code;
    }
}

TEST(DXErrorName, UnknownAndSuccessCodesInLowerCaseHex) {
    EXPECT_EQ(DXErrorName(Code(0x88760001)), "88760001");
    EXPECT_EQ(DXErrorName(0), "0");
    EXPECT_EQ(DXErrorName(1), "1");
    EXPECT_EQ(DXErrorName(0x7ABCDEF0), "7abcdef0");
    EXPECT_EQ(DXErrorName(Code(0x8876FFFF)), "8876ffff");
}

TEST(DXErrorName, TableHoldsEveryCodeOnceUnderItsOwnName) {
    // Every code of the DirectDraw/Direct3D/DirectSound facilities that has a name: scan the
    // facility ranges and count the distinct names.
    std::set<std::string> names;
    for (uint32_t facility : {0x88760000u, 0x88780000u}) {
        for (uint32_t low = 0; low < 0x1000; ++low) {
            std::string name = DXErrorName(Code(facility | low));
            if (name.find("ERR_") != std::string::npos) {
                EXPECT_TRUE(names.insert(name).second) << name;
            }
        }
    }
    for (uint32_t generic : {0x80004001u, 0x80004002u, 0x80004005u, 0x80040110u, 0x800401F0u,
                             0x80070057u, 0x8007000Eu}) {
        names.insert(DXErrorName(Code(generic)));
    }
    EXPECT_EQ(names.size(), 192u);
}

} // namespace
