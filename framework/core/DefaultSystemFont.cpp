/*
 * Builds a SysFont from a fixed face name; each call allocates a new one.
 */
#include "framework/core/DefaultSystemFont.h"

#include "framework/render/FontHost.h"
#include "framework/render/SysFont.h"

namespace Dovra {

Font* MakeDefaultSystemFont(int points, int charset) {
    return new SysFont(AppFontHost, "Arial Unicode MS", points, charset, false, false, false);
}

} // namespace Dovra
