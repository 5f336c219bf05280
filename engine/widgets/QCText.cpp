/*
 * Shows a wrapped text label whose %name% parts are filled in from the engine's text variables.
 * SetText stores only the template; while the label is visible, Update calls Resolve, which builds
 * resolvedText when the template is new or a variable it used has changed. Draw then paints the
 * result through an off-screen picture, which Render fills again whenever textImageValid is false.
 * Code that changes something Render reads, such as a font, a colour or the disabled state, has to
 * clear that flag.
 */
#include "engine/widgets/QCText.h"

#include <algorithm>

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/effects/QCEffect.h"
#include "engine/media/QCTexture.h"
#include "engine/widgets/PathShortening.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/CodePage.h"

QCText::QCText(QCCandyWidget* parent, EngineServices* owner)
    : QCCandyWidget(parent), engine(owner) {}

QCText::~QCText() { textImage.reset(); }

void QCText::Load(const XmlNode& element, EngineServices* owner) {
    // Set before the label is read, because the lookup of the localised text goes through the
    // engine.
    engine = owner;
    LoadAttributes(element);
    SetText(LocalisedAttribute(element, u"label", engine != nullptr ? engine->Texts() : nullptr));
    lineSpacing = -1;
    justify = -1;
    typingFps = 0;
    valign = -1;
    verticalOffset = 0;
    typingOneshot = false;
    XmlGetAttrInt(element, u"line_spacing", lineSpacing);
    XmlGetAttrInt(element, u"justify", justify);
    XmlGetAttrInt(element, u"fps", typingFps);
    XmlGetAttrInt(element, u"valign", valign);
    XmlGetAttrInt(element, u"hoffset", verticalOffset);
    XmlGetAttrBool(element, u"oneshot", typingOneshot);
    for (const TextAttrId& attr : kTextAttrIds) {
        TextLayer layer;
        if (ReadTextAttr(element, attr.id, layer)) {
            SetTextAttr(attr.layer, layer.font, layer.color, layer.disabledColor);
        }
    }
    AddTexture(0, LoadTextureChild(element, "normal"));
    AddTexture(1, LoadTextureChild(element, "disabled"));
}

void QCText::SetText(const std::u16string& text) {
    textTemplate = text;
    // The cached names belong to the old template. The old resolved text stays until the next
    // Update of a visible label.
    variableCache.clear();
    variablesResolved = false;
}

void QCText::SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                         const Dovra::RgbaColor& disabledColor) {
    if (layer < 0 || layer >= TextLayerIndex::Count) {
        return;
    }
    layers[layer].font = font;
    layers[layer].color = color;
    layers[layer].hoverColor = color;
    layers[layer].disabledColor = disabledColor;
    textImageValid = false;
    // What fits depends on the font.
    if (shortenPathsToFit) {
        variablesResolved = false;
    }
}

void QCText::SetVisibleLength(int count) {
    visibleLength = count;
    textImageValid = false;
}

void QCText::SetBackgroundImage(const ImageRef& image) {
    for (int slot = 0; slot < 2; ++slot) {
        if (QCTexture* texture = GetTexture(slot, 0)) {
            texture->SetImage(image);
        }
    }
}

void QCText::SetBackgroundTexture(int index, const ImageRef& image, const Dovra::IntRect& source) {
    if (index < 0 || index > 1) {
        return;
    }
    if (QCTexture* texture = GetTexture(index, 0)) {
        texture->SetImage(image);
        texture->SetSourceRect(source);
    }
}

void QCText::SetDisabled(bool off) {
    // The disabled state selects the text colours in Render, so the picture must be painted again.
    Dovra::Widget::SetDisabled(off);
    textImageValid = false;
}

void QCText::ReleaseImages() {
    QCCandyWidget::ReleaseImages();
    textImage.reset();
}

void QCText::Resolve() {
    TextVarStore* vars = engine != nullptr ? engine->TextVariables() : nullptr;
    auto valueOf = [vars](const std::string& name) -> std::u16string {
        return vars != nullptr ? vars->Get(name) : std::u16string();
    };
    // Compares each variable used last time with its present value; one difference is enough to
    // build the whole text again.
    for (const auto& [name, value] : variableCache) {
        if (valueOf(name) != value) {
            variablesResolved = false;
            break;
        }
    }
    if (variablesResolved) {
        return;
    }
    variablesResolved = true;
    textImageValid = false;
    variableCache.clear();
    resolvedText.clear();
    bool inside = false;
    std::string name;
    // A pair of % signs encloses a name. "Score: %points%" with points at "40" becomes "Score:
    // 40", and the cache keeps points with "40" for the next comparison. After a % without a
    // partner the rest is taken as a name and not shown.
    for (char16_t c : textTemplate) {
        if (!inside) {
            if (c == u'%') {
                inside = true;
                name.clear();
            } else {
                resolvedText += c;
            }
        } else if (c == u'%') {
            std::u16string value = valueOf(name);
            resolvedText += value;
            variableCache[name] = value;
            inside = false;
        } else {
            // Names are narrow strings, so only the low byte of each character is kept.
            name += static_cast<char>(c & 0xFF);
        }
    }
    // Done after the variables are filled in, because their values count towards the space needed.
    if (shortenPathsToFit) {
        resolvedText = ShortenPathsToFit(resolvedText,
                                         [this](const std::u16string& text) { return Fits(text); });
    }
    if (effect) {
        effect->SendEvent("onchange");
    }
}

