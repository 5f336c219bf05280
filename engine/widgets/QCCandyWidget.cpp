/*
 * Combines position, effect offset, scale, rotation and the parent's matrix into a cached screen
 * matrix and clip rectangle, and feeds them to the widget's textures. Each Update runs the effect
 * first, then marks the caches stale, recomputes them and hands the result to the textures, so
 * that Draw uses the pose of the same frame. Changes of visibility pass through SetVisible, which
 * also acquires or releases images down the tree of named children. Code that changes a value used
 * by the matrix must be followed by InvalidateTransform, or the old matrix stays in use.
 */
#include "engine/widgets/QCCandyWidget.h"

#include <algorithm>
#include <climits>

#include "engine/base/EngineServices.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/effects/QCEffect.h"
#include "engine/media/QCTexture.h"
#include "framework/base/StringHelpers.h"
#include "framework/base/Transform2D.h"
#include "framework/core/DovraAppBase.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/PixelMath.h"
#include "platform/win32/CodePage.h"

namespace {
const Dovra::IntRect kScreen(0, 0, QCCandyWidget::SCREEN_WIDTH, QCCandyWidget::SCREEN_HEIGHT);
}

QCCandyWidget::QCCandyWidget(QCCandyWidget* parent) : parentWidget(parent) { visible = false; }

// The effect goes first because it holds pointers to this widget, its offset, its scale point and
// the target list. The name map and the target list hold plain pointers to the children, so they
// are emptied without deleting anything.
QCCandyWidget::~QCCandyWidget() {
    effect.reset();
    textures.clear();
    RemoveAllChildren(true, false);
    namedChildren.clear();
    effectTargets.clear();
}

// Without an application object a period of 10 ms is assumed, which gives 0.01 s.
float QCCandyWidget::FrameTimeSeconds() {
    int ms = Dovra::AppInstance != nullptr ? Dovra::AppInstance->updateIntervalMs : 10;
    return static_cast<float>(ms / 1000.0);
}

// An absent "visible" leaves the current state alone, while absent bounds become 0 and absent
// "has_alpha" and "mousevisible" become true.
void QCCandyWidget::LoadAttributes(const XmlNode& element) {
    int32_t bx = 0;
    int32_t by = 0;
    int32_t bw = 0;
    int32_t bh = 0;
    XmlGetAttrInt(element, u"x", bx);
    XmlGetAttrInt(element, u"y", by);
    XmlGetAttrInt(element, u"width", bw);
    XmlGetAttrInt(element, u"height", bh);
    bool shown = false;
    if (XmlGetAttrBool(element, u"visible", shown)) {
        SetVisible(shown);
    }
    SetBounds(bx, by, bw, bh);
    bool translucent = true;
    XmlGetAttrBool(element, u"has_alpha", translucent);
    hasAlpha = translucent;
    bool hitTestable = true;
    XmlGetAttrBool(element, u"mousevisible", hitTestable);
    mouseVisible = hitTestable;

    char name[128] = {};
    if (XmlGetAttrString(element, u"effect", name, sizeof name, win32::CP_ACP) && name[0] != '\0') {
        effect = CreateEffect(name);
        if (effect) {
            // The effect receives addresses, not values, so the scale point read below and
            // children added later reach it without another call. These members must therefore
            // stay in place as long as the effect lives.
            effect->SetParam(EffectParamId::Offset, &effectOffset);
            effect->SetParam(EffectParamId::ScalePoint, &scalePoint);
            effect->SetParam(EffectParamId::Widget, this);
            effect->SetParam(EffectParamId::TargetList, &effectTargets);
            effect->SetOwner(this);
        }
    }
    XmlGetAttrInt(element, u"scalepointx", scalePoint.x);
    XmlGetAttrInt(element, u"scalepointy", scalePoint.y);
}

// The widget's bounds are passed on to the texture, so LoadAttributes has to run before this.
std::unique_ptr<QCTexture> QCCandyWidget::LoadTextureChild(const XmlNode& element, const char* id) {
    std::u16string path = Dovra::FormatWideText(u"texture[@id=\"%S\"]", id);
    XmlNode node = element.selectSingleNode(path);
    if (!node) {
        return nullptr;
    }
    auto texture = std::make_unique<QCTexture>();
    texture->Load(node, boundsWidth, boundsHeight);
    return texture;
}

bool QCCandyWidget::IsVisibleWithParents() const {
    for (const QCCandyWidget* w = this; w != nullptr; w = w->parentWidget) {
        if (!w->visible) {
            return false;
        }
    }
    return true;
}

