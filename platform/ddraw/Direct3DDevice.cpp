/*
 * Queues clears and primitives and carries them out together in FinishQueue, on one thread or in
 * bands over several. State setters change plain members and drop the current snapshot; the next
 * draw makes a new one in CurrentState, so work already queued keeps the state it was issued with.
 * Surfaces the queue uses are referenced and marked through Hold until FinishQueue lets them go. A
 * queue that repeats the previous picture is recognised and not drawn again. Primitives need
 * BeginScene first, clears do not, and mutex_ guards the queue and the state.
 */
#include "platform/ddraw/Direct3DDevice.h"

#include <algorithm>

#include "platform/ddraw/Adapter.h"
#include "platform/ddraw/BandWorkers.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "platform/ddraw/Injection.h"

namespace ddraw {

namespace {

// Below this many pixels a queue is drawn on the calling thread alone.
constexpr uint64_t kThreadedPixels = 48 * 1024;
// Below this much drawing in one thread's time a queue is drawn on the calling thread alone as
// well: the workers' spins, woken ahead and waiting after, cost their cores about as much again,
// and a frame this light fits the caller's frame easily without them. Heavier frames are where
// the shorter wait for the drawing pays for the spins.
constexpr double kThreadedSeconds = 3e-3;
// Bands handed out per thread, so that uneven work still spreads.
constexpr int kBandsPerThread = 4;
// A queue this long is carried out at once (its memory stays bounded).
constexpr size_t kMaxQueued = 16384;
// How long before a queue is expected to be carried out the band workers are woken: longer than a
// worker takes to wake (a few hundred microseconds at worst, on a virtual machine).
constexpr std::chrono::microseconds kPrimeLead{400};

// Leaves out untouched when it returns false. SetRenderState calls it just to refuse unsupported
// values before storing them, which is why CurrentState can ignore the result.
bool BlendFactor(DWORD value, raster::Factor& out) {
    switch (value) {
    case D3DBLEND_ZERO:
        out = raster::Factor::Zero;
        return true;
    case D3DBLEND_ONE:
        out = raster::Factor::One;
        return true;
    case D3DBLEND_SRCALPHA:
        out = raster::Factor::SrcAlpha;
        return true;
    case D3DBLEND_INVSRCALPHA:
        out = raster::Factor::InvSrcAlpha;
        return true;
    default:
        return false;
    }
}

// Pairs without a kind of their own fall to General: One with InvSrcAlpha, for example, or Zero
// with Zero.
raster::BlendKind KindOf(raster::Factor s, raster::Factor d) {
    using raster::BlendKind;
    using raster::Factor;
    if (s == Factor::SrcAlpha && d == Factor::InvSrcAlpha) return BlendKind::Alpha;
    if (s == Factor::SrcAlpha && d == Factor::One) return BlendKind::AlphaAdd;
    if (s == Factor::One && d == Factor::One) return BlendKind::Add;
    if (s == Factor::One && d == Factor::Zero) return BlendKind::Copy;
    if (s == Factor::Zero && d == Factor::One) return BlendKind::Keep;
    return BlendKind::General;
}

// Keeps at most one entry for a key, so the first match in Find is also the only one.
void Store(std::vector<std::pair<DWORD, DWORD>>& states, DWORD key, DWORD value) {
    for (auto& entry : states) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    states.emplace_back(key, value);
}

// On a miss the value is not written; the getters put 0 there themselves.
bool Find(const std::vector<std::pair<DWORD, DWORD>>& states, DWORD key, DWORD* value) {
    for (const auto& entry : states) {
        if (entry.first == key) {
            *value = entry.second;
            return true;
        }
    }
    return false;
}

} // namespace

Direct3DDevice::Direct3DDevice(DirectDrawSurface* target) : target_(target) {
    target_->AddRef();
    // Reads target_, so it has to come after the target is set.
    ResetViewport();
}

Direct3DDevice::~Direct3DDevice() {
    // Must come first: the queue still draws to target_, and finishing it clears the
    // pendingDevice_ marks that would otherwise point at a destroyed device.
    FinishQueue();
    if (texture_) texture_->Release();
    target_->Release();
}

void Direct3DDevice::ResetViewport() {
    // Starting from a fresh record also returns the fields other than the size to their defaults.
    viewport_ = D3DVIEWPORT7();
    viewport_.dwWidth = DWORD(target_->Width());
    viewport_.dwHeight = DWORD(target_->Height());
}

HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC7* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (Injected("GetCaps")) return DDERR_GENERIC;
    const AdapterSettings& adapter = Adapter();
    *desc = D3DDEVICEDESC7();
    const DWORD textureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                              (adapter.alphaPalette ? D3DPTEXTURECAPS_ALPHAPALETTE : 0);
    desc->dpcTriCaps.dwTextureCaps = textureCaps;
    desc->dpcLineCaps.dwTextureCaps = textureCaps;
    desc->dwMinTextureWidth = adapter.minTextureWidth;
    desc->dwMinTextureHeight = adapter.minTextureHeight;
    desc->dwMaxTextureWidth = adapter.maxTextureWidth;
    desc->dwMaxTextureHeight = adapter.maxTextureHeight;
    desc->dwMaxTextureAspectRatio = adapter.maxTextureAspect;
    desc->deviceGUID = IID_IDirect3DHALDevice;
    return D3D_OK;
}

