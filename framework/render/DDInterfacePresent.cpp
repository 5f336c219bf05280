// Presentation and the software cursor.
//
// The cursor is drawn centred in a 64 × 64 area around the pointer. Two system-memory surfaces
// hold that area: the old one keeps what lies under the cursor on the visible surface, the new one
// is where the next cursor picture is composed, so the cursor thread can move the cursor with a few
// small blits instead of a new frame. Coordinates are draw-buffer coordinates; "to screen" adds the
// window's client origin, which the windowed primary (a desktop-sized surface) needs.
#include <algorithm>

#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/MemoryImage.h"
#include "platform/host/Host.h"

namespace Dovra {

using namespace ddraw;

namespace {

constexpr int kHalf = 32;

RECT ToRect(const IntRect& r, int dx = 0, int dy = 0) {
    return RECT{r.x + dx, r.y + dy, r.x + r.width + dx, r.y + r.height + dy};
}

bool Empty(const IntRect& r) { return r.width <= 0 || r.height <= 0; }

// Bounded waits where the beam cannot be read: the display never hangs on a scan line.
constexpr int kMaxScanLinePolls = 100000;

} // namespace

void DDInterface::ClientOrigin(int& x, int& y) {
    x = 0;
    y = 0;
    if (windowed) {
        host::TheHost().GetWindowPosition(x, y);
    }
}

// Copies the part `rect` (draw-buffer coordinates) of the surface into the cursor area, at the
// area position that matches; when that fails, once more after cutting the rectangle to the
// primary surface's full rectangle.
bool DDInterface::SaveCursorArea(IDirectDrawSurface* surface, IDirectDrawSurface* area,
                                 IntRect rect, int areaX, int areaY, int offsetX, int offsetY) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            IntRect full(-offsetX, -offsetY, primarySurface->Width(), primarySurface->Height());
            rect = rect.OverlapWith(full);
        }
        if (Empty(rect)) {
            continue;
        }
        RECT from = ToRect(rect, offsetX, offsetY);
        RECT to = ToRect(rect, -areaX, -areaY);
        if (SUCCEEDED(area->Blt(&to, surface, &from, DDBLT_WAIT, nullptr))) {
            return true;
        }
    }
    return false;
}

// Blends the cursor image over the surface with its top-left corner at (x, y), clipped to the
// surface: the same "over" rule as drawing the image through a Graphics.
void DDInterface::DrawCursorImageOnto(IDirectDrawSurface* surface, int x, int y) {
    auto* image = dynamic_cast<MemoryImage*>(cursorImage);
    if (!image || image->width <= 0 || image->height <= 0) {
        return;
    }
    const uint32_t* pixels = image->GetPixels();
    if (!pixels) {
        return;
    }
    DDSURFACEDESC2 desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) {
        return;
    }
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    const int bytes = static_cast<int>(f.dwRGBBitCount / 8);
    if (bytes == 2 || bytes == 4) {
        auto shiftOf = [](uint32_t m) { return m ? __builtin_ctz(m) : 0; };
        auto bitsOf = [](uint32_t m) { return m ? 32 - __builtin_clz(m) - __builtin_ctz(m) : 0; };
        const uint32_t masks[3] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
        int x0 = std::max(0, x), y0 = std::max(0, y);
        int x1 = std::min<int>(static_cast<int>(desc.dwWidth), x + image->width);
        int y1 = std::min<int>(static_cast<int>(desc.dwHeight), y + image->height);
        for (int py = y0; py < y1; ++py) {
            auto* row = static_cast<uint8_t*>(desc.lpSurface) +
                        static_cast<ptrdiff_t>(py) * desc.lPitch;
            const uint32_t* in = pixels + static_cast<size_t>(py - y) * image->width;
            for (int px = x0; px < x1; ++px) {
                uint32_t s = in[px - x];
                uint32_t a = s >> 24;
                if (a == 0) {
                    continue;
                }
                uint8_t* at = row + px * bytes;
                uint32_t d = 0;
                std::memcpy(&d, at, static_cast<size_t>(bytes));
                uint32_t out = d & ~(masks[0] | masks[1] | masks[2]);
                for (int c = 0; c < 3; ++c) {
                    int shift = shiftOf(masks[c]);
                    int bits = bitsOf(masks[c]);
                    uint32_t max = (1u << bits) - 1;
                    uint32_t dc = (d & masks[c]) >> shift;
                    uint32_t sc = ((s >> (16 - 8 * c)) & 0xFF) >> (8 - bits);
                    uint32_t v = (sc * a + dc * (255 - a)) / 255;
                    out |= (std::min(v, max) << shift) & masks[c];
                }
                std::memcpy(at, &out, static_cast<size_t>(bytes));
            }
        }
    }
    surface->Unlock(nullptr);
}

