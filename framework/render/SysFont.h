#pragma once
// A font drawn by the system's GDI text layer (platform/gdi): a face name at a point size, bold,
// italic and underline as asked, with two drawing extras set by its owner: a one-pixel black
// shadow (right and down) and a simulated bold that draws every pass twice, one pixel apart.
//
// Sizes: pixel size = MulDiv(points, dots per inch, 72), the font made with height −pixel size (an
// em height); ascent and height are the GDI cell's. Widths come from DrawTextEx (line breaks
// count: a text of several lines is as wide as its widest line).
//
// Drawing picks one of three paths by destination:
// - a surface-backed image: GDI draws on the surface itself (top = y − ascent + 1); a lock the
//   caller holds is let go for the call and taken again, and on the Direct3D screen the open scene
//   is ended first so that the text lands over what was drawn before;
// - the empty measuring destination: nothing;
// - any memory image: the text is drawn twice into DIB sections, over white and over black, the
//   alpha of every pixel is recovered from the two, and the result is drawn as an image at
//   (x, y − ascent) through the Graphics, with its translation, clip, colour and draw mode.

#include <string>

#include "framework/render/Font.h"
#include "platform/gdi/GdiTypes.h"

namespace Dovra {

class DDImage;
class FontHost;

class SysFont : public Font {
public:
    gdi::HFONT fontHandle = nullptr; // owned
    FontHost* app = nullptr;         // the window for device contexts; may be null
    bool shadow = false;
    bool simulatedBold = false;

    // Sized with the resolution of the application window's device context.
    SysFont(FontHost* app, const std::string& face, int points, int charset, bool bold, bool italic,
            bool underline);
    // The global application, ANSI_CHARSET and 96 dots per inch.
    SysFont(const std::string& face, int points, bool bold, bool italic, bool underline);
    // A new GDI font from the source's description; both extras start off.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int MeasureString(const std::u16string& text) override;
    void RenderText(Graphics* g, int x, int y, const std::u16string& text, const RgbaColor& color,
                    const IntRect& clip) override;
    Font* Clone() override;

    // Pixel colours recovered from the text drawn over white (overWhite) and over black
    // (overBlack): 0xAARRGGBB with alpha from the coverage. count pixels; alpha bytes of the input
    // are ignored. Exposed for tests and benchmarks.
    static void RecoverAlpha(const uint32_t* overWhite, const uint32_t* overBlack, uint32_t* out,
                             size_t count);

private:
    void InitGdiFont(FontHost* host, const std::string& face, int points, int charset, bool bold,
                     bool italic, bool underline, bool fixedResolution);
    // The text passes (shadow, simulated bold, text) into a context whose origin is (x, top).
    void DrawPasses(win32::HDC dc, float x, float top, const std::u16string& text,
                    const RgbaColor& color);
    void RenderToSurface(DDImage* image, Graphics* g, int x, int y, const std::u16string& text,
                         const RgbaColor& color, const IntRect& clip);
    void RenderToMemory(Graphics* g, int x, int y, const std::u16string& text,
                        const RgbaColor& color);
    win32::HWND Window() const;
};

} // namespace Dovra
