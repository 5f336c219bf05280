#include "framework/render/D3DTester.h"

namespace Dovra {

void D3DTester::SetVidMemoryConstraints(int minimumMB, int recommendedMB) {
    minVideoMemoryMB = minimumMB;
    recommendedVideoMemoryMB = recommendedMB;
}

void D3DTester::Run(win32::HWND, ddraw::IDirectDraw7* directDraw7) {
    failureReason = directDraw7 ? "No Direct3D device" : "No DirectDrawCreateEx";
    warning.clear();
}

} // namespace Dovra
