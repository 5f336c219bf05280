// System and program-made cursors, the show count, and the clipboard, on the headless host.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/host/HeadlessHost.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Window.h"

using namespace win32;

namespace {

// Brings the headless host, the windows and the pointer back to a known state around each test,
// since the current cursor and the show count outlive a single test.
class CursorAndClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        h = host::Headless();
        ASSERT_NE(h, nullptr);
        h->Reset();
        ResetWindowsForTesting();
    }
    // The show count can only be stepped, so it is brought to exactly 0 through the value each
    // ShowCursor call returns: up until it is not negative, down to -1, then up once. From -2 it
    // goes -1, 0, -1, 0; from 3 it goes 4, then down to -1, then 0.
    void TearDown() override {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        while (ShowCursor(TRUE) < 0) {
        }
        while (ShowCursor(FALSE) >= 0) {
        }
        ShowCursor(TRUE);
        ResetWindowsForTesting();
        h->Reset();
    }
    host::HeadlessHost* h = nullptr;
};

// Copies the bytes into a new movable block and unlocks it before handing over the handle. Callers
// pass sizeof of a literal array, so the terminating zero travels with the text. A block the
// clipboard refuses stays the caller's to free.
HGLOBAL Block(const void* bytes, size_t size) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    std::memcpy(GlobalLock(g), bytes, size);
    GlobalUnlock(g);
    return g;
}

} // namespace

TEST_F(CursorAndClipboard, SystemCursorsAreSharedAndSelectTheHostShape) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    // No system cursor has this number, so the lookup yields null instead of a default shape.
    EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(12345))),
              nullptr);
    EXPECT_FALSE(DestroyCursor(arrow)); // shared: never destroyed

    struct Case {
        LPCSTR id;
        host::PointerShape shape;
    };
    const Case cases[] = {
            {IDC_IBEAM, host::PointerShape::IBeam},
            {IDC_NO, host::PointerShape::No},
            {IDC_WAIT, host::PointerShape::Wait},
            {IDC_SIZEALL, host::PointerShape::SizeAll},
            {IDC_SIZENESW, host::PointerShape::SizeNESW},
            {IDC_SIZENS, host::PointerShape::SizeNS},
            {IDC_SIZENWSE, host::PointerShape::SizeNWSE},
            {IDC_SIZEWE, host::PointerShape::SizeWE},
            {IDC_ARROW, host::PointerShape::Arrow},
    };
    for (const Case& c : cases) {
        SetCursor(LoadCursorA(nullptr, c.id));
        EXPECT_EQ(h->CurrentPointerShape(), c.shape);
        EXPECT_TRUE(h->CursorShown());
    }
    // SetCursor returns the cursor it replaces. That is the arrow because the table's last row
    // selects it; another last row would break this check.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_FALSE(h->CursorShown()); // a null cursor hides the pointer
    EXPECT_EQ(GetCursor(), nullptr);
    SetCursor(arrow);
    EXPECT_TRUE(h->CursorShown());
}

// Each call returns the new count, and the pointer shows from 0 upwards. Going from -2 to -1
// therefore still leaves it hidden.
TEST_F(CursorAndClipboard, ShowCountHidesBelowZero) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(h->CursorShown());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_FALSE(h->CursorShown());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(h->CursorShown());
}

