#pragma once
// A software surface: pixels in memory in one of the formats of DDrawTypes.h. One object serves
// both the first and the version-7 interface (QueryInterface returns itself). A primary surface
// presents through the host (see DDrawTypes.h for the rules).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/DDResults.h"

namespace ddraw {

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

protected:
    ~DirectDrawSurface() override;

private:
    HRESULT BltLocked(const RECT& dst, DirectDrawSurface* source, const RECT& src, DWORD flags);
    HRESULT FillLocked(const RECT& dst, DWORD color);
    void PresentToHost();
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
    bool presentPending_ = false; // 16-bit primaries shown through a 32-bit frame
};

using IDirectDrawSurface = DirectDrawSurface;
using IDirectDrawSurface7 = DirectDrawSurface;

// What the DirectDraw object shares with its surfaces: video memory (128 MB in all; video-memory
// surfaces take their size from it) and the thread that made the object. A real window may be
// shown only from that thread: a primary changed on another thread (the cursor thread) is shown
// with the next change made on the owning thread.
struct DeviceShared {
    static constexpr uint64_t kTotalBytes = 128ull * 1024 * 1024;
    std::atomic<uint64_t> used{0};
    std::thread::id ownerThread = std::this_thread::get_id();
};

} // namespace ddraw
