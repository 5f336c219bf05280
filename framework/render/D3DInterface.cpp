#include "framework/render/D3DInterface.h"

namespace Dovra {

std::string D3DErrorText;

bool D3DInterface::Init(DDInterface*)
{
    D3DErrorText = "No Direct3D device";
    return false;
}

void D3DInterface::Shutdown() {}

void D3DInterface::Flush() {}

} // namespace Dovra
