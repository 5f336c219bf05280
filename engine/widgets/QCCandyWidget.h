#pragma once
// The widget base of the engine: every screen element described in "cfg\ui.xml" derives from it.
// On top of the framework's Widget it keeps what effects animate and what the XML describes.
//
// Rules kept here:
// - Every engine widget starts hidden; the "visible" attribute, Show or the effect shows it.
// - The screen transform is L = T(sp) · S(scale) · R(rotation) · T(x + ox − sp) with the parent's
//   matrix on the left; the screen rectangle maps the four corners, truncates toward zero and is
//   cut to the parent's rectangle (all zeros when outside). Both are cached and recomputed only
//   after InvalidateTransform (moves, shifts, every effect update).
// - The effect setters (QCIEffect) only store; the next Update marks the transform stale.
// - Textures live in slots (several per slot, in the order added) and draw through the widget's
//   screen matrix plus its shift, so the drawing context's translation does not move them. The
//   base Draw applies no alpha; subclasses tint with the product of the ancestors' alphas.
// - Children by name: the first child of a name stays the one FindChild finds; a later one of the
//   same name is still added, drawn and updated.
// - Show and Hide go through the effect's "onshow"/"onhide" when it handles them (the effect
//   then sets the visibility); a running show ignores Show, a running hide ignores Hide, and any
//   real change of visibility ends both.
// - Images are held only while the widget and its whole parent chain are visible: acquired when
//   it becomes visible, released (while still visible) before it is hidden.
// - Owns its effect, its textures and its children (deleted with it).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/effects/QCIEffect.h"
#include "framework/base/IntRect.h"
#include "framework/base/Matrix3x3.h"
#include "framework/core/Widget.h"

class QCEffect;
class QCTexture;
namespace Dovra {
class Image;
class MemoryImage;
} // namespace Dovra

// An integer pair that effect functions reach through a pointer (x first, then y).
struct WidgetPoint {
    int x = 0;
    int y = 0;
};

// One record of the effect target list (effect parameter 7).
struct EffectTarget {
    WidgetPoint* offset;
    WidgetPoint* scalePoint;
    class QCCandyWidget* child;
};

class QCCandyWidget : public Dovra::Widget, public QCIEffect {
public:
    static constexpr int SCREEN_WIDTH = 800;
    static constexpr int SCREEN_HEIGHT = 600;

    explicit QCCandyWidget(QCCandyWidget* parent);
    ~QCCandyWidget() override;

    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void SetVisible(bool visible) override;
    void SetBounds(int x, int y, int width, int height) override;
    void MoveTo(int x, int y) override;
    virtual void OnBeforeShow() {}
    virtual void OnBeforeHide() {}
    virtual void AcquireImages();
    virtual void ReleaseImages();
    virtual void AddNamedChild(const std::string& name, QCCandyWidget* child);
    virtual QCCandyWidget* FindChild(const std::string& name) const;

    // QCIEffect: store only.
    void SetAlpha(float value) override { alpha = value; }
    void SetScale(float value) override { scale = value; }
    void SetScalePointX(int value) override { scalePoint.x = value; }
    void SetScalePointY(int value) override { scalePoint.y = value; }
    void SetOffsetX(int value) override { effectOffset.x = value; }
    void SetOffsetY(int value) override { effectOffset.y = value; }

    // The attributes every engine widget shares: "x", "y", "width", "height", "visible",
    // "has_alpha", "mousevisible", "effect", "scalepointx", "scalepointy".
    void LoadAttributes(const XmlNode& element);
    bool IsVisibleWithParents() const;
    // False without an effect, else the effect's answer.
    bool FireEffectEvent(const std::string& name);
    void Show();
    void Hide();
    void ShowChildren();
    void HideChildren();

    const Dovra::Matrix3x3& GetTransform();
    const Dovra::IntRect& GetScreenRect();
    Dovra::IntRect ComputeScreenRect(const Dovra::Matrix3x3& matrix);
    // The rectangle (the own screen rectangle when null) cut to the 800 × 600 screen.
    Dovra::IntRect ClipToScreen(const Dovra::IntRect* rect);
    void InvalidateTransform();
    void SetShift(int dx, int dy);
    // The screen matrix with the shift added to its translation.
    Dovra::Matrix3x3 ShiftedTransform();
    void AcquireImagesTree();
    void ReleaseImagesTree();
    void RewindTextures();
    void AddTexture(int slot, std::unique_ptr<QCTexture> texture);
    QCTexture* GetTexture(int slot, int index) const;
    QCTexture* GetNormalTexture() const { return GetTexture(0, 0); }
    // The own alpha times every engine ancestor's, and the same for the scale.
    float CombinedAlpha() const;
    float CombinedScale() const;
    // Tints image drawing with trunc(255 · CombinedAlpha()).
    void ApplyAlphaTint(Dovra::Graphics* g) const;
    // The frame time of the application in seconds (its update period / 1000).
    static float FrameTimeSeconds();
    // The largest side of a picture a text widget renders into (larger widgets draw no text).
    static constexpr int MAX_TEXT_IMAGE_SIDE = 4096;
    // Makes `image` a picture of the widget's size, new (and `valid` false) when it was missing
    // or of another size; `valid` is false too when the widget was enabled or disabled since the
    // picture was last rendered (the caller renders it again when `valid` is false). False, and
    // no picture, when the size is not positive or too large.
    bool PrepareTextImage(std::unique_ptr<Dovra::MemoryImage>& image, bool& valid);
    // Draws a picture of the widget's size through the screen matrix plus the shift, clipped to
    // the widget's screen rectangle on the screen.
    void DrawThroughTransform(Dovra::Graphics* g, Dovra::Image* image);

    QCCandyWidget* ParentWidget() const { return parentWidget; }
    QCEffect* Effect() const { return effect.get(); }
    const std::map<std::string, QCCandyWidget*>& NamedChildren() const { return namedChildren; }
    bool ShowRunning() const { return showRunning; }
    bool HideRunning() const { return hideRunning; }

    WidgetPoint effectOffset;
    float scale = 1.0f;
    WidgetPoint scalePoint;
    float rotation = 0.0f;
    int shiftX = 0;
    int shiftY = 0;
    int boundsX = 0;
    int boundsY = 0;
    int boundsWidth = 0;
    int boundsHeight = 0;
    float alpha = 1.0f;

protected:
    // Loads a "texture" child of the element with the given "id" into a new texture of the
    // widget's size; null when there is none.
    std::unique_ptr<QCTexture> LoadTextureChild(const XmlNode& element, const char* id);

    std::unique_ptr<QCEffect> effect;
    QCCandyWidget* parentWidget;
    std::vector<EffectTarget> effectTargets;
    std::map<std::string, QCCandyWidget*> namedChildren;
    std::multimap<int, std::unique_ptr<QCTexture>> textures;
    bool hideRunning = false;
    bool showRunning = false;

private:
    Dovra::Matrix3x3 cachedTransform;
    Dovra::IntRect cachedRect;
    bool transformStale = true;
    bool rectStale = true;
    bool textImageDisabled = false; // the state whose colours the text picture was rendered in
};
