#pragma once
// The GDI operations the system fonts call, over FreeType (see SizedFace.h for glyph shapes and
// metrics, FaceFinder.h for face names, PixelTarget.h for how text is blended).
//
// Rules of this implementation:
// - Every context reports 96 dots per inch; HORZRES, VERTRES and BITSPIXEL are the desktop's.
// - A window's context (GetDC) measures but draws nothing: windows show what the display
//   presents. Memory contexts draw into the 32-bit DIB section selected into them; surface
//   contexts (CreateSurfaceDC, made by the DirectDraw surfaces' GetDC) draw into locked bits.
// - TextOutW's y is the top of the text cell; text is anti-aliased, control characters below
//   U+0020 take no room and draw nothing, surrogate pairs are one character.
// - DrawTextExW with DT_CALCRECT measures lines broken at CR, LF and CR LF: the rectangle
//   becomes as wide as the widest line and as high as the lines together.
// - Results follow the usual conventions: null handles, FALSE or 0 for failures; nothing is
//   written through a null pointer.

#include <string>

#include "platform/gdi/GdiTypes.h"

namespace gdi {

// Fonts and objects.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face);
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// Copies the object's description (LOGFONTA for a font); returns the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* out);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);

// Contexts.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// A font or a bitmap (memory contexts only); returns the object it replaces.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// Text.
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count);
BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size);
// count −1: the text ends at its first 0.
int DrawTextExW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format,
                DRAWTEXTPARAMS* params);

// Fills and DIB sections.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);

// (a × b) / c in 64 bits, rounded to the nearest integer (halves away from zero); −1 when c is 0
// or the result does not fit.
int MulDiv(int a, int b, int c);

// Ours: a context on pixels that the caller keeps (a locked surface); delete it with DeleteDC.
HDC CreateSurfaceDC(void* bits, int pitch, int width, int height, int bitsPerPixel, DWORD redMask,
                    DWORD greenMask, DWORD blueMask);
// Ours: the font file that draws the character in this font (its own or a fallback file).
std::string FontFileFor(HFONT font, char32_t c);

} // namespace gdi