bool QCCandyWidget::FireEffectEvent(const std::string& name) {
    return effect ? effect->SendEvent(name) : false;
}

// OnBeforeShow runs even if the widget is already visible. When the effect takes the event, the
// flags are set after SendEvent, so a SetVisible made inside the event does not wipe them.
// Clearing hideRunning lets a later Hide start again.
void QCCandyWidget::Show() {
    if (showRunning) {
        return;
    }
    OnBeforeShow();
    if (effect && effect->SendEvent("onshow")) {
        // The effect's functions set the visibility.
        hideRunning = false;
        showRunning = true;
    } else {
        SetVisible(true);
    }
}

void QCCandyWidget::Hide() {
    if (hideRunning) {
        return;
    }
    OnBeforeHide();
    if (effect && effect->SendEvent("onhide")) {
        hideRunning = true;
        showRunning = false;
    } else {
        SetVisible(false);
    }
}

// Reaches the children through the name map, so they are shown in name order and a second child
// under a used name is not included.
void QCCandyWidget::ShowChildren() {
    for (auto& [name, child] : namedChildren) {
        child->Show();
    }
}

void QCCandyWidget::HideChildren() {
    for (auto& [name, child] : namedChildren) {
        child->Hide();
    }
}

// The parent's matrix is already multiplied into the cached one, so a change in any ancestor must
// invalidate this widget too. At scale 1 without rotation the scale point cancels out. With x 100,
// scale point 20 and scale 2, the left edge lands at 2 · (100 - 20) + 20 = 180, so the scale point
// is a position in the parent's coordinates.
const Dovra::Matrix3x3& QCCandyWidget::GetTransform() {
    if (!transformStale) {
        return cachedTransform;
    }
    Dovra::Transform2D t;
    t.Clear();
    // Summed in floating point: a damaged document's offsets and scale point may each reach the
    // ends of the int range.
    t.MoveBy(static_cast<float>(static_cast<double>(boundsX) + effectOffset.x - scalePoint.x),
             static_cast<float>(static_cast<double>(boundsY) + effectOffset.y - scalePoint.y));
    t.RotateByDegrees(rotation);
    t.ScaleBy(scale, scale);
    t.MoveBy(static_cast<float>(scalePoint.x), static_cast<float>(scalePoint.y));
    const Dovra::Matrix3x3& local = t.CurrentMatrix();
    cachedTransform =
            parentWidget != nullptr ? parentWidget->GetTransform().Multiply(local) : local;
    transformStale = false;
    return cachedTransform;
}

// All four corners are needed because a rotation can make any of them the outermost: 100 × 50
// turned by 90 degrees covers 50 × 100. The size is truncated from the difference, not from the
// far edge, so a span from 10.6 to 20.4 gives left 10 and width 9.
Dovra::IntRect QCCandyWidget::ComputeScreenRect(const Dovra::Matrix3x3& m) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const Dovra::FloatPoint corners[4] = {m.TransformPoint({0.0f, 0.0f}),
                                          m.TransformPoint({0.0f, h}), m.TransformPoint({w, 0.0f}),
                                          m.TransformPoint({w, h})};
    float minX = corners[0].x, maxX = corners[0].x;
    float minY = corners[0].y, maxY = corners[0].y;
    for (const Dovra::FloatPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Corners beyond the int range (sizes or scales of a damaged document) are held at its ends,
    // and the size so that the right and bottom edges stay in the range too.
    const int left = Dovra::pixel::Trunc(minX);
    const int top = Dovra::pixel::Trunc(minY);
    Dovra::IntRect rect(left, top,
                        std::min(Dovra::pixel::Trunc(maxX - minX), INT_MAX - std::max(left, 0)),
                        std::min(Dovra::pixel::Trunc(maxY - minY), INT_MAX - std::max(top, 0)));
    if (parentWidget != nullptr) {
        rect = rect.OverlapWith(parentWidget->GetScreenRect());
    }
    return rect;
}

const Dovra::IntRect& QCCandyWidget::GetScreenRect() {
    if (rectStale) {
        cachedRect = ComputeScreenRect(GetTransform());
        rectStale = false;
    }
    return cachedRect;
}

Dovra::IntRect QCCandyWidget::ClipToScreen(const Dovra::IntRect* rect) {
    Dovra::IntRect r = rect != nullptr ? *rect : GetScreenRect();
    return r.OverlapWith(kScreen);
}