TEST_F(CursorAndClipboard, MonochromePlanesBecomeAnImageWithItsHotSpot) {
    // 16 × 2: row 0 = transparent, black, white, inverted (then transparent); row 1 all black.
    const uint8_t andPlane[] = {0b10011111, 0xFF, 0x00, 0x00};
    // Bits pair up from the highest down, AND first: 1/0 is transparent, 0/0 black, 0/1 white and
    // 1/1 inverted. The leading bits 10011 and 00110 give the five pixels checked below. A row of
    // 16 pixels takes two bytes.
    const uint8_t xorPlane[] = {0b00110000, 0x00, 0x00, 0x00};
    // The hot spot's y of 4 lies beyond the two rows, yet it must reach the host unchanged.
    HCURSOR c = CreateCursor(nullptr, 11, 4, 16, 2, andPlane, xorPlane);
    ASSERT_NE(c, nullptr);
    SetCursor(c);
    ASSERT_TRUE(h->CustomCursor());
    const host::PointerImage img = h->LastPointerImage();
    ASSERT_EQ(img.width, 16);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(img.hotX, 11);
    EXPECT_EQ(img.hotY, 4);
    EXPECT_EQ(img.argb[0], 0x00000000u);
    EXPECT_EQ(img.argb[1], 0xFF000000u);
    EXPECT_EQ(img.argb[2], 0xFFFFFFFFu);
    // ARGB cannot express inverting the screen, so that pixel arrives as opaque black.
    EXPECT_EQ(img.argb[3], 0xFF000000u);
    EXPECT_EQ(img.argb[4], 0x00000000u);
    // Index 16 is the first pixel of the second row.
    EXPECT_EQ(img.argb[16], 0xFF000000u);
    EXPECT_TRUE(DestroyCursor(c));
    EXPECT_FALSE(DestroyCursor(c));
    EXPECT_EQ(GetCursor(), nullptr); // the destroyed cursor is no longer in use
    SetCursor(c);                    // a dead handle shows nothing rather than garbage
    EXPECT_FALSE(h->CursorShown());

    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 0, 32, andPlane, xorPlane), nullptr);
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 32, 32, nullptr, xorPlane), nullptr);
}

TEST_F(CursorAndClipboard, TextRoundTripsThroughTheHostClipboard) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    const char narrow[] = "Caf\xE9 5";
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(narrow, sizeof narrow)), nullptr);
    EXPECT_EQ(h->GetClipboardText(), u"Caf\u00e9 5");
    const char16_t wide[] = u"\u20ac 3";
    // A second format set in the same session replaces the text the host holds, so the reads below
    // see the euro sign.
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, Block(wide, sizeof wide)), nullptr);
    EXPECT_EQ(h->GetClipboardText(), u"\u20ac 3");
    ASSERT_TRUE(CloseClipboard());

    // Reading: the narrow form marks what Latin-1 cannot hold.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "? 3");
    GlobalUnlock(text);
    HANDLE utext = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(utext, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(utext))), u"\u20ac 3");
    // GlobalFree returns the handle itself when it fails and null when it succeeds.
    EXPECT_EQ(GlobalFree(utext), utext); // the clipboard's block is not the caller's to free
    CloseClipboard();
    EXPECT_EQ(GlobalLock(utext), nullptr); // gone once the clipboard closed
}

TEST_F(CursorAndClipboard, ClipboardRefusesWhatItMust) {
    const char text[] = "x";
    HGLOBAL g = Block(text, sizeof text);
    EXPECT_EQ(SetClipboardData(CF_TEXT, g), nullptr); // not open
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Starts true so that the check fails unless the other thread really was refused; the join
    // makes its result safe to read here.
    bool otherOpened = true;
    std::thread other([&] { otherOpened = OpenClipboard(nullptr) != FALSE; });
    other.join();
    EXPECT_FALSE(otherOpened); // one opener at a time
    EXPECT_EQ(SetClipboardData(99, g), nullptr);
    // A handle that GlobalAlloc never returned is refused even though the clipboard is open and
    // the format is valid.
    EXPECT_EQ(SetClipboardData(CF_TEXT, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234))),
              nullptr);
    h->SetClipboardText(u"");
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // nothing there
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
    // Null means the block was freed: the refused calls above left it with the test.
    EXPECT_EQ(GlobalFree(g), nullptr);
    EXPECT_EQ(GlobalLock(g), nullptr); // freed blocks are refused, never read
    EXPECT_EQ(GlobalSize(g), 0u);
}
