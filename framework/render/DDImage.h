#pragma once
// The surface-backed image. This is its first, minimal form: what the display needs of it (adopting
// its surfaces, registering with the display); surface drawing comes with the full class.

#include "framework/render/MemoryImage.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace Dovra {

class DDInterface;

class DDImage : public MemoryImage {
public:
    explicit DDImage(DDInterface* display);
    ~DDImage() override;

    // Takes a reference to the surface and uses it as the image's picture; its size becomes the image's.
    void AdoptSurface(ddraw::IDirectDrawSurface* surface);

    DDInterface* display;
    ddraw::IDirectDrawSurface* surface = nullptr;
    bool surfaceAdopted = false;
    bool noCpuAccess = false;
    bool videoMemory = false;
};

} // namespace Dovra
