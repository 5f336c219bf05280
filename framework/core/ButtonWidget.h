#pragma once
// The framework's push button: an id, a label, a font, optional face images for its states, a
// hover fade, and a listener told of every press, release, hold and hover.
//
// Rules kept here:
// - A click completes only when the release happens over the button while the application has
//   the focus; a release elsewhere completes nothing.
// - While the button is held under the mouse the listener hears OnButtonHeld once per update.
// - overAlpha rises by the fade-in speed each update while the mouse is over the button and falls
//   by the fade-out speed once it has left (a fade-out starts from full); a speed of 0 jumps.
// - A state has a face when its image is set or its rectangle has a width. A face whose image is
//   missing draws nothing.
// - Without any face image (neither the normal nor the down one) the button paints the plain
//   bevelled look from its colour table.
// - The default font the button makes for a label when it has none is owned by the button.

#include <memory>
#include <string>

#include "framework/base/IntRect.h"
#include "framework/core/ButtonListener.h"
#include "framework/core/Widget.h"

namespace Dovra {

class Font;
class Graphics;
class Image;

class ButtonWidget : public Widget {
public:
    // Colour kinds of a button.
    enum ColorKind : int {
        ColorLabel = 0,
        ColorLabelHover = 1,
        ColorDarkBevel = 2,
        ColorLightBevel = 3,
        ColorMiddleBevel = 4,
        ColorBackground = 5,
    };

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int x, int y, int button, int clicks) override;
    void OnMouseButtonUp(int x, int y, int button, int clicks) override;
    void OnMouseUpAt(int x, int y) override;

    virtual void DrawImagePart(Graphics* g, Image* image, const IntRect& rect, int x, int y);
    virtual void SetFont(Font* font);
    // Held under the mouse and enabled.
    virtual bool IsPressed();

    bool HasNormalFace() const { return buttonImage || normalRect.width != 0; }
    bool HasOverFace() const { return overImage || overRect.width != 0; }
    bool HasDownFace() const { return downImage || downRect.width != 0; }
    bool HasDisabledFace() const { return disabledImage || disabledRect.width != 0; }

    int id = 0;
    std::u16string label;
    int labelJustify = 0; // 0 centred, 1 right-aligned, anything else left-aligned
    Font* font = nullptr; // not owned (unless it is the default font below)
    Image* buttonImage = nullptr;
    Image* overImage = nullptr;
    Image* downImage = nullptr;
    Image* disabledImage = nullptr;
    IntRect normalRect;
    IntRect overRect;
    IntRect downRect;
    IntRect disabledRect;
    bool inverted = false;
    bool noDraw = false;
    bool noFrame = false;
    ButtonListener* listener = nullptr;
    double overAlpha = 0.0;
    double overAlphaFadeOutSpeed = 0.0;
    double overAlphaFadeInSpeed = 0.0;

protected:
    // Invalidates when hovering changes what is drawn.
    void InvalidateForHover();
    // The label's colour: the hover colour while the mouse is over the button.
    const RgbaColor& LabelColor();
    // Gives the button a default system font of the given size when it has a label but no font.
    void EnsureDefaultFont(int points, int charset);

    std::unique_ptr<Font> defaultFont;
};

} // namespace Dovra