// Goes down the whole tree because each child's cached matrix contains this one and its rectangle
// is cut to this one's. Children that are not engine widgets have no such cache and are passed
// over.
void QCCandyWidget::InvalidateTransform() {
    transformStale = true;
    rectStale = true;
    // Every child, not only the first of each name: a second child of a name in use also draws
    // through this widget's matrix.
    for (Dovra::Widget* widget : children) {
        if (auto* child = dynamic_cast<QCCandyWidget*>(widget)) {
            child->InvalidateTransform();
        }
    }
}

// The shift is left out of the matrix that children multiply in, so each named descendant stores
// its own copy. A shift of 5 therefore moves parent and child by 5 each, neither 0 nor 10 for the
// child.
void QCCandyWidget::SetShift(int dx, int dy) {
    for (auto& [name, child] : namedChildren) {
        child->SetShift(dx, dy);
    }
    shiftX = dx;
    shiftY = dy;
    InvalidateTransform();
}

// Works on a copy, so the cached matrix stays unshifted. The shift is added after scale and
// rotation and thus counts in screen pixels.
Dovra::Matrix3x3 QCCandyWidget::ShiftedTransform() {
    Dovra::Matrix3x3 m = GetTransform();
    m.m[0][2] += static_cast<float>(shiftX);
    m.m[1][2] += static_cast<float>(shiftY);
    return m;
}

void QCCandyWidget::Update() {
    const float dt = FrameTimeSeconds();
    if (effect) {
        effect->Update(dt);
        // The effect may have moved, scaled or faded this widget or its named children.
        InvalidateTransform();
    }
    Dovra::Widget::Update();
    if (transformStale || rectStale) {
        Dovra::Matrix3x3 m;
        Dovra::IntRect rect;
        // The caches describe the unshifted widget, so a shifted one computes its own matrix and
        // rectangle here. This path does not clear rectStale itself, so the values may be handed
        // to the textures again on the next update.
        if (shiftX != 0 || shiftY != 0) {
            m = ShiftedTransform();
            rect = ComputeScreenRect(m);
        } else {
            m = GetTransform();
            rect = GetScreenRect();
        }
        rect = rect.OverlapWith(kScreen);
        for (auto& [slot, texture] : textures) {
            texture->SetTransform(m);
            texture->SetClipRect(rect);
        }
    }
    for (auto& [slot, texture] : textures) {
        texture->Update(dt);
    }
    if (effect) {
        EngineServices* engine = GetServices();
        if (engine != nullptr && engine->Particles()) {
            engine->Particles()->UpdateOwner(effect.get(), dt);
        }
    }
    Invalidate();
}

// The multimap runs through the slots in ascending order, so textures in higher slots cover those
// in lower ones. The effect is given the context before "render_ps" so that its functions draw
// into the current one.
void QCCandyWidget::Draw(Dovra::Graphics* g) {
    Dovra::Widget::Draw(g);
    for (auto& [slot, texture] : textures) {
        texture->DrawTransformed(g);
    }
    if (effect) {
        effect->SetParam(EffectParamId::Graphics, g);
        effect->SendEvent("render_ps");
    }
}

// The order differs on purpose between the branches: both tree functions return at once unless
// this widget and its ancestors are visible, so the flag must be on before acquiring and still on
// while releasing. The early return keeps a repeated call from acquiring or releasing twice.
void QCCandyWidget::SetVisible(bool show) {
    if (show == visible) {
        return;
    }
    hideRunning = false;
    showRunning = false;
    if (show) {
        Dovra::Widget::SetVisible(true);
        AcquireImagesTree();
    } else {
        ReleaseImagesTree();
        Dovra::Widget::SetVisible(false);
    }
}

// The bounds are kept here as well as in the framework because the two are read in different
// places: GetTransform takes its position from boundsX and boundsY, ComputeScreenRect its size
// from width and height. Both sets have to change together.
void QCCandyWidget::SetBounds(int nx, int ny, int nw, int nh) {
    InvalidateTransform();
    boundsX = nx;
    boundsY = ny;
    boundsWidth = nw;
    boundsHeight = nh;
    Dovra::Widget::SetBounds(nx, ny, nw, nh);
}

void QCCandyWidget::MoveTo(int nx, int ny) {
    InvalidateTransform();
    boundsX = nx;
    boundsY = ny;
    Dovra::Widget::SetBounds(nx, ny, boundsWidth, boundsHeight);
}

void QCCandyWidget::AcquireImages() {
    for (auto& [slot, texture] : textures) {
        texture->AcquireImages();
    }
}

void QCCandyWidget::ReleaseImages() {
    for (auto& [slot, texture] : textures) {
        texture->ReleaseImages();
    }
}

