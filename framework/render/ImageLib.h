#pragma once
namespace Dovra::ImageLib {
// The JPEG 2000 codec is loaded at run time when present.
bool LoadJ2KCodec();
void FreeJ2KCodec();
} // namespace Dovra::ImageLib