// Tells ShortenPathsToFit whether a candidate fits the label's height once wrapped to its width.
// With offset 4 and height 40, a text 36 high fits and one 37 high does not. A negative offset
// counts as 0, and without a normal font everything fits.
bool QCText::Fits(const std::u16string& text) const {
    Dovra::Font* font = layers[TextLayerIndex::Normal].font;
    if (font == nullptr) {
        return true;
    }
    Dovra::Graphics g;
    g.SetFont(font);
    const int height = g.MeasureWrappedTextHeight(boundsWidth, text, lineSpacing, nullptr);
    return std::max(verticalOffset, 0) + height <= boundsHeight;
}

void QCText::Update() {
    // A hidden label does not look up its variables; it catches up on the first update after it
    // shows again.
    if (IsVisibleWithParents()) {
        if (!textTemplate.empty()) {
            Resolve();
        } else if (!resolvedText.empty()) {
            // An empty text shows nothing: what the last text resolved to goes with it.
            resolvedText.clear();
            variableCache.clear();
            variablesResolved = true;
            textImageValid = false;
        }
        // Each visible update returns to the full length, so a shorter one from SetVisibleLength
        // lasts until the next such update.
        const int full = static_cast<int>(resolvedText.size());
        if (visibleLength != full) {
            visibleLength = full;
            textImageValid = false;
        }
    }
    QCTexture* normal = GetTexture(0, 0);
    QCTexture* disabledFace = GetTexture(1, 0);
    if (disabled && disabledFace != nullptr && !disabledFace->IsEmpty()) {
        disabledFace->visible = true;
        // Without a usable disabled face the normal one stays in view.
        if (normal != nullptr) normal->visible = false;
    } else if (disabled) {
        if (normal != nullptr) normal->visible = true;
    } else {
        if (normal != nullptr) normal->visible = true;
        if (disabledFace != nullptr) disabledFace->visible = false;
    }
    QCCandyWidget::Update();
}

void QCText::Render() {
    textImage->ClearPixels();
    TextLayer& normal = layers[TextLayerIndex::Normal];
    if (normal.font == nullptr) {
        return;
    }
    Dovra::Graphics g(textImage.get());
    g.SetFont(normal.font);
    const int w = boundsWidth;
    const int h = boundsHeight;
    // Measured on the whole text and not on the part shown, so a centred or bottom-aligned text
    // keeps its place while its visible length grows.
    const int textHeight = g.MeasureWrappedTextHeight(w, resolvedText, lineSpacing, nullptr);
    Dovra::IntRect box;
    // For a height of 100, a text 40 high and no offset, the box starts at 0 for -1, at 30 for 0
    // and at 60 for 1.
    switch (valign) {
    case -1:
        box = Dovra::IntRect(0, verticalOffset, w, h);
        break;
    case 0:
        box = Dovra::IntRect(0, verticalOffset + (h - textHeight) / 2, w, textHeight);
        break;
    case 1:
        box = Dovra::IntRect(0, verticalOffset + h - textHeight, w, textHeight);
        break;
    default:
        break;
    }
    // A negative length must become 0 before the cast, which would otherwise turn it into a huge
    // count and show the whole text.
    int shown = visibleLength < 0 ? 0 : visibleLength;
    std::u16string text = resolvedText.substr(0, static_cast<size_t>(shown));
    for (const TextLayer& layer : layers) {
        if (layer.font == nullptr) {
            continue;
        }
        g.SetFont(layer.font);
        g.SetColor(disabled ? layer.disabledColor : layer.color);
        g.DrawWrappedText(box, text, lineSpacing, justify, nullptr, -1, nullptr);
    }
}

void QCText::Draw(Dovra::Graphics* g) {
    // A replacement image stands in for background and text alike, and the alpha tint is not
    // applied to it.
    if (replacementImage != nullptr) {
        g->DrawImageStretched(replacementImage, 0, 0, width, height);
        return;
    }
    ApplyAlphaTint(g);
    QCCandyWidget::Draw(g);
    // Comes after the base call, so a label without text still draws its background.
    if (resolvedText.empty()) {
        return;
    }
    if (!PrepareTextImage(textImage, textImageValid)) {
        return;
    }
    if (!textImageValid) {
        textImageValid = true;
        Render();
    }
    DrawThroughTransform(g, textImage.get());
}