// Under a hidden ancestor nothing is acquired; that ancestor's own SetVisible does it later for
// the children that are visible by then. Hidden children are skipped here and acquire their images
// when they are shown.
void QCCandyWidget::AcquireImagesTree() {
    if (!IsVisibleWithParents()) {
        return;
    }
    AcquireImages();
    for (auto& [name, child] : namedChildren) {
        if (child->visible) {
            child->AcquireImagesTree();
        }
    }
}

// Mirrors AcquireImagesTree with the same conditions, so a branch that was hidden, and so holds no
// images, is not released again.
void QCCandyWidget::ReleaseImagesTree() {
    if (!IsVisibleWithParents()) {
        return;
    }
    ReleaseImages();
    for (auto& [name, child] : namedChildren) {
        if (child->visible) {
            child->ReleaseImagesTree();
        }
    }
}

void QCCandyWidget::RewindTextures() {
    for (auto& [slot, texture] : textures) {
        texture->currentFrame = 0;
    }
}

void QCCandyWidget::AddTexture(int slot, std::unique_ptr<QCTexture> texture) {
    if (texture) {
        textures.emplace(slot, std::move(texture));
    }
}

// Counts the index down to 0 along the slot's textures in the order they were added. An index past
// the end or below 0 never meets 0 and gives null.
QCTexture* QCCandyWidget::GetTexture(int slot, int index) const {
    auto [first, last] = textures.equal_range(slot);
    for (auto it = first; it != last; ++it, --index) {
        if (index == 0) {
            return it->second.get();
        }
    }
    return nullptr;
}

// The child must not be null. A target record is added even if the name is taken, while emplace
// then leaves the map unchanged, so the effect can reach children that FindChild cannot.
void QCCandyWidget::AddNamedChild(const std::string& name, QCCandyWidget* child) {
    effectTargets.push_back(EffectTarget{&child->effectOffset, &child->scalePoint, child});
    AddChild(child);
    namedChildren.emplace(name, child);
}

QCCandyWidget* QCCandyWidget::FindChild(const std::string& name) const {
    auto found = namedChildren.find(name);
    return found != namedChildren.end() ? found->second : nullptr;
}

float QCCandyWidget::CombinedAlpha() const {
    float a = 1.0f;
    for (const QCCandyWidget* w = this; w != nullptr; w = w->parentWidget) {
        a *= w->alpha;
    }
    return a;
}

float QCCandyWidget::CombinedScale() const {
    float s = 1.0f;
    for (const QCCandyWidget* w = this; w != nullptr; w = w->parentWidget) {
        s *= w->scale;
    }
    return s;
}

// Two nested widgets at alpha 0.5 combine to 0.25, and 255 · 0.25 = 63.75 is truncated to 63.
void QCCandyWidget::ApplyAlphaTint(Dovra::Graphics* g) const {
    g->SetTintImages(true);
    g->SetColor(Dovra::RgbaColor(255, 255, 255, static_cast<int>(255 * CombinedAlpha())));
}

// After a call that returns true with "valid" false, the caller has to render and then set "valid"
// itself; until it does, each call reports false again. The remembered enabled state exists once
// per widget, so this serves one text picture per widget: a second one would miss the change after
// the first call had recorded it.
bool QCCandyWidget::PrepareTextImage(std::unique_ptr<Dovra::MemoryImage>& image, bool& valid) {
    const int w = boundsWidth;
    const int h = boundsHeight;
    if (w <= 0 || h <= 0 || w > MAX_TEXT_IMAGE_SIDE || h > MAX_TEXT_IMAGE_SIDE) {
        image.reset();
        return false;
    }
    if (!image || image->width != w || image->height != h) {
        image = std::make_unique<Dovra::MemoryImage>();
        image->CreateEmpty(w, h);
        valid = false;
    }
    // Text is drawn in the colours of the enabled or the disabled state: a widget its board
    // enables or disables shows the new colours without waiting for a mouse event.
    if (textImageDisabled != disabled) {
        valid = false;
    }
    if (!valid) {
        textImageDisabled = disabled;
    }
    return true;
}

// The clip is computed from the shifted matrix, so it moves along with the picture. The source
// rectangle covers the whole bounds, which is why the picture must have the size PrepareTextImage
// gives it.
void QCCandyWidget::DrawThroughTransform(Dovra::Graphics* g, Dovra::Image* image) {
    Dovra::Matrix3x3 m = ShiftedTransform();
    Dovra::IntRect shown = ComputeScreenRect(m);
    g->clipRect = ClipToScreen(&shown);
    g->DrawImageTransformed(image, m, Dovra::IntRect(0, 0, boundsWidth, boundsHeight), 0.0f, 0.0f);
}
