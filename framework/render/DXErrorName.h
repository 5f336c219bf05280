#pragma once
// The name of a DirectX result code, as the display, the renderer and the hardware test put it
// after a failing step's text ("SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE").

#include <string>

#include "platform/ddraw/DDResults.h"

namespace Dovra {

// The code's name, or for a code outside the table (success codes included) its lower-case
// hexadecimal form without prefix or leading zeros ("0", "88760001").
std::string DXErrorName(ddraw::HRESULT result);

} // namespace Dovra
