#pragma once
// A software surface: pixels in memory in one of the formats of DDrawTypes.h. One object serves
// both the first and the version-7 interface (QueryInterface returns itself). A primary surface
// presents through the host (see DDrawTypes.h for the rules).
//
// A surface that a Direct3D device draws on, or samples as a texture, may have draws queued for
// it: every operation that shows or changes its pixels (Lock, Blt, Flip, GetDC, SetPalette,
// Restore) first lets that device finish them, so the draws look immediate to every caller.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/ContentStamp.h"
#include "platform/ddraw/DDResults.h"
#include "platform/ddraw/SpanKernels.h"

namespace ddraw {

class Direct3DDevice;
class DirectDrawClipper;
class DirectDrawPalette;
struct DeviceShared;

class DirectDrawSurface : public ComObject {
public:
    enum class PrimaryKind { None, Windowed, FullScreen };

    // Made by DirectDraw::CreateSurface.
    DirectDrawSurface(int width, int height, const DDPIXELFORMAT& format, DWORD caps, DWORD caps2,
                      PrimaryKind primary, std::shared_ptr<DeviceShared> budget);

    HRESULT QueryInterface(REFIID iid, void** out);

    // The whole surface (a rectangle, when given, offsets the bits pointer).
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event);
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event);
    HRESULT Unlock(RECT* rect);

    HRESULT Blt(RECT* dstRect, DirectDrawSurface* source, RECT* srcRect, DWORD flags, DDBLTFX* fx);
    HRESULT Flip(DirectDrawSurface* target, DWORD flags);
    HRESULT GetAttachedSurface(DDSCAPS2* caps, DirectDrawSurface** out);
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
    HRESULT GetPixelFormat(DDPIXELFORMAT* format);
    HRESULT SetClipper(DirectDrawClipper* clipper);
    HRESULT GetClipper(DirectDrawClipper** clipper);
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT SetPalette(DirectDrawPalette* palette);
    HRESULT GetPalette(DirectDrawPalette** palette);
    // A GDI context drawing straight into the pixels (16- and 32-bit layouts); the surface
    // counts as locked until ReleaseDC, so Lock, Blt and Flip wait for it as for a lock.
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);
    HRESULT IsLost();
    HRESULT Restore();

    // Ours, for the layer and for tests.
    int Width() const { return width_; }
    int Height() const { return height_; }
    const DDPIXELFORMAT& Format() const { return format_; }
    DWORD Caps() const { return caps_; }
    bool IsLocked() const { return locked_.load(); }
    // Marks the surface lost: every later operation fails with DDERR_SURFACELOST until Restore.
    void MarkLost() { lost_.store(true); }
    // Attaches a back buffer to a flipping primary (DirectDraw::CreateSurface does this).
    void AttachBackBuffer(DirectDrawSurface* back);
    // The stamp of the pixels and the palette choice, new at every change (a texture's sampling
    // copy follows it).
    uint64_t ContentVersion() const { return version_.load(); }
    // The stamp of the attached palette's entries; 0 without a palette.
    uint64_t PaletteStamp() const;

protected:
    ~DirectDrawSurface() override;

private:
    friend class Direct3DDevice;

    // Lets the device with draws queued for this surface carry them out.
    void FinishPendingDraws();
    // The texels as 0xAARRGGBB for sampling (a copy for the 16- and 8-bit formats, rebuilt after
    // each change) and whether all are opaque; false for a format that cannot be sampled.
    bool SamplingView(raster::TexView& view, bool& opaque);
    HRESULT BltLocked(const RECT& dst, DirectDrawSurface* source, const RECT& src, DWORD flags);
    void StretchRows32(const RECT& dst, const RECT& visible, const RECT& src,
                       const uint8_t* srcBase, int srcPitch);
    HRESULT FillLocked(const RECT& dst, DWORD color);
    void PresentToHost();
    // Before the pixels are written or freed: the host may still show a frame from them.
    void RowsChanging();
    bool CopyAndPresentToHost(const RECT& dst, DirectDrawSurface* source, const RECT& src,
                              DWORD flags);
    uint8_t* Row(int y) {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch_);
    }

    const int width_;
    const int height_;
    const DDPIXELFORMAT format_;
    const DWORD caps_;
    const DWORD caps2_;
    const PrimaryKind primary_;
    const int bytesPerPixel_;
    const int pitch_;
    std::shared_ptr<DeviceShared> budget_;
    size_t budgetBytes_ = 0;

    // Guards pixels and the attachments; taken by every pixel operation, so the cursor thread
    // and the main thread may blit to the same primary.
    mutable std::recursive_mutex mutex_;
    std::vector<uint8_t> pixels_;
    std::atomic<bool> locked_{false};
    std::atomic<bool> lost_{false};
    bool lockedForWriting_ = false;
    bool hasColorKey_ = false;
    DDCOLORKEY colorKey_;
    DirectDrawClipper* clipper_ = nullptr;
    DirectDrawPalette* palette_ = nullptr;
    DirectDrawSurface* backBuffer_ = nullptr;
    HDC dc_ = nullptr; // the context handed out by GetDC
    std::vector<uint32_t> converted_;
    std::vector<int> stretchColumns_; // the source column of each column a stretch writes
    bool presentPending_ = false;     // 16-bit primaries shown through a 32-bit frame

    // A flipping primary: the host's time (microseconds) of the vertical blank that shows the
    // last flip.
    std::atomic<uint64_t> flipShownAt_{0};
    std::atomic<Direct3DDevice*> pendingDevice_{nullptr};
    std::atomic<uint64_t> version_{NextContentStamp()};
    std::vector<uint32_t> samples_;
    uint64_t samplesVersion_ = 0;
    uint64_t samplesPaletteVersion_ = 0;
    uint64_t opaqueVersion_ = 0;
    bool opaque_ = false;
};

using IDirectDrawSurface = DirectDrawSurface;
using IDirectDrawSurface7 = DirectDrawSurface;

// What the DirectDraw object shares with its surfaces: video memory (the adapter's, 128 MB by
// default; video-memory surfaces take their size from it) and the thread that made the object. A
// real window may be shown only from that thread: a primary changed on another thread (the cursor
// thread) is shown with the next change made on the owning thread.
struct DeviceShared {
    explicit DeviceShared(uint64_t total) : totalBytes(total) {}
    const uint64_t totalBytes;
    std::atomic<uint64_t> used{0};
    std::thread::id ownerThread = std::this_thread::get_id();
};

} // namespace ddraw
