#include "framework/render/DDImage.h"

#include "framework/render/DDInterface.h"

namespace Dovra {

DDImage::DDImage(DDInterface* display_) : display(display_)
{
    if (display) {
        display->AddImage(this);
    }
}

DDImage::~DDImage()
{
    if (display) {
        display->RemoveImage(this);
    }
    if (surface) {
        surface->Release();
    }
}

void DDImage::AdoptSurface(ddraw::IDirectDrawSurface* s)
{
    if (surface) {
        surface->Release();
    }
    surface = s;
    if (s) {
        s->AddRef();
    }
    surfaceAdopted = s != nullptr;
    noCpuAccess = false;
    if (s) {
        width = s->Width();
        height = s->Height();
    }
}

} // namespace Dovra