void DDInterface::DrawCursor(IDirectDrawSurface* surface, bool toScreen) {
    if (!cursorImage || !primarySurface) {
        cursorAreaSaved = false;
        return;
    }
    int ox = 0, oy = 0;
    if (toScreen) {
        ClientOrigin(ox, oy);
    }
    const int areaX = cursorDrawnX - kHalf;
    const int areaY = cursorDrawnY - kHalf;
    IntRect rect = IntRect(areaX, areaY, cursorWidth, cursorHeight).OverlapWith(presentationRect);
    cursorAreaSaved = SaveCursorArea(surface, oldCursorArea, rect, areaX, areaY, ox, oy);
    const int imageX = (cursorWidth - cursorImage->width) / 2;
    const int imageY = (cursorHeight - cursorImage->height) / 2;
    if (surface == drawSurface && !is3D) {
        DrawCursorImageOnto(surface, areaX + imageX + ox, areaY + imageY + oy);
        return;
    }
    newCursorArea->Blt(nullptr, oldCursorArea, nullptr, DDBLT_WAIT, nullptr);
    DrawCursorImageOnto(newCursorArea, imageX, imageY);
    if (!Empty(rect)) {
        RECT from = ToRect(rect, -areaX, -areaY);
        RECT to = ToRect(rect, ox, oy);
        surface->Blt(&to, newCursorArea, &from, DDBLT_WAIT, nullptr);
    }
}

void DDInterface::RestoreCursorArea(IDirectDrawSurface* surface, bool toScreen) {
    if (!cursorAreaSaved || !primarySurface) {
        return;
    }
    int ox = 0, oy = 0;
    if (toScreen) {
        ClientOrigin(ox, oy);
    }
    const int areaX = cursorDrawnX - kHalf;
    const int areaY = cursorDrawnY - kHalf;
    IntRect rect = IntRect(areaX, areaY, cursorWidth, cursorHeight)
                           .OverlapWith(IntRect(0, 0, drawWidth, drawHeight));
    if (!Empty(rect)) {
        RECT from = ToRect(rect, -areaX, -areaY);
        RECT to = ToRect(rect, ox, oy);
        surface->Blt(&to, oldCursorArea, &from, DDBLT_WAIT, nullptr);
    }
    cursorAreaSaved = false;
}

