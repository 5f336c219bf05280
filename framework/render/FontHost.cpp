/*
 * Defines the shared font host pointer, null until something assigns it.
 */
#include "framework/render/FontHost.h"

namespace Dovra {

FontHost* AppFontHost = nullptr;

} // namespace Dovra
