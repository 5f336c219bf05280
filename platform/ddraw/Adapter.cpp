/*
 * Keeps one settings object for the process, built with its defaults on first use.
 */
#include "platform/ddraw/Adapter.h"

namespace ddraw {

std::vector<DDPIXELFORMAT> DefaultTextureFormats() {
    return {PixelFormatARGB8888(), PixelFormatARGB4444(), PixelFormatRGB565(), PixelFormatP8()};
}

AdapterSettings::AdapterSettings() : textureFormats(DefaultTextureFormats()) {}

AdapterSettings& Adapter() {
    static AdapterSettings settings;
    return settings;
}

// Assigns into the same object, so references already taken from Adapter() stay valid.
void ResetAdapter() { Adapter() = AdapterSettings(); }

} // namespace ddraw