void DDInterface::MoveCursor(IDirectDrawSurface* surface, bool toScreen, int x, int y) {
    if (!cursorImage || !primarySurface) {
        cursorAreaSaved = false;
        return;
    }
    int ox = 0, oy = 0;
    if (toScreen) {
        ClientOrigin(ox, oy);
    }
    const int oldX = cursorDrawnX - kHalf;
    const int oldY = cursorDrawnY - kHalf;
    const int newX = x - kHalf;
    const int newY = y - kHalf;
    const IntRect oldArea(oldX, oldY, cursorWidth, cursorHeight);
    const IntRect newArea(newX, newY, cursorWidth, cursorHeight);
    const IntRect oldRect = oldArea.OverlapWith(presentationRect);
    const IntRect newRect = newArea.OverlapWith(presentationRect);
    const int imageX = (cursorWidth - cursorImage->width) / 2;
    const int imageY = (cursorHeight - cursorImage->height) / 2;

    // What lies under the new place.
    bool saved = SaveCursorArea(surface, newCursorArea, newRect, newX, newY, ox, oy);
    // Where the areas overlap the surface shows the old cursor; the old area has the truth.
    IntRect overlap = oldArea.OverlapWith(newArea);
    if (!Empty(overlap)) {
        RECT from = ToRect(overlap, -oldX, -oldY);
        RECT to = ToRect(overlap, -newX, -newY);
        newCursorArea->Blt(&to, oldCursorArea, &from, DDBLT_WAIT, nullptr);
        DrawCursorImageOnto(oldCursorArea, newX - oldX + imageX, newY - oldY + imageY);
    }
    // Erase the old cursor (the overlap already shows the new one).
    if (!Empty(oldRect)) {
        RECT from = ToRect(oldRect, -oldX, -oldY);
        RECT to = ToRect(oldRect, ox, oy);
        surface->Blt(&to, oldCursorArea, &from, DDBLT_WAIT, nullptr);
    }
    // The new background becomes the saved one.
    oldCursorArea->Blt(nullptr, newCursorArea, nullptr, DDBLT_WAIT, nullptr);
    // Compose and show the cursor at the new place.
    DrawCursorImageOnto(newCursorArea, imageX, imageY);
    if (!Empty(newRect)) {
        RECT from = ToRect(newRect, -newX, -newY);
        RECT to = ToRect(newRect, ox, oy);
        surface->Blt(&to, newCursorArea, &from, DDBLT_WAIT, nullptr);
    }
    cursorDrawnX = x;
    cursorDrawnY = y;
    cursorAreaSaved = saved;
}

void DDInterface::SetCursorPosition(int x, int y) {
    cursorX = x;
    cursorY = y;
    if (presenting) {
        return; // the running presentation draws the cursor at the new place
    }
    CriticalSectionLock lock(DisplayLock);
    if (!initialised) {
        return;
    }
    if (cursorAreaSaved) {
        MoveCursor(primarySurface, true, x, y);
    } else {
        cursorDrawnX = x;
        cursorDrawnY = y;
        DrawCursor(primarySurface, true);
    }
}

// The upper half is copied while the beam is below the split line, the lower half once the beam
// has passed the bottom or wrapped. False when the beam could not be followed.
bool DDInterface::SplitCopy(const RECT& dst, const RECT& src, HRESULT& result) {
    const int half = settings.height / 2;
    const int split = dst.top + half;
    const int bottom = dst.top + drawHeight;
    const int screenHeight = host::TheHost().Desktop().height;
    host::Host& h = host::TheHost();

    // Wait (at most 200 ms) until the beam has been seen above the split line and then reaches it.
    const uint64_t start = h.NowMs();
    bool seen = false;
    bool go = false;
    DWORD line = 0;
    for (int polls = 0; polls < kMaxScanLinePolls && h.NowMs() - start <= 200; ++polls) {
        HRESULT hr = directDraw->GetScanLine(&line);
        if (hr == DDERR_VERTICALBLANKINPROGRESS) {
            if (seen) {
                go = true;
                break;
            }
            continue;
        }
        if (hr != DD_OK) {
            break;
        }
        const int l = static_cast<int>(line);
        if (split - l > 0 && l < screenHeight) {
            seen = true;
        } else if (seen) {
            go = true;
            break;
        }
    }
    if (!go) {
        ++scanLineFailures;
        return false;
    }
    // The upper half while the beam draws the lower one.
    scanLineFailures = 0;
    RECT upperDst{dst.left, dst.top, dst.right, split};
    RECT upperSrc{src.left, src.top, src.right, src.top + half};
    primarySurface->Blt(&upperDst, drawSurface, &upperSrc, DDBLT_WAIT, nullptr);
    // Wait until the beam has passed the bottom or wrapped to the top.
    const int remembered = static_cast<int>(line);
    for (int polls = 0; polls < kMaxScanLinePolls; ++polls) {
        DWORD now = 0;
        if (directDraw->GetScanLine(&now) != DD_OK) {
            continue;
        }
        const int l = static_cast<int>(now);
        if (l < remembered || l >= bottom) {
            break;
        }
    }
    RECT lowerDst{dst.left, split, dst.right, dst.bottom};
    RECT lowerSrc{src.left, src.top + half, src.right, src.bottom};
    result = primarySurface->Blt(&lowerDst, drawSurface, &lowerSrc, DDBLT_WAIT, nullptr);
    return true;
}

