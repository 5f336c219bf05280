#pragma once
// What the fonts need from the application, seen from below it: the window whose device context
// sizes and measures system fonts, the error box for font descriptor errors and the shared images
// that glyph sheets are taken from. The application object implements it; tests give their own.
// AppFontHost is the application's (null without one) and serves the fonts made without a host.

#include <memory>
#include <string>

#include "platform/win32/Types.h"

namespace Dovra {

class MemoryImage;

// A glyph sheet taken from the shared images: the image lives while any holder keeps it (the last
// one to let go gives the image's reference back to the shared set).
using FontSheet = std::shared_ptr<MemoryImage>;

class FontHost {
public:
    virtual ~FontHost() = default;
    // The main window (null: the screen).
    virtual win32::HWND FontWindow() = 0;
    virtual void ShowFontError(const std::u16string& text) = 0;
    // The shared image of a file (no variant); empty when it cannot be loaded. loadedNow tells
    // whether this call had to load it.
    virtual FontSheet AcquireFontSheet(const std::string& path, bool& loadedNow) = 0;
};

extern FontHost* AppFontHost;

} // namespace Dovra
