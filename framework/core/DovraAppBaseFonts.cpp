// What the fonts ask of the application: the window for device contexts, the error box of font
// descriptors and the shared images glyph sheets come from.

#include "framework/core/DovraAppBase.h"
#include "framework/core/SharedImage.h"
#include "framework/render/MemoryImage.h"

namespace Dovra {

win32::HWND DovraAppBase::FontWindow() { return mainWindow; }

void DovraAppBase::ShowFontError(const std::u16string& text) { ShowErrorBox(text); }

FontSheet DovraAppBase::AcquireFontSheet(const std::string& path, bool& loadedNow) {
    bool created = false;
    auto handle = std::make_shared<SharedImageHandle>(AcquireSharedImage(path, "", &created));
    loadedNow = created;
    MemoryImage* image = handle->GetMemoryImage();
    if (!image) return nullptr;
    // The sheet keeps the handle, so the shared image lives while any layer holds the sheet.
    return FontSheet(handle, image);
}

} // namespace Dovra
