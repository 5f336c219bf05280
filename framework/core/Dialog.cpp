#include "framework/core/Dialog.h"

#include "framework/core/DovraAppBase.h"

namespace Dovra {

Dialog::Dialog(Image*, Image*, int dialogId, bool isModal, const std::u16string& headerText,
               const std::u16string& bodyText, const std::u16string& footerText, int mode)
    : id(dialogId), modal(isModal), buttonMode(mode), header(headerText), lines(bodyText),
      footer(footerText), dialogListener(AppInstance) {}

Dialog::~Dialog() = default;

int Dialog::GetPreferredHeight(int) {
    // Frame, header line, one body line and the button row of the plain look.
    return 120;
}

} // namespace Dovra
