#pragma once
// The framework dialog's button: a push button whose face is one nine-part component image
// stretched over the button, optionally cut into state rectangles of that image. While pressed the
// face and the label move by the press offset. Without a component image it draws as a plain
// push button.

#include "framework/core/ButtonWidget.h"

namespace Dovra {

class DialogButton : public ButtonWidget {
public:
    DialogButton(Image* componentImage, int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    Image* componentImage = nullptr;
    int pressOffsetX = 1;
    int pressOffsetY = 1;
    int textOffsetX = 0;
    int textOffsetY = 0;
};

} // namespace Dovra
