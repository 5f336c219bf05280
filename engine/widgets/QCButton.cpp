/*
 * Turns mouse events into listener calls, sounds and cursor modes, and the button's state flags
 * into a choice of face textures. Enter, leave, press and release only mark the label picture as
 * outdated and ask for a redraw; Update then sets the visible flag of each face, and Draw lets the
 * base paint the slots before the label goes on top. The label picture is kept between frames and
 * passes through PrepareTextImage, which may declare it outdated, before Render fills it.
 */
#include "engine/widgets/QCButton.h"

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/media/CursorManager.h"
#include "engine/media/QCTexture.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCDialog.h"
#include "framework/core/ButtonListener.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/CodePage.h"

namespace {

bool Usable(const QCTexture* texture) { return texture != nullptr && !texture->IsEmpty(); }

void ShowFace(QCTexture* texture) {
    if (texture != nullptr) {
        texture->visible = true;
    }
}

} // namespace

QCButton::QCButton(QCCandyWidget* parent, intptr_t buttonId, Dovra::ButtonListener* receiver)
    : QCCandyWidget(parent), id(buttonId), listener(receiver) {
    hasAlpha = true;
}

// Defined here because the header only declares MemoryImage, and unique_ptr needs the complete
// type to delete it.
QCButton::~QCButton() { textImage.reset(); }

void QCButton::Load(const XmlNode& element, EngineServices* owner) {
    engine = owner;
    LoadAttributes(element);
    SetLabel(LocalisedAttribute(element, u"label", engine != nullptr ? engine->Texts() : nullptr));
    XmlGetAttrInt(element, u"line_spacing", lineSpacing);
    XmlGetAttrInt(element, u"justify", justify);
    XmlGetAttrInt(element, u"valign", valign);
    XmlGetAttrInt(element, u"hoffset", verticalOffset);
    char text[128] = {};
    if (XmlGetAttrString(element, u"snd_hover", text, sizeof text, win32::CP_ACP)) {
        hoverSound = text;
    }
    text[0] = '\0';
    if (XmlGetAttrString(element, u"snd_click", text, sizeof text, win32::CP_ACP)) {
        clickSound = text;
    }
    // The order must match the Face values, since the loop index becomes the slot. A face without
    // an XML child comes back null, AddTexture skips it, and GetTexture later returns null for
    // that slot. LoadAttributes has to come first, as the textures are loaded with the widget's
    // bounds.
    static const char* const kFaces[4] = {"normal", "over", "down", "disabled"};
    for (int slot = 0; slot < 4; ++slot) {
        AddTexture(slot, LoadTextureChild(element, kFaces[slot]));
    }
    for (const TextAttrId& attr : kTextAttrIds) {
        TextLayer layer;
        if (ReadTextAttr(element, attr.id, layer)) {
            SetTextAttr(attr.layer, layer.font, layer.color, layer.hoverColor, layer.disabledColor);
        }
    }
}

void QCButton::SetTextAttr(int layer, Dovra::Font* font, const Dovra::RgbaColor& color,
                           const Dovra::RgbaColor& hoverColor,
                           const Dovra::RgbaColor& disabledColor) {
    if (layer < 0 || layer >= TextLayerIndex::Count) {
        return;
    }
    layers[layer] = TextLayer{font, color, hoverColor, disabledColor};
    Invalidate();
}

void QCButton::SetBackgroundImage(const ImageRef& image) {
    for (int slot = 0; slot < 4; ++slot) {
        if (QCTexture* texture = GetTexture(slot, 0)) {
            texture->SetImage(image);
        }
    }
    Invalidate();
}

// The state is used directly as the slot number. Only the first texture of the slot is changed,
// and an empty slot stays empty because no texture is created for it.
void QCButton::SetStateImage(const ImageRef& image, int state) {
    if (QCTexture* texture = GetTexture(state, 0)) {
        texture->SetImage(image);
    }
    Invalidate();
}

void QCButton::SetLabel(const std::u16string& text) {
    label = text;
    textImageValid = false;
}

// Falls back to GetServices when Load gave no engine, so a button that was never loaded from XML
// can still find the sound bank. Without a bank nothing is played.
void QCButton::PlaySound(const std::string& sound) {
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app != nullptr && app->Sounds()) {
        app->Sounds()->Play(sound);
    }
}

void QCButton::SetCursorMode(const char* mode) {
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app != nullptr && app->Cursors()) {
        app->Cursors()->SetMode(mode);
    }
}

void QCButton::OnMouseEnter() {
    Invalidate();
    textImageValid = false;
    if (listener != nullptr) {
        listener->OnButtonHoverStart(static_cast<int>(id));
    }
    SetCursorMode("active");
    PlaySound(hoverSound);
}

void QCButton::OnMouseLeave() {
    Invalidate();
    textImageValid = false;
    if (listener != nullptr) {
        listener->OnButtonHoverEnd(static_cast<int>(id));
    }
    SetCursorMode("normal");
}

