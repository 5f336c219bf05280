#pragma once
// The engine's text label: a localised text with variables written as a name between percent
// signs ("Cash: %money%$"), word-wrapped in the widget's rectangle in up to three layers, held in
// a picture of the widget's size and drawn through the widget's transform, so effects slide,
// scale, rotate and fade labels like any widget.
//
// Rules kept here:
// - Variables are resolved only while the label and its parents are visible, again only when the
//   template or one of the variables it used changed; each new resolution sends "onchange". A
//   reference still open at the end is dropped; "%%" is the variable with the empty name.
// - The picture is rendered again only when the resolved text, a layer, the visible length, the
//   disabled state or the size changed, or after its images were released.
// - The visible length is the whole resolved text on every update; a typing effect lowers it for
//   the frame. Whenever the update has to raise it again, the picture is rendered again, so the
//   whole text shows once the effect stops.
// - With shortenPathsToFit set, a resolved text taller than the label has the paths in it
//   shortened in their middle until it fits (ShortenPathsToFit): the resolved text is the one
//   shown, and what it says after a long path still shows.
// - A replacement image, when set, is drawn stretched over the widget instead of everything else.
// - Texture slots: 0 "normal" and 1 "disabled" background.

#include <map>
#include <memory>
#include <string>

#include "engine/media/ImageRegistry.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/TextLayers.h"

class EngineServices;
namespace Dovra {
class Image;
class MemoryImage;
} // namespace Dovra

class QCText : public QCCandyWidget {
public:
    QCText(QCCandyWidget* parent, EngineServices* engine);
    ~QCText() override;

    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void ReleaseImages() override;
    virtual void Load(const XmlNode& element, EngineServices* engine);
    virtual void SetText(const std::u16string& text);
    virtual void SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                             const Dovra::RgbaColor& disabledColor);
    virtual void SetVisibleLength(int count);
    virtual void SetReplacementImage(Dovra::Image* image) { replacementImage = image; }
    virtual void SetBackgroundImage(const ImageRef& image);
    virtual void SetBackgroundTexture(int index, const ImageRef& image,
                                      const Dovra::IntRect& source);

    const std::u16string& TextTemplate() const { return textTemplate; }
    const std::u16string& ResolvedText() const { return resolvedText; }
    int VisibleLength() const { return visibleLength; }
    const TextLayer& Layer(int index) const { return layers[index]; }
    // The rendered picture (null before the first draw or after a release).
    Dovra::MemoryImage* TextImage() const { return textImage.get(); }
    // Whether the text, laid out as the label lays it out (the normal layer's font, the label's
    // width and line spacing), fits the label's height; true without a font.
    bool Fits(const std::u16string& text) const;

    EngineServices* engine;
    int justify = -1;
    int valign = -1;
    int lineSpacing = -1;
    int verticalOffset = 0;
    int typingFps = 0;
    bool typingOneshot = false;
    bool shortenPathsToFit = false;

private:
    void Resolve();
    void Render();

    std::u16string textTemplate;
    bool textImageValid = false;
    bool variablesResolved = false;
    std::map<std::string, std::u16string> variableCache;
    std::u16string resolvedText;
    TextLayer layers[TextLayerIndex::Count];
    int visibleLength = 0;
    std::unique_ptr<Dovra::MemoryImage> textImage;
    Dovra::Image* replacementImage = nullptr;
};
