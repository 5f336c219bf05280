#pragma once
// The framework's own dialog: a header, a body, a footer and up to two buttons. This build keeps
// the registry-facing part (id, result, modality, preferred height); drawing and buttons come with
// the full dialog.

#include <string>

#include "framework/core/ButtonListener.h"
#include "framework/core/Widget.h"

namespace Dovra {

class DialogListener;
class Image;

class Dialog : public Widget, public ButtonListener {
public:
    // The result while no button has closed the dialog.
    static constexpr int ResultUnset = 2147483647;

    Dialog(Image* componentImage, Image* buttonComponentImage, int dialogId, bool modal,
           const std::u16string& header, const std::u16string& lines, const std::u16string& footer,
           int buttonMode);
    ~Dialog() override;

    bool IsModal() const { return modal; }
    virtual int GetPreferredHeight(int width);

    int id = 0;
    int result = ResultUnset;
    bool modal = false;
    int buttonMode = 0;
    std::u16string header;
    std::u16string lines;
    std::u16string footer;
    DialogListener* dialogListener = nullptr;
};

} // namespace Dovra