bool DDInterface::Present(IntRect* area) {
    CriticalSectionLock lock(DisplayLock);
    if (!initialised) {
        return false;
    }
    presenting = true;
    // A Direct3D failure of the frame ends the 3D display; otherwise the renderer's work is finished.
    if (is3D) {
        if (!D3DErrorText.empty()) {
            presenting = false;
            is3D = false;
            return false;
        }
        d3d->Flush();
    }
    // The whole draw buffer onto the presentation rectangle, or only the changed area when the
    // aspect was not corrected; placed at the window's client origin.
    RECT src, dst;
    if (area && !aspectCorrected) {
        src = dst = ToRect(*area);
    } else {
        dst = ToRect(presentationRect);
        src = RECT{0, 0, drawWidth, drawHeight};
    }
    int ox = 0, oy = 0;
    ClientOrigin(ox, oy);
    dst.left += ox;
    dst.right += ox;
    dst.top += oy;
    dst.bottom += oy;
    // A lock and unlock first lets a surface report a loss before it is copied.
    DDSURFACEDESC2 peek;
    if (SUCCEEDED(drawSurface->Lock(nullptr, &peek, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        drawSurface->Unlock(nullptr);
    }

    const bool waitForVSync = settings.present.waitForVSync && !settings.present.sleepForVSync;
    HRESULT result = DD_OK;
    const char* step;
    if (windowed && !videoOnly) {
        // Windowed: the cursor joins the draw buffer for the copy and leaves it again; with the vertical
        // blank wanted, the copy is split around the beam (after three failures, the blank is waited for).
        step = "Redraw Windowed";
        cursorDrawnX = cursorX.load();
        cursorDrawnY = cursorY.load();
        DrawCursor(drawSurface, false);
        bool copied = false;
        if (waitForVSync) {
            if (scanLineFailures < 3) {
                copied = SplitCopy(dst, src, result);
            }
            if (!copied) {
                directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
                result = primarySurface->Blt(&dst, drawSurface, &src, DDBLT_WAIT, nullptr);
            }
        } else {
            result = primarySurface->Blt(&dst, drawSurface, &src, DDBLT_WAIT, nullptr);
        }
        if (cursorAreaSaved) {
            RestoreCursorArea(drawSurface, false);
            cursorAreaSaved = true;
        }
    } else if (windowed) {
        // Windowed from the video surface: the cursor is drawn on it and taken off it again after the
        // copy.
        step = "Redraw Windowed";
        if (waitForVSync) {
            directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        }
        cursorDrawnX = cursorX.load();
        cursorDrawnY = cursorY.load();
        DrawCursor(secondarySurface, false);
        result = primarySurface->Blt(&dst, secondarySurface, &src, DDBLT_WAIT, nullptr);
        if (cursorAreaSaved) {
            RestoreCursorArea(secondarySurface, false);
            cursorAreaSaved = true;
        }
    } else if (settings.present.popupShown || !settings.present.flipInFullScreen) {
        // Full screen while a message box is up, or without flipping: a plain copy.
        step = "Redraw FullScreen Blt";
        result = primarySurface->Blt(&dst, drawSurface, &src, DDBLT_WAIT, nullptr);
    } else {
        // Full screen: through the back buffer, with the cursor, and a flip.
        step = "Redraw FullScreen Flip";
        if (!videoOnly) {
            secondarySurface->Blt(&dst, drawSurface, &src, DDBLT_WAIT, nullptr);
        }
        cursorDrawnX = cursorX.load();
        cursorDrawnY = cursorY.load();
        DrawCursor(secondarySurface, true);
        result = primarySurface->Flip(nullptr, DDFLIP_WAIT);
    }
    presenting = false;
    return !CheckResult(result, step);
}

} // namespace Dovra
