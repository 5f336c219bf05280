#pragma once
// The drawing context through which every layer draws: a destination image plus translation,
// scale about an origin, clip, colour, font, draw mode and four flags, with a stack of saved
// states. Each call is translated (float sum truncated toward zero), clipped and handed to one
// or more of the destination's drawing operations.

#include <list>
#include <string>

#include "framework/base/IntRect.h"
#include "framework/base/Matrix3x3.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/DrawMode.h"
#include "framework/render/Image.h"

namespace Dovra {

class Font;

// True when the image is drawn through Direct3D (the 3D screen image).
bool ImageDrawsWith3D(Image* image);

class GraphicsState {
public:
    Image* destination = nullptr; // not owned
    float translateX = 0.0f;
    float translateY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleOriginX = 0.0f;
    float scaleOriginY = 0.0f;
    IntRect clipRect;
    RgbaColor color{0, 0, 0, 255};
    Font* font = nullptr; // not owned
    DrawMode drawMode = DrawMode::Normal;
    bool tintImages = false;
    bool nearestStretch = false;
    bool colorEscapes = true;
    bool bilinear = false;
    bool destIs3D = false;

    void AssignState(const GraphicsState& other) { *this = other; }
};

class Graphics : public GraphicsState {
public:
    enum Justify : int { JustifyCenter = 0, JustifyRight = 1, JustifyLeft = -1 };

    // On NullDrawImage when the image is null.
    explicit Graphics(Image* destination = nullptr);
    // Takes all state, starts with an empty stack.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();
    Graphics* Clone() const;

    void SaveState();
    // With an empty stack nothing happens.
    void RestoreState();
    size_t SavedStateCount() const { return stack.size(); }

    void SetFont(Font* f) { font = f; }
    Font* GetFont() const { return font; }
    void SetColor(const RgbaColor& c) { color = c; }
    const RgbaColor& GetColor() const { return color; }
    RgbaColor& GetColor() { return color; }
    void SetDrawMode(DrawMode m) { drawMode = m; }
    DrawMode GetDrawMode() const { return drawMode; }
    void SetTintImages(bool on) { tintImages = on; }
    bool GetTintImages() const { return tintImages; }
    void SetNearestStretch(bool on) { nearestStretch = on; }
    void SetBilinearFiltering(bool on) { bilinear = on; }

    void OffsetOrigin(int dx, int dy);
    void SetClipRectangle(int x, int y, int w, int h);
    void IntersectClip(int x, int y, int w, int h);

    void FillRectangle(int x, int y, int w, int h);
    void DrawRectangleOutline(int x, int y, int w, int h);
    void DrawImageAt(Image* image, int x, int y);
    void DrawImagePart(Image* image, int x, int y, const IntRect& source);
    void DrawImageStretched(Image* image, int x, int y, int w, int h);
    void DrawImageScaledPart(Image* image, const IntRect& dest, const IntRect& source);
    void DrawImageMirrorable(Image* image, const IntRect& dest, const IntRect& source, bool mirror);
    void DrawImageTransformed(Image* image, const Matrix3x3& matrix, const IntRect& source, float x,
                              float y);
    void DrawNinePartImage(const IntRect& source, const IntRect& dest, Image* image);
    void DrawNinePartImage(const IntRect& dest, Image* image);

    void DrawText(const std::u16string& text, int x, int y);
    int DrawTextWithEscapes(const std::u16string& text, int x, int y, int width, int justification,
                            bool draw, int start, int length, int oldColor);
    int DrawTextRun(const std::u16string& text, int start, int length, int x, int y, int width,
                    int justification, bool draw, int oldColor, int limit);
    int DrawWrappedText(const IntRect& box, const std::u16string& text, int lineSpacing,
                        int justification, int* maxWidthOut, int limit, int* lastLineWidth);
    int MeasureWrappedTextHeight(int width, const std::u16string& text, int lineSpacing,
                                 int* maxWidthOut);

    // The position of a call in destination pixels.
    int DestX(float x) const { return int(translateX + x); }
    int DestY(float y) const { return int(translateY + y); }
    // The colour handed to image draws.
    const RgbaColor& ImageColor() const { return tintImages ? color : RgbaColor::White; }

private:
    struct TileRange {
        int first;
        int end;
    };
    // The tiles of a row or column of a nine-part box that can show inside the clip: tile k lies
    // at start + k·size before the scale about `origin` is applied.
    TileRange VisibleTiles(float start, int size, int count, int clipStart, int clipSize,
                           float scale, float origin) const;

    std::list<GraphicsState> stack;
};

} // namespace Dovra
