#pragma once
// The framework's message dialog: a header line, a word-wrapped body, an optional footer line and
// up to two push buttons, drawn from a nine-part background image or in a plain painted look,
// moved by dragging, reporting its buttons to a DialogListener (the application).
//
// Rules kept here:
// - Button modes: 1 "YES"/"NO", 2 "OK"/"CANCEL", 3 one button labelled with the footer (the footer
//   is then not drawn as text); any other mode has no button. The first button has id 1000, the
//   second 1001.
// - The dialog owns its buttons and its two fonts, but the buttons are not its children: they are
//   siblings in the widget manager, kept directly above the dialog in drawing order, and laid out
//   in the coordinates of the dialog's parent.
// - result stays ResultUnset until a click on one of the buttons completes; the application turns
//   an unset result into 0 when it closes the dialog.
// - A missing header or body font is made before every draw and height query (the default face,
//   14 and 12 points).
// - Dragging keeps at least 8 pixels of the dialog inside the manager on every side.
// - A dialog destroyed while WaitForResult runs on it ends the wait with its last result.

#include <memory>
#include <string>

#include "framework/base/Insets.h"
#include "framework/core/ButtonListener.h"
#include "framework/core/Widget.h"

namespace Dovra {

class DialogButton;
class DialogListener;
class Font;
class Image;

class Dialog : public Widget, public ButtonListener {
public:
    // The result while no button has closed the dialog.
    static constexpr int ResultUnset = 2147483647;
    static constexpr int FirstButtonId = 1000;
    static constexpr int SecondButtonId = 1001;

    // Colour kinds of a dialog.
    enum ColorKind : int {
        ColorHeader = 0,
        ColorBody = 1,
        ColorFooter = 2,
        ColorButtonLabel = 3,
        ColorButtonLabelHover = 4,
        ColorBackground = 5,
        ColorOutline = 6,
    };

    Dialog(Image* componentImage, Image* buttonComponentImage, int dialogId, bool modal,
           const std::u16string& header, const std::u16string& lines, const std::u16string& footer,
           int buttonMode);
    ~Dialog() override;

    void OnAddedToManager(WidgetManager* manager) override;
    void OnRemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OnOrderChanged() override;
    void SetColorAt(int index, const RgbaColor& color) override;
    void SetBounds(int x, int y, int w, int h) override;
    void OnMouseButtonDown(int x, int y, int button, int clicks) override;
    void OnMouseButtonUp(int x, int y, int button, int clicks) override;
    void OnMouseUpAt(int x, int y) override;
    void OnMouseDrag(int x, int y) override;

    // Sets the font of both buttons (not owned).
    virtual void SetButtonFont(Font* font);
    // Keep a copy of the given font.
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal();
    // Runs the application's loop until a button completes a click, the dialog leaves the manager
    // or the loop ends; then closes the dialog when asked. Returns the result.
    virtual int WaitForResult(bool killAfterwards);

    // ButtonListener: the two buttons report here.
    void OnButtonPressed(int buttonId) override;
    void OnButtonReleased(int buttonId) override;

    Font* HeaderFont() const { return headerFont.get(); }
    Font* LinesFont() const { return linesFont.get(); }

    DialogListener* dialogListener = nullptr;
    Image* componentImage = nullptr;
    std::unique_ptr<DialogButton> yesButton;
    std::unique_ptr<DialogButton> noButton;
    std::u16string header;
    std::u16string footer;
    std::u16string lines;
    int buttonMode = 0;
    int linesJustification = 0;
    int extraLineSpacing = 0;
    int buttonHeight = 24;
    Insets backgroundInsets;
    Insets contentInsets{24, 24, 24, 24};
    int spaceAfterHeader = 10;
    bool dragging = false;
    int dragX = 0;
    int dragY = 0;
    int id = 0;
    bool modal = false;
    int result = ResultUnset;
    int buttonGap = 8;
    int buttonSideMargin = 0;

private:
    // Makes the missing fonts.
    void EnsureFonts();
    void SelectAppCursor(int cursorId);

    std::unique_ptr<Font> headerFont;
    std::unique_ptr<Font> linesFont;
    // Filled in by the destructor, for a WaitForResult that outlives the dialog.
    struct Lifeline {
        bool destroyed = false;
        int result = ResultUnset;
    };
    std::shared_ptr<Lifeline> lifeline = std::make_shared<Lifeline>();
};

} // namespace Dovra
