/*
 * Answers interface queries for the Direct3D object and makes the software device once the target
 * surface has passed its checks. The owner is referenced for this object's whole life, so queries
 * for the DirectDraw interfaces can be passed on to it at any time.
 */
#include "platform/ddraw/Direct3D.h"

#include "platform/ddraw/Direct3DDevice.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/Injection.h"
#include "platform/ddraw/SoftRaster.h"

namespace ddraw {

Direct3D::Direct3D(DirectDraw* owner) : owner_(owner) { owner_->AddRef(); }

Direct3D::~Direct3D() { owner_->Release(); }

HRESULT Direct3D::QueryInterface(REFIID iid, void** out) {
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (iid == IID_IDirect3D7) {
        AddRef();
        *out = this;
        return DD_OK;
    }
    if (iid == IID_IDirectDraw || iid == IID_IDirectDraw7) {
        return owner_->QueryInterface(iid, out);
    }
    return E_NOINTERFACE;
}

HRESULT Direct3D::CreateDevice(REFIID deviceType, DirectDrawSurface* target, Direct3DDevice** out) {
    if (!out || !target) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (!(deviceType == IID_IDirect3DHALDevice)) {
        return DDERR_INVALIDPARAMS;
    }
    if (Injected("CreateDevice")) {
        return D3DERR_INITFAILED;
    }
    if (!(target->Caps() & DDSCAPS_3DDEVICE)) {
        return DDERR_INVALIDCAPS;
    }
    // Null bits and a zero pitch are enough here: only the validity of the layout is read, and
    // nothing is drawn.
    if (!raster::Target::Describe(nullptr, 0, target->Width(), target->Height(), target->Format())
                 .valid) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    if (target->IsLost() != DD_OK) {
        return DDERR_SURFACELOST;
    }
    *out = new Direct3DDevice(target);
    return DD_OK;
}

} // namespace ddraw
