// What the fonts ask of the application: the window for device contexts, the error box of font
// descriptors and the shared images glyph sheets come from.

#include "framework/core/DovraAppBase.h"

namespace Dovra {

win32::HWND DovraAppBase::FontWindow() { return mainWindow; }

void DovraAppBase::ShowFontError(const std::u16string& text) { ShowErrorBox(text); }

FontSheet DovraAppBase::AcquireFontSheet(const std::string&, bool& loadedNow) {
    // No image files are read yet: every sheet fails to load.
    loadedNow = false;
    return nullptr;
}

} // namespace Dovra
