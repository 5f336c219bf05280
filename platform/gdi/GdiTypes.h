/*
 * Declares the subset of GDI types and constants that the font and drawing code shares, with plain
 * constexpr values and default member initialisers in place of macros and manual clearing. The
 * records start zeroed apart from a size field that fills itself in, so callers set just what they
 * need. Several names here, such as RGB, ERROR and OPAQUE, are macros in windows.h, so that header
 * must not come before this one.
 */
#pragma once
// The GDI names, records and constants that the system fonts use: fonts, device contexts, DIB
// sections and stock brushes. Handles are distinct opaque types; every operation checks a handle
// against the objects that exist, so a stale or foreign handle is refused instead of touched.

#include <cstdint>

#include "platform/win32/Types.h"

namespace gdi {

using win32::BOOL;
using win32::BYTE;
using win32::DWORD;
using win32::HBRUSH;
using win32::HDC;
using win32::HWND;
using win32::LONG;
using win32::POINT;
using win32::RECT;
using win32::SIZE;
using win32::UINT;
using win32::WORD;

// Declared but never defined here: each handle type points to its own struct, so the compiler
// rejects passing a font where a bitmap is expected without a cast.
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;

// 0x00BBGGRR.
using COLORREF = DWORD;
// Each byte is widened before it is shifted. RGB(1, 2, 3) gives 0x00030201: red sits in the lowest
// byte.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// The top byte is set, which RGB never does, so this cannot equal a colour built by it.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Fonts -------------------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;

constexpr int FW_DONTCARE = 0;
// FontObject takes weights of 600 and above as bold, so this and FW_DONTCARE ask for a regular
// face and FW_BOLD for a bold one.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;

// The sign of lfHeight selects its meaning: negative is the em height, positive the cell height.
// lfFaceName may fill all its bytes, so readers must not count on a terminator.
struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

// ---- Device contexts ---------------------------------------------------------------------------
// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Clip region results.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// DrawTextEx formats.
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;

struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;

// ---- DIB sections ------------------------------------------------------------------------------
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0; // negative: rows run top-down
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
// Ten 4-byte values, two of them counted as one pair of WORDs short, would not fit by accident:
// the check fails if LONG or DWORD is not 32 bits wide or padding creeps in.
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Blue comes first in memory, the reverse of a COLORREF, so the two cannot be copied into each
// other.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

} // namespace gdi
