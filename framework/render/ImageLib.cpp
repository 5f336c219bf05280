#include "framework/render/ImageLib.h"
namespace Dovra::ImageLib {
bool LoadJ2KCodec() { return false; }
void FreeJ2KCodec() {}
} // namespace Dovra::ImageLib
