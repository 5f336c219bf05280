#pragma once
// The hardware 3D test. This is its first, minimal form: with no Direct3D device to test yet it
// always reports a failure reason, so the display draws without Direct3D.

#include <string>

#include "platform/ddraw/DirectDraw.h"
#include "platform/win32/Types.h"

namespace Dovra {

class D3DTester {
public:
    virtual ~D3DTester() = default;

    void SetVidMemoryConstraints(int minimumMB, int recommendedMB);
    virtual void Run(win32::HWND window, ddraw::IDirectDraw7* directDraw7);

    std::string failureReason;
    std::string warning;
    bool freshResult = false;
    int minVideoMemoryMB = 0;
    int recommendedVideoMemoryMB = 0;
};

} // namespace Dovra
