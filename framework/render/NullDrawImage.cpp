/*
 * Returns the address of one shared static image, built on the first call.
 */
#include "framework/render/NullDrawImage.h"

namespace Dovra {

Image* NullDrawImage() {
    static Image image;
    return &image;
}

} // namespace Dovra
