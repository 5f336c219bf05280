#pragma once
// The software Direct3D 7 device: transformed and lit vertices drawn as triangle lists, strips,
// fans and line strips into a render target, textured from one stage with point or linear
// filtering, blended with ZERO, ONE, SRCALPHA and INVSRCALPHA. Its rules are in
// docs/direct3d-device.md.
//
// Draws are queued with a snapshot of the states and carried out, in bands of rows on a small
// pool of threads, before anything can see the result (EndScene, SetRenderTarget, the release,
// and every Lock, Blt, Flip, GetDC, SetPalette or Restore of the target or of a texture in use).
// The device belongs to one thread at a time (the renderer's), as Direct3D devices do.

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/D3DTypes.h"
#include "platform/ddraw/DDResults.h"
#include "platform/ddraw/RepeatedQueue.h"
#include "platform/ddraw/SoftRaster.h"

namespace ddraw {

class DirectDrawSurface;

class Direct3DDevice : public ComObject {
public:
    // Made by Direct3D::CreateDevice; keeps a reference to the target.
    explicit Direct3DDevice(DirectDrawSurface* target);

    HRESULT GetCaps(D3DDEVICEDESC7* desc);
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
    HRESULT SetViewport(D3DVIEWPORT7* viewport);
    HRESULT GetViewport(D3DVIEWPORT7* viewport);
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                  DWORD stencil);
    // The same target again keeps the viewport; another one gets a viewport over all of it.
    HRESULT SetRenderTarget(DirectDrawSurface* target, DWORD flags);
    HRESULT GetRenderTarget(DirectDrawSurface** target);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    // Stage 0 only; the surface must be a texture (DDSCAPS_TEXTURE); null: untextured.
    HRESULT SetTexture(DWORD stage, DirectDrawSurface* texture);
    HRESULT GetTexture(DWORD stage, DirectDrawSurface** texture);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                          DWORD count, DWORD flags);

    // Ours: carries out the queued draws now (surfaces call it; tests and benchmarks may).
    void FinishQueue();
    // Ours: the queues not drawn because they would have drawn the pixels the target held.
    uint64_t QueuesRepeated() const { return queuesRepeated_; }

protected:
    ~Direct3DDevice() override;

private:
    // The state snapshot for the next queued primitive; -1 when it could not be made.
    int CurrentState();
    // Marks a surface as having draws queued by this device (and holds it until they are done).
    void Hold(DirectDrawSurface* surface);
    HRESULT CheckSurfaces();
    void ResetViewport();
    // The threads the queue would be drawn on now, the caller's included.
    int Threads() const;
    // Wakes the band workers once the queue holds enough work for them.
    void PrimeWorkers();
    // Draws the queue on the target (its pixels' lock held) and keeps it when it may repeat.
    void Draw(const raster::Kernels& kernels);

    std::recursive_mutex mutex_;
    DirectDrawSurface* target_;
    DirectDrawSurface* texture_ = nullptr;
    D3DVIEWPORT7 viewport_;
    bool inScene_ = false;

    // States the drawing uses (the others are kept for GetRenderState only).
    bool alphaBlend_ = false;
    DWORD srcBlend_ = D3DBLEND_ONE;
    DWORD dstBlend_ = D3DBLEND_ZERO;
    DWORD alphaOp_ = D3DTOP_SELECTARG1;
    DWORD alphaArg1_ = D3DTA_TEXTURE;
    DWORD magFilter_ = D3DTFG_POINT;
    std::vector<std::pair<DWORD, DWORD>> otherRenderStates_;
    std::vector<std::pair<DWORD, DWORD>> otherStageStates_;

    raster::DrawQueue queue_;
    // What each queued state samples, for telling a repeated queue.
    std::vector<raster::RepeatedQueue::Sampled> sampled_;
    raster::RepeatedQueue repeated_;
    uint64_t queuesRepeated_ = 0;
    bool lastRepeated_ = false; // the last queue was a repeat: the next one likely is too
    int stateIndex_ = -1;
    bool primed_ = false; // the workers were woken for the queued draws
    // When the queue got its first draw, and how long the last queue filled before it was
    // carried out: the workers are woken shortly before the queue is expected to be.
    using Clock = std::chrono::steady_clock;
    bool queueTimed_ = false;
    Clock::time_point queueStart_;
    Clock::duration lastQueueSpan_{0};
    // What a pixel of the last queue carried out cost in one thread's time (its drawing time
    // times the threads it used): the estimate that decides whether the next queue is worth
    // waking workers for. None yet, so the first queue is drawn, and measured, on one thread.
    double secondsPerPixel_ = 0;
    std::vector<DirectDrawSurface*> held_;
};

using IDirect3DDevice7 = Direct3DDevice;

} // namespace ddraw
