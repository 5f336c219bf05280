#pragma once
// The Direct3D object of the DirectDraw adapter (QueryInterface IID_IDirect3D7 on DirectDraw). It
// makes the one device this adapter has: the software device of Direct3DDevice.h, on a render
// target surface made with DDSCAPS_3DDEVICE.

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/DDResults.h"

namespace ddraw {

class DirectDraw;
class DirectDrawSurface;
class Direct3DDevice;

class Direct3D : public ComObject {
public:
    // Keeps a reference to the DirectDraw object it came from.
    explicit Direct3D(DirectDraw* owner);

    HRESULT QueryInterface(REFIID iid, void** out);
    // Only IID_IDirect3DHALDevice. The target must be a 16-, 24- or 32-bit RGB surface with
    // DDSCAPS_3DDEVICE.
    HRESULT CreateDevice(REFIID deviceType, DirectDrawSurface* target, Direct3DDevice** out);

protected:
    ~Direct3D() override;

private:
    DirectDraw* owner_;
};

using IDirect3D7 = Direct3D;

} // namespace ddraw
