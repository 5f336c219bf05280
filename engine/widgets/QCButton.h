#pragma once
// The engine's push button: four state faces (normal, over, down, disabled), a localised label
// in three text layers, a hover and a click sound, and the cursor mode "active" while the mouse
// is over it.
//
// Rules kept here:
// - Every event goes to the listener with the button's id; a button without a listener reports
//   nothing. Buttons a dialog makes carry their own address as id: their completed clicks reach
//   the dialog's OnButtonClicked with the whole pointer-sized id (the framework's listener calls
//   carry an int, which is all other listeners need).
// - The click sound plays on the press (any mouse button, enabled buttons only); the click is
//   reported on the release, only over the button and while the application has the focus.
// - The face follows the pressed, mouse-over and disabled flags on every update: down, else
//   over (an additive over lights up the normal face instead), else normal; the disabled face
//   only while disabled. An animated over face restarts each time the mouse comes back.
// - The label is drawn in the colour, or the disabled colour while disabled; hover colours are
//   kept but not drawn. Its picture is rendered again after a mouse event, a new label, a release
//   of the images or a change between enabled and disabled (the colours follow the state); new
//   text attributes show from the next of those.
// - Texture slots: 0 normal, 1 over, 2 down, 3 disabled.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/media/ImageRegistry.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/TextLayers.h"

class EngineServices;
namespace Dovra {
class ButtonListener;
class MemoryImage;
} // namespace Dovra

class QCButton : public QCCandyWidget {
public:
    enum Face : int { Normal = 0, Over = 1, Down = 2, Disabled = 3 };

    QCButton(QCCandyWidget* parent, intptr_t id, Dovra::ButtonListener* listener);
    ~QCButton() override;

    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int x, int y, int button, int clicks) override;
    void OnMouseButtonUp(int x, int y, int button, int clicks) override;
    void ReleaseImages() override;
    virtual void Load(const XmlNode& element, EngineServices* engine);
    virtual void SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                             const Dovra::RgbaColor& hoverColor,
                             const Dovra::RgbaColor& disabledColor);
    virtual void SetBackgroundImage(const ImageRef& image);
    virtual void SetStateImage(const ImageRef& image, int state);
    virtual void SetLabel(const std::u16string& text);
    virtual void SetId(intptr_t value) { id = value; }

    intptr_t Id() const { return id; }
    const std::u16string& Label() const { return label; }
    const TextLayer& Layer(int index) const { return layers[index]; }
    Dovra::MemoryImage* TextImage() const { return textImage.get(); }

    int lineSpacing = -1;
    int justify = 0;
    int valign = 0;
    int verticalOffset = 0;
    std::string hoverSound;
    std::string clickSound;

private:
    void Render();
    void PlaySound(const std::string& sound);
    void SetCursorMode(const char* mode);

    intptr_t id;
    std::u16string label;
    bool textImageValid = false;
    TextLayer layers[TextLayerIndex::Count];
    Dovra::ButtonListener* listener;
    std::unique_ptr<Dovra::MemoryImage> textImage;
    EngineServices* engine = nullptr;
};
