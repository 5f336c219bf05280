// Software drawing into the memory image's own pixels: fills, lines, blits, transformed draws.
#include "framework/render/MemoryImage.h"

namespace Dovra {

void MemoryImage::FillRectangle(const IntRect&, const RgbaColor&, DrawMode) {}
void MemoryImage::ClearRectangle(const IntRect&) {}
void MemoryImage::DrawLine(double, double, double, double, const RgbaColor&, DrawMode) {}
void MemoryImage::DrawSmoothLine(double, double, double, double, const RgbaColor&, DrawMode) {}
void MemoryImage::FillCoveredSpans(const FillSpan*, int, const RgbaColor&, DrawMode, const uint8_t*, int, int, int,
                                   int)
{
}
void MemoryImage::DrawImage(Image*, int, int, const IntRect&, const RgbaColor&, DrawMode) {}
void MemoryImage::DrawImageTransformed(Image*, float, float, const Matrix3x3&, const IntRect&, const RgbaColor&,
                                       DrawMode, const IntRect&, bool)
{
}
void MemoryImage::DrawTexturedTriangles(Image*, const TriangleVertex (*)[3], int, const IntRect&,
                                        const RgbaColor&, DrawMode, float, float, bool)
{
}
void MemoryImage::PlotLineNormal(double, double, double, double, const RgbaColor&) {}
void MemoryImage::PlotLineAdditive(double, double, double, double, const RgbaColor&) {}
void MemoryImage::PlotSmoothLine(double, double, double, double, const RgbaColor&) {}
void MemoryImage::BlitNormal(Image*, int, int, const IntRect&, const RgbaColor&) {}
void MemoryImage::BlitAdditive(Image*, int, int, const IntRect&, const RgbaColor&) {}
void MemoryImage::DrawTransformedToBits(Image*, float, float, const Matrix3x3&, const IntRect&, const RgbaColor&,
                                        DrawMode, const IntRect&, void*, int, int, bool)
{
}
void MemoryImage::DrawTrianglesToBits(Image*, const TriangleVertex (*)[3], int, const IntRect&, const RgbaColor&,
                                      DrawMode, void*, int, int, float, float, bool)
{
}

} // namespace Dovra
