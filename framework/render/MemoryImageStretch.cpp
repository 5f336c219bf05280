// Resampling blits of the memory image: stretched (nearest or filtered), float-positioned and
// rotated, and the clipping helpers the surface blitters share.
#include "framework/render/MemoryImage.h"

namespace Dovra {

void MemoryImage::DrawImageFloat(Image*, float, float, const IntRect&, const IntRect&, const RgbaColor&, DrawMode) {}
void MemoryImage::DrawImageRotated(Image*, float, float, const IntRect&, const IntRect&, const RgbaColor&,
                                   DrawMode, double, float, float)
{
}
void MemoryImage::DrawImageScaled(Image*, const IntRect&, const IntRect&, const IntRect&, const RgbaColor&,
                                  DrawMode, bool)
{
}
bool MemoryImage::ClipScaledRects(const IntRect&, const IntRect&, const IntRect&, DoubleRect&, IntRect&)
{
    return false;
}
bool MemoryImage::ClipScaledRectsMirrored(const IntRect&, const IntRect&, const IntRect&, DoubleRect&, IntRect&)
{
    return false;
}
bool MemoryImage::ClipRotatedBounds(float, float, const IntRect&, const IntRect&, double, DoubleRect&, float,
                                    float)
{
    return false;
}
void MemoryImage::StretchNearest(Image*, const IntRect&, const DoubleRect&, const RgbaColor&, DrawMode) {}
void MemoryImage::StretchFiltered(Image*, const IntRect&, const DoubleRect&, const RgbaColor&, DrawMode) {}

} // namespace Dovra
