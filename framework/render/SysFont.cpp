/*
 * Creates a GDI font from a face name and point size, measures text with it and puts out the
 * passes that make up a drawn string. Both public constructors go through InitGdiFont, which also
 * reads the metrics; a copy builds its own handle and takes the metrics over. Code that selects
 * the font into a window's context puts the previous one back before releasing that context.
 */
#include "framework/render/SysFont.h"

#include <algorithm>

#include "framework/base/SystemInfo.h"
#include "framework/render/FontHost.h"
#include "framework/render/Graphics.h"
#include "platform/gdi/Gdi.h"

namespace Dovra {

using namespace gdi;

SysFont::SysFont(FontHost* host, const std::string& face, int points, int charset, bool bold,
                 bool italic, bool underline) {
    InitGdiFont(host, face, points, charset, bold, italic, underline, false);
}

SysFont::SysFont(const std::string& face, int points, bool bold, bool italic, bool underline) {
    InitGdiFont(AppFontHost, face, points, ANSI_CHARSET, bold, italic, underline, true);
}

// The copy needs a handle of its own because each destructor deletes the one it holds. If the
// description cannot be read, the handle stays null.
SysFont::SysFont(const SysFont& other) : Font(other), app(other.app) {
    LOGFONTA lf;
    if (GetObjectA(reinterpret_cast<HGDIOBJ>(other.fontHandle), int(sizeof(lf)), &lf) != 0)
        fontHandle = CreateFontIndirectA(&lf);
    height = other.height;
    ascent = other.ascent;
}

SysFont::~SysFont() {
    if (fontHandle) DeleteObject(reinterpret_cast<HGDIOBJ>(fontHandle));
}

Font* SysFont::Clone() { return new SysFont(*this); }

win32::HWND SysFont::Window() const { return app ? app->FontWindow() : nullptr; }

void SysFont::InitGdiFont(FontHost* host, const std::string& face, int points, int charset,
                          bool bold, bool italic, bool underline, bool fixedResolution) {
    app = host;
    const win32::HWND window = Window();
    HDC dc = GetDC(window);
    // At 96 dots per inch, 12 points become 12 × 96 ÷ 72 = 16 pixels.
    const int resolution = fixedResolution ? 96 : GetDeviceCaps(dc, LOGPIXELSY);
    const int pixels = MulDiv(points, resolution, 72);
    fontHandle = CreateFontA(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, 0,
                             DWORD(charset), OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, 0, face.c_str());
    // The metrics describe whichever font is selected, so the new one must be in the context
    // before they are read.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(fontHandle));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    ascent = tm.tmAscent;
    height = tm.tmHeight;
    ascentPadding = 0;
    lineSpacingOffset = 0;
    shadow = false;
    simulatedBold = false;
}

int SysFont::MeasureString(const std::u16string& text) {
    const win32::HWND window = Window();
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(fontHandle));
    int width = 0;
    if (IsWindows9x()) {
        SIZE extent;
        GetTextExtentPoint32W(dc, text.data(), int(text.size()), &extent);
        width = extent.cx;
    } else {
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT only sizes the rectangle and draws nothing; DT_NOPREFIX makes an ampersand
        // count as a character. The extent call used on Windows 9x does not break lines.
        DrawTextExW(dc, text.data(), int(text.size()), &r, DT_NOPREFIX | DT_CALCRECT, nullptr);
        width = r.right;
    }
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return width;
}

void SysFont::DrawPasses(win32::HDC dc, float x, float top, const std::u16string& text,
                         const RgbaColor& color) {
    const int n = int(text.size());
    // The shadow goes first so that the text covers it where they overlap. With simulated bold it
    // is widened by a pixel too, at x + 2.
    if (shadow) {
        SetTextColor(dc, 0);
        TextOutW(dc, int(x + 1.0f), int(top + 1.0f), text.data(), n);
        if (simulatedBold) TextOutW(dc, int(x + 2.0f), int(top + 1.0f), text.data(), n);
    }
    // Clamping comes before the narrowing to a byte, which would otherwise turn 256 into 0.
    auto channel = [](int v) { return BYTE(std::clamp(v, 0, 255)); };
    SetTextColor(dc, RGB(channel(color.red), channel(color.green), channel(color.blue)));
    TextOutW(dc, int(x), int(top), text.data(), n);
    if (simulatedBold) TextOutW(dc, int(x + 1.0f), int(top), text.data(), n);
}

} // namespace Dovra