HRESULT Direct3DDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (Injected("EnumTextureFormats")) return DDERR_GENERIC;
    // The callback gets a pointer it may write through, so it is given a copy and the adapter's
    // own list stays as it was.
    std::vector<DDPIXELFORMAT> formats = Adapter().textureFormats;
    for (DDPIXELFORMAT& format : formats) {
        if (callback(&format, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Direct3DDevice::SetViewport(D3DVIEWPORT7* viewport) {
    if (!viewport) return DDERR_INVALIDPARAMS;
    if (Injected("SetViewport")) return D3DERR_SETVIEWPORTDATA_FAILED;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The sums are made in 64 bits. With dwX 0xFFFFFFFF and width 1, a 32-bit sum would wrap to 0
    // and pass the test below.
    const uint64_t right = uint64_t(viewport->dwX) + viewport->dwWidth;
    const uint64_t bottom = uint64_t(viewport->dwY) + viewport->dwHeight;
    if (right > uint64_t(target_->Width()) || bottom > uint64_t(target_->Height()))
        return DDERR_INVALIDPARAMS;
    viewport_ = *viewport;
    // The clip rectangle is part of the snapshot, so the next draw needs a new one.
    stateIndex_ = -1;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetViewport(D3DVIEWPORT7* viewport) {
    if (!viewport) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *viewport = viewport_;
    return D3D_OK;
}

// Called by DrawPrimitive with mutex_ held, before anything is queued, so a refused draw leaves
// the queue as it was. For each surface, being lost is reported ahead of being locked.
HRESULT Direct3DDevice::CheckSurfaces() {
    if (target_->IsLost() != DD_OK) return DDERR_SURFACELOST;
    if (target_->IsLocked()) return DDERR_SURFACEBUSY;
    if (texture_) {
        if (texture_->IsLost() != DD_OK) return DDERR_SURFACELOST;
        if (texture_->IsLocked()) return DDERR_SURFACEBUSY;
    }
    return D3D_OK;
}

HRESULT Direct3DDevice::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE,
                              DWORD) {
    if (Injected("Clear")) return DDERR_SURFACELOST;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Without the target flag there is nothing to do, and the call succeeds even on a lost or
    // locked target. The depth and stencil arguments are not used.
    if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
    if (target_->IsLost() != DD_OK) return DDERR_SURFACELOST;
    if (target_->IsLocked()) return DDERR_SURFACEBUSY;
    // Made without bits, because only its packing of the colour into the target's format is
    // needed.
    const raster::Target layout = raster::Target::Describe(nullptr, 0, target_->Width(),
                                                           target_->Height(), target_->Format());
    const int vx = int(viewport_.dwX), vy = int(viewport_.dwY);
    const int vr = vx + int(viewport_.dwWidth), vb = vy + int(viewport_.dwHeight);
    // Cuts a rectangle to the viewport. One that lies wholly outside becomes empty: in a viewport
    // 0 to 640, x from 700 to 800 gives left and right both 640.
    auto add = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        raster::ClearSetup c;
        c.left = int(std::clamp<int64_t>(x1, vx, vr));
        c.top = int(std::clamp<int64_t>(y1, vy, vb));
        c.right = int(std::clamp<int64_t>(x2, vx, vr));
        c.bottom = int(std::clamp<int64_t>(y2, vy, vb));
        c.value = layout.Pack(color);
        queue_.AddClear(c);
    };
    // A null list clears the whole viewport whatever the count says.
    if (count == 0 || !rects) {
        add(vx, vy, vr, vb);
    } else {
        for (DWORD i = 0; i < count; ++i) add(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    Hold(target_);
    // Tested after all the rectangles are added, so one call with many of them can take the queue
    // past the limit before it is carried out.
    if (queue_.Size() >= kMaxQueued)
        FinishQueue();
    else
        PrimeWorkers();
    return D3D_OK;
}

HRESULT Direct3DDevice::SetRenderTarget(DirectDrawSurface* target, DWORD) {
    if (!target) return DDERR_INVALIDPARAMS;
    if (Injected("SetRenderTarget")) return DDERR_SURFACELOST;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (target->IsLost() != DD_OK) return DDERR_SURFACELOST;
    if (!(target->Caps() & DDSCAPS_3DDEVICE) ||
        !raster::Target::Describe(nullptr, 0, target->Width(), target->Height(), target->Format())
                 .valid)
        return DDERR_INVALIDPARAMS;
    // Setting the same target again keeps the viewport and the queue; a different target resets
    // the first and finishes the second.
    if (target == target_) return D3D_OK;
    // The queue has no target of its own and draws to whatever target_ is, so it must be finished
    // before the pointer changes.
    FinishQueue();
    target->AddRef();
    target_->Release();
    target_ = target;
    ResetViewport();
    stateIndex_ = -1;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetRenderTarget(DirectDrawSurface** target) {
    if (!target) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The reference is for the caller, who has to release it.
    target_->AddRef();
    *target = target_;
    return D3D_OK;
}

HRESULT Direct3DDevice::BeginScene() {
    if (Injected("BeginScene")) return D3DERR_SCENE_BEGIN_FAILED;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (inScene_) return D3DERR_SCENE_IN_SCENE;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Direct3DDevice::EndScene() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Runs before the scene check, so clears queued outside a scene are carried out even when the
    // call then fails.
    FinishQueue();
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    // Cleared ahead of the injected failure: after a failed EndScene the device is out of the
    // scene and BeginScene works again.
    inScene_ = false;
    if (Injected("EndScene")) return D3DERR_SCENE_END_FAILED;
    return D3D_OK;
}

HRESULT Direct3DDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (Injected("SetRenderState")) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Only receives the result of the check below; the raw value is what gets stored, so that
    // GetRenderState returns it unchanged.
    raster::Factor factor;
    // A state set to the value it has keeps the queued snapshot (the renderer sets its blend
    // before every draw).
    switch (state) {
    case D3DRENDERSTATE_ALPHABLENDENABLE:
        if (alphaBlend_ == (value != 0)) return D3D_OK;
        alphaBlend_ = value != 0;
        break;
    case D3DRENDERSTATE_SRCBLEND:
        if (!BlendFactor(value, factor)) return DDERR_INVALIDPARAMS;
        if (srcBlend_ == value) return D3D_OK;
        srcBlend_ = value;
        break;
    case D3DRENDERSTATE_DESTBLEND:
        if (!BlendFactor(value, factor)) return DDERR_INVALIDPARAMS;
        if (dstBlend_ == value) return D3D_OK;
        dstBlend_ = value;
        break;
    default:
        // These states are remembered for GetRenderState alone. They do not enter the snapshot, so
        // it stays valid.
        Store(otherRenderStates_, state, value);
        return D3D_OK;
    }
    stateIndex_ = -1;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    switch (state) {
    case D3DRENDERSTATE_ALPHABLENDENABLE:
        *value = alphaBlend_ ? 1 : 0;
        return D3D_OK;
    case D3DRENDERSTATE_SRCBLEND:
        *value = srcBlend_;
        return D3D_OK;
    case D3DRENDERSTATE_DESTBLEND:
        *value = dstBlend_;
        return D3D_OK;
    default:
        if (!Find(otherRenderStates_, state, value)) *value = 0;
        return D3D_OK;
    }
}

HRESULT Direct3DDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                             DWORD value) {
    if (Injected("SetTextureStageState")) return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    if (stage >= 8) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (stage == 0) {
        // Points at the member for the three stage 0 states that affect drawing, and stays null
        // for the rest, which are only stored.
        DWORD* field = nullptr;
        switch (type) {
        case D3DTSS_ALPHAOP:
            field = &alphaOp_;
            break;
        case D3DTSS_ALPHAARG1:
            field = &alphaArg1_;
            break;
        case D3DTSS_MAGFILTER:
            field = &magFilter_;
            break;
        default:
            break;
        }
        if (field) {
            if (*field != value) {
                *field = value;
                stateIndex_ = -1;
            }
            return D3D_OK;
        }
    }
    // The stage goes in the upper 16 bits, so equal types on different stages get different keys:
    // stage 2 with type 1 is 0x20001.
    Store(otherStageStates_, stage << 16 | type, value);
    return D3D_OK;
}

HRESULT Direct3DDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                             DWORD* value) {
    if (!value || stage >= 8) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Has to name the same three states as SetTextureStageState, since their values are not in
    // otherStageStates_.
    if (stage == 0 && type == D3DTSS_ALPHAOP) {
        *value = alphaOp_;
    } else if (stage == 0 && type == D3DTSS_ALPHAARG1) {
        *value = alphaArg1_;
    } else if (stage == 0 && type == D3DTSS_MAGFILTER) {
        *value = magFilter_;
    } else if (!Find(otherStageStates_, stage << 16 | type, value)) {
        *value = 0;
    }
    return D3D_OK;
}

HRESULT Direct3DDevice::SetTexture(DWORD stage, DirectDrawSurface* texture) {
    if (Injected("SetTexture")) return DDERR_SURFACELOST;
    // Just stage 0 can hold a texture; clearing another stage succeeds because it is empty anyway.
    if (stage != 0) return texture ? DDERR_INVALIDPARAMS : D3D_OK;
    if (texture && !(texture->Caps() & DDSCAPS_TEXTURE)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (texture == texture_) return D3D_OK;
    if (texture) texture->AddRef();
    // Queued draws may still sample the old texture. Hold took a reference of its own for them, so
    // this release cannot free it too early.
    if (texture_) texture_->Release();
    texture_ = texture;
    stateIndex_ = -1;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetTexture(DWORD stage, DirectDrawSurface** texture) {
    if (!texture) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *texture = stage == 0 ? texture_ : nullptr;
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

// Ties a surface to this device's queue: one reference and one entry in held_ however many draws
// use it, both undone by FinishQueue. Call it with mutex_ held and on a surface the device already
// references, because the other device's FinishQueue releases its own reference.
void Direct3DDevice::Hold(DirectDrawSurface* surface) {
    Direct3DDevice* owner = surface->pendingDevice_.load();
    if (owner == this) return;
    // Another device's queued draws on the surface go first.
    if (owner) owner->FinishQueue();
    surface->AddRef();
    surface->pendingDevice_.store(this);
    held_.push_back(surface);
}

// Returns the index of the queue's snapshot for the present settings, making one if a setter or
// FinishQueue has reset it to -1. Draws with unchanged state thus share one entry. A negative
// result means the texture cannot be sampled.
int Direct3DDevice::CurrentState() {
    if (stateIndex_ >= 0) return stateIndex_;
    const AdapterSettings& adapter = Adapter();
    raster::DrawState st;
    raster::RepeatedQueue::Sampled sampled;
    if (texture_) {
        // Leaves before AddState, so a refused texture adds neither a state nor a sampled_ entry.
        if (!texture_->SamplingView(st.texture, st.opaque)) return -1;
        Hold(texture_);
        // Snapshots hold no copy of the texture's content; these two stamps record which content
        // and palette the state was made with, for the comparison in FinishQueue.
        sampled = {texture_->ContentVersion(), texture_->PaletteStamp()};
    }
    st.linear = magFilter_ == D3DTFG_LINEAR;
    st.alphaFromTexture = alphaOp_ == D3DTOP_SELECTARG1 && alphaArg1_ == D3DTA_TEXTURE;
    if (alphaBlend_ && !adapter.blendIgnored) {
        BlendFactor(srcBlend_, st.srcFactor);
        BlendFactor(dstBlend_, st.dstFactor);
        st.blend = KindOf(st.srcFactor, st.dstFactor);
    } else {
        // With blending off, or on an adapter that ignores it, source times one plus destination
        // times zero is a plain copy.
        st.srcFactor = raster::Factor::One;
        st.dstFactor = raster::Factor::Zero;
        st.blend = raster::BlendKind::Copy;
    }
    st.clipLeft = int(viewport_.dwX);
    st.clipTop = int(viewport_.dwY);
    st.clipRight = std::min(int(viewport_.dwX + viewport_.dwWidth), target_->Width());
    st.clipBottom = std::min(int(viewport_.dwY + viewport_.dwHeight), target_->Height());
    stateIndex_ = queue_.AddState(st);
    // Goes with the AddState above: one entry for each state added, and FinishQueue clears both
    // lists together.
    sampled_.push_back(sampled);
    return stateIndex_;
}

HRESULT Direct3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat,
                                      const void* vertices, DWORD count, DWORD) {
    if (Injected("DrawPrimitive")) return DDERR_SURFACELOST;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    if (vertexFormat != D3DFVF_TLVERTEX) return D3DERR_INVALIDVERTEXTYPE;
    // The fewest vertices that make one primitive of the type; fewer are refused below.
    DWORD least = 0;
    switch (type) {
    case D3DPT_TRIANGLELIST:
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        least = 3;
        break;
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
        least = 2;
        break;
    default:
        return D3DERR_INVALIDPRIMITIVETYPE;
    }
    if (!vertices || count < least) return DDERR_INVALIDPARAMS;
    if (HRESULT hr = CheckSurfaces(); FAILED(hr)) return hr;
    const int state = CurrentState();
    if (state < 0) return D3DERR_WRONGTEXTUREFORMAT;

    const AdapterSettings& adapter = Adapter();
    const auto* v = static_cast<const D3DTLVERTEX*>(vertices);
    // The fault of a device that misplaces primitives crossing the target's left or top edge.
    std::vector<D3DTLVERTEX> shifted;
    if (adapter.edgeShift) {
        // One vertex beyond the edge moves the whole call: with a vertex at (-2, 10), it becomes
        // (-1, 11) and the others shift by one as well. The caller's vertices are not changed.
        const bool crosses = std::any_of(
                v, v + count, [](const D3DTLVERTEX& p) { return p.sx < -1 || p.sy < -1; });
        if (crosses) {
            shifted.assign(v, v + count);
            for (D3DTLVERTEX& p : shifted) {
                p.sx += 1;
                p.sy += 1;
            }
            // From here v points into shifted, which is why that vector is declared outside this
            // block.
            v = shifted.data();
        }
    }
    // Four vertices in a strip or fan are first offered as one quad. If AddQuad declines, the
    // loops split them: a strip into 0-1-2 and 1-2-3, a fan into 0-1-2 and 0-2-3.
    const bool quads = !adapter.generalPathOnly && count == 4;
    switch (type) {
    case D3DPT_TRIANGLELIST:
        // Leftover vertices are ignored: seven make two triangles. The line list below likewise
        // makes two lines of five.
        for (DWORD i = 0; i + 3 <= count; i += 3)
            queue_.AddTriangle(v[i], v[i + 1], v[i + 2], state);
        break;
    case D3DPT_TRIANGLESTRIP:
        if (quads && queue_.AddQuad(v, false, state)) break;
        for (DWORD i = 0; i + 3 <= count; ++i) queue_.AddTriangle(v[i], v[i + 1], v[i + 2], state);
        break;
    case D3DPT_TRIANGLEFAN:
        if (quads && queue_.AddQuad(v, true, state)) break;
        for (DWORD i = 1; i + 2 <= count; ++i) queue_.AddTriangle(v[0], v[i], v[i + 1], state);
        break;
    case D3DPT_LINELIST:
        for (DWORD i = 0; i + 2 <= count; i += 2) queue_.AddLine(v[i], v[i + 1], state);
        break;
    default:
        for (DWORD i = 0; i + 2 <= count; ++i) queue_.AddLine(v[i], v[i + 1], state);
        break;
    }
    Hold(target_);
    if (queue_.Size() >= kMaxQueued)
        FinishQueue();
    else
        PrimeWorkers();
    return D3D_OK;
}

// Decides how many threads the present queue deserves. A band count in the adapter settings
// overrides both thresholds. Otherwise, at 10 ns a pixel, 200,000 pixels are 2 ms of work and stay
// on the caller, while 400,000 are 4 ms and may use up to four threads.
int Direct3DDevice::Threads() const {
    const AdapterSettings& adapter = Adapter();
    if (adapter.bands > 0) return adapter.bands;
    const uint64_t pixels = queue_.PixelEstimate();
    if (pixels < kThreadedPixels) return 1;
    if (double(pixels) * secondsPerPixel_ < kThreadedSeconds) return 1;
    return std::min(raster::BandWorkers::Shared().MaxThreads(), 4);
}

// Called after each addition that does not finish the queue, and wakes the workers at most once
// for a queue. After a repeated queue it does nothing, as the next is likely to need no drawing
// either; that queue is then not timed, and lastQueueSpan_ keeps its older value.
void Direct3DDevice::PrimeWorkers() {
    if (primed_ || lastRepeated_) return;
    if (!queueTimed_) {
        queueTimed_ = true;
        queueStart_ = Clock::now();
    }
    const int threads = Threads();
    if (threads <= 1) return;
    // The queue will be drawn on threads: wake them a little before it is carried out, judged by
    // how long the last queue took to fill, so that they are running when it is rather than
    // starting then, and spin for no longer than they must.
    if (Clock::now() - queueStart_ + kPrimeLead < lastQueueSpan_) return;
    raster::BandWorkers::Shared().Prime(threads);
    primed_ = true;
}

// Needs mutex_ and the target's mutex held, as FinishQueue does, because it writes the target's
// pixels directly.
void Direct3DDevice::Draw(const raster::Kernels& kernels) {
    target_->RowsChanging();
    const raster::Target target =
            raster::Target::Describe(target_->pixels_.data(), target_->pitch_, target_->Width(),
                                     target_->Height(), target_->Format());
    raster::BandWorkers& workers = raster::BandWorkers::Shared();
    // Asked again now that the queue is complete, so the answer can differ from the count the
    // workers were primed with.
    const int threads = Threads();
    const uint64_t drawn = queue_.PixelEstimate();
    const Clock::time_point drawStart = Clock::now();
    if (threads <= 1) {
        queue_.Draw(target, 0, target.height, kernels);
    } else {
        const int bands = threads * kBandsPerThread;
        // Rounded up so that the bands cover the whole height. Four threads give 16 bands; at 600
        // rows each has 38, and the last is asked for rows 570 to 608.
        const int rows = (target.height + bands - 1) / bands;
        workers.Run(threads, bands, [&](int band) {
            queue_.Draw(target, band * rows, (band + 1) * rows, kernels);
        });
    }
    // Threaded, the wall time times the threads overstates the work when a worker came
    // late: that errs towards keeping the workers, as heavy frames want.
    const std::chrono::duration<double> spent = Clock::now() - drawStart;
    // Kept as one thread's time, which is what Threads compares: 2 ms on four threads for 800,000
    // pixels is 10 ns a pixel. A queue estimated at no pixels leaves the old figure and avoids
    // dividing by zero.
    if (drawn > 0) secondsPerPixel_ = spent.count() * threads / double(drawn);
    // The new stamp has to be set before Keep, which records it. A later change of the target's
    // version then shows that the kept picture is no longer what the surface holds.
    target_->version_.store(NextContentStamp());
    repeated_.Keep(queue_, sampled_, target_, target_->version_.load(), &kernels, target.width,
                   target.height);
}

// Carries out the queue, or skips it if it repeats the last one, then empties it and releases its
// surfaces. It is also called by methods that already hold mutex_, which works because the mutex
// is recursive.
void Direct3DDevice::FinishQueue() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // How long the queue filled, up to now: when it is carried out, not when that is done.
    if (queueTimed_) lastQueueSpan_ = Clock::now() - queueStart_;
    queueTimed_ = false;
    lastRepeated_ = false;
    // On a lost target the queued work is dropped undrawn, but the cleanup below still runs.
    if (!queue_.Empty() && target_->IsLost() == DD_OK) {
        std::lock_guard<std::recursive_mutex> pixels(target_->mutex_);
        const AdapterSettings& adapter = Adapter();
        const raster::Kernels& kernels =
                adapter.kernels ? *adapter.kernels : raster::ActiveKernels();
        // The target's present version is part of the comparison. On a match its pixels are left
        // as they are and its version does not change. The adapter's redrawRepeats setting forces
        // drawing every time.
        lastRepeated_ =
                !adapter.redrawRepeats &&
                repeated_.Repeats(queue_, sampled_, target_, target_->version_.load(), &kernels);
        if (lastRepeated_) {
            ++queuesRepeated_;
        } else {
            Draw(kernels);
        }
    }
    queue_.Clear();
    sampled_.clear();
    primed_ = false;
    // The index pointed into the states just cleared, so the next draw must add its own.
    stateIndex_ = -1;
    std::vector<DirectDrawSurface*> held;
    // Empties held_ before any surface is released, so the loop works on a list that nothing
    // called from Release can change.
    held.swap(held_);
    for (DirectDrawSurface* surface : held) {
        // The mark is removed first, since Release may drop the last reference, as for a texture
        // replaced while its draws were queued.
        surface->pendingDevice_.store(nullptr);
        surface->Release();
    }
}

} // namespace ddraw
