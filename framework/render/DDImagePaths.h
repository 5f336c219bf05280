#pragma once
// The dispatch skeleton that every DDImage drawing call shares, for the drawing files of DDImage
// only. A call goes, in this order:
// - to the Direct3D renderer when the image is the screen image of a 3D display (SentToRenderer;
//   a display without a renderer draws nothing);
// - to the memory pixels when the call's condition says so (DrawnInMemory); when the pixels or the
//   source's picture cannot be read, nothing is drawn;
// - to the surface body of its drawing mode (DrawOnSurface), after which the memory copies go.

#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"

namespace Dovra {

template <class Call>
bool DDImage::SentToRenderer(Call call) {
    if (!DrawsThrough3D()) return false;
    if (display->d3d) call(*display->d3d);
    return true;
}

template <class Call>
bool DDImage::DrawnInMemory(bool inMemory, Image* source, Call call) {
    if (!inMemory) return false;
    if (MemoryPathReady(source)) call();
    return true;
}

template <class Normal, class Additive>
void DDImage::DrawOnSurface(DrawMode mode, Normal normal, Additive additive) {
    if (mode == DrawMode::Normal)
        normal();
    else if (mode == DrawMode::Additive)
        additive();
    FreeMemoryCopiesAfterDraw();
}

} // namespace Dovra
