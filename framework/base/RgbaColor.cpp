/*
 * Defines two opaque colours, constant-initialised so that they are ready before any dynamic
 * initialiser runs.
 */
#include "framework/base/RgbaColor.h"

namespace Dovra {

constinit const RgbaColor RgbaColor::Black{0, 0, 0, 255};
constinit const RgbaColor RgbaColor::White{255, 255, 255, 255};

} // namespace Dovra
