#include "framework/render/D3DInterface.h"

namespace Dovra {

std::string D3DErrorText;
bool D3DTargetLost = false;

bool D3DInterface::Init(DDInterface*) {
    D3DErrorText = "No Direct3D device";
    return false;
}

void D3DInterface::Shutdown() {}

void D3DInterface::Flush() {}

bool D3DInterface::FillPolygon(const IntPoint*, int, const IntRect&, const RgbaColor&, DrawMode,
                               int, int) {
    return false;
}
void D3DInterface::FillRectangle(const IntRect&, const RgbaColor&, DrawMode) {}
void D3DInterface::DrawLine(double, double, double, double, const RgbaColor&, DrawMode) {}
void D3DInterface::DrawImage(Image*, float, float, const IntRect&, const RgbaColor&, DrawMode,
                             bool) {}
void D3DInterface::DrawImageClipped(Image*, float, float, const IntRect&, const IntRect&,
                                    const RgbaColor&, DrawMode) {}
void D3DInterface::DrawImageRotated(Image*, float, float, const IntRect&, const RgbaColor&,
                                    DrawMode, double, float, float, const IntRect&) {}
void D3DInterface::DrawImageScaled(Image*, const IntRect&, const IntRect&, const IntRect&,
                                   const RgbaColor&, DrawMode, bool, bool) {}
void D3DInterface::DrawImageTransformed(Image*, const IntRect&, const RgbaColor&, DrawMode,
                                        const IntRect&, const Matrix3x3&, bool, float, float,
                                        bool) {}
void D3DInterface::DrawTexturedTriangles(const TriangleVertex (*)[3], int, const RgbaColor&,
                                         DrawMode, Image*, float, float, bool) {}
void D3DInterface::DrawImageMirrored(Image*, float, float, const IntRect&, const RgbaColor&,
                                     DrawMode, bool) {}
bool D3DInterface::HasTransform() const { return false; }

} // namespace Dovra
