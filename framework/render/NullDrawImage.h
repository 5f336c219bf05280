#pragma once
// The static empty destination of a Graphics made without an image: it draws nothing, so a
// Graphics on it only measures.

#include "framework/render/Image.h"

namespace Dovra {

Image* NullDrawImage();

} // namespace Dovra