void QCButton::OnMouseMove(int x, int y) {
    if (listener != nullptr) {
        listener->OnButtonHoverMove(static_cast<int>(id), x, y);
    }
}

void QCButton::OnMouseButtonDown(int, int, int, int clicks) {
    textImageValid = false;
    if (!disabled) {
        if (listener != nullptr) {
            listener->OnButtonDown(static_cast<int>(id), clicks);
        }
        PlaySound(clickSound);
    }
    Invalidate();
}

void QCButton::OnMouseButtonUp(int, int, int, int) {
    textImageValid = false;
    // A button without a manager has no focus state to ask for, so the focus counts as present.
    const bool appFocus = manager == nullptr || manager->appHasFocus;
    if (isOver && appFocus && listener != nullptr) {
        // A dialog takes the whole pointer-sized id; other listeners the framework's int.
        if (auto* dialog = dynamic_cast<QCDialog*>(listener)) {
            dialog->OnButtonClicked(id);
        } else {
            listener->OnButtonReleased(static_cast<int>(id));
        }
    }
    Invalidate();
}

void QCButton::ReleaseImages() {
    QCCandyWidget::ReleaseImages();
    textImage.reset();
}

// All faces are switched off first and then chosen anew, because two can be on together: an
// additive over is shown along with normal. While pressed without a usable down face, a plain over
// stands in for it, but an additive over does not and normal is shown instead. A disabled button
// shows its disabled face or, if that slot is empty, no face.
void QCButton::Update() {
    QCCandyWidget::Update();
    QCTexture* normal = GetTexture(Normal, 0);
    QCTexture* over = GetTexture(Over, 0);
    QCTexture* down = GetTexture(Down, 0);
    QCTexture* off = GetTexture(Disabled, 0);
    for (QCTexture* face : {normal, over, down, off}) {
        if (face != nullptr) {
            face->visible = false;
        }
    }
    if (off != nullptr) {
        off->visible = disabled;
    }
    if (!disabled) {
        const bool overPlain = Usable(over) && !over->additive;
        if (isDown) {
            if (Usable(down)) {
                ShowFace(down);
            } else if (overPlain) {
                ShowFace(over);
            } else {
                ShowFace(normal);
            }
        } else if (isOver) {
            if (overPlain) {
                ShowFace(over);
            } else {
                ShowFace(normal);
            }
            if (over != nullptr && over->additive) {
                ShowFace(over);
            }
        } else {
            ShowFace(normal);
            if (Usable(over)) {
                over->currentFrame = 0;
            }
        }
    }
    // Sent on every update while the button is held, so its rate is the update rate. It pauses
    // while the pointer is off the button and resumes when it returns.
    if (isDown && isOver && listener != nullptr) {
        listener->OnButtonHeld(static_cast<int>(id));
    }
}

// Needs an existing picture and a font in the normal layer; Draw checks both before calling. The
// height is measured with the normal font alone, and all layers are drawn into the same box, so
// later layers lie over earlier ones.
void QCButton::Render() {
    textImage->ClearPixels();
    const TextLayer& normal = layers[TextLayerIndex::Normal];
    Dovra::Graphics g(textImage.get());
    g.SetFont(normal.font);
    const int w = boundsWidth;
    const int h = boundsHeight;
    const int textHeight = g.MeasureWrappedTextHeight(w, label, lineSpacing, nullptr);
    Dovra::IntRect box(0, verticalOffset, w, h);
    // With height 40, text height 20 and offset 3, valign 0 centres the box at y = 3 + 10 = 13 and
    // valign 1 puts it at the bottom, y = 3 + 40 - 20 = 23. Other values keep the full-height box
    // starting at 3.
    if (valign == 0) {
        box = Dovra::IntRect(0, verticalOffset + (h - textHeight) / 2, w, textHeight);
    } else if (valign == 1) {
        box = Dovra::IntRect(0, verticalOffset + h - textHeight, w, textHeight);
    }
    for (const TextLayer& layer : layers) {
        if (layer.font == nullptr) {
            continue;
        }
        g.SetFont(layer.font);
        g.SetColor(disabled ? layer.disabledColor : layer.color);
        g.DrawWrappedText(box, label, lineSpacing, justify, nullptr, -1, nullptr);
    }
}

void QCButton::Draw(Dovra::Graphics* g) {
    ApplyAlphaTint(g);
    QCCandyWidget::Draw(g);
    if (label.empty() || layers[TextLayerIndex::Normal].font == nullptr) {
        return;
    }
    if (!PrepareTextImage(textImage, textImageValid)) {
        return;
    }
    // Tested only after PrepareTextImage, which clears the flag when it makes a new picture or the
    // enabled state has changed.
    if (!textImageValid) {
        textImageValid = true;
        Render();
    }
    DrawThroughTransform(g, textImage.get());
}
