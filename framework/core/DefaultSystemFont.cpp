#include "framework/core/DefaultSystemFont.h"

namespace Dovra {

Font* MakeDefaultSystemFont(int, int) { return nullptr; }

} // namespace Dovra
