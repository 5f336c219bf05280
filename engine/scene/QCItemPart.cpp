/*
 * Plays and draws one visual layer of an item. A short animation name is joined with the part's
 * name, skin and orientation, the player runs the animation of that full name, and Draw puts its
 * current frame, or a rendered text, on the screen. Load comes first because it makes the player,
 * and skin and orientation must be set before PlayAnim or LoadFrameImages since both build names
 * from them. The effect changes the part through field addresses, and Draw uses the values it
 * finds there. Finished animations are reported to the owner's OnAnimFinished.
 */
#include "engine/scene/QCItemPart.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/base/EngineServices.h"
#include "engine/effects/GameClock.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/effects/QCEffect.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/SceneXml.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/DebugOutput.h"

namespace {

FrameImageReleaseSink& ReleaseSink() {
    static FrameImageReleaseSink sink;
    return sink;
}

// 0xRRGGBBAA as a colour.
Dovra::RgbaColor FromRgba(uint32_t packed) {
    // For example 0xFF800040 gives red 255, green 128, blue 0 and alpha 64.
    return Dovra::RgbaColor(int(packed >> 24), int((packed >> 16) & 255), int((packed >> 8) & 255),
                            int(packed & 255));
}

// The screen position of the part's offset: the item's position and offset plus the part's.
Dovra::IntPoint PartScreenPos(const QCItem& item, int x, int y) {
    return item.GetScreenPos(Dovra::IntPoint(x, y));
}

} // namespace

// An empty sink is allowed: ReleaseFrameImages then releases the images directly.
void SetFrameImageReleaseSink(FrameImageReleaseSink sink) { ReleaseSink() = std::move(sink); }

// Builds one block of field addresses, used by the part's own effect and copied into the owner's
// table for the item's effect. The addresses hold because the item keeps its parts behind
// unique_ptr, so growing the list does not move them. The owner must not be null.
QCItemPart::QCItemPart(QCItem* ownerItem) : owner(ownerItem) {
    ownParams.count = 1;
    PartEffectParams& block = ownParams.blocks[0];
    block.offset = &effectOffset;
    block.scale = &scale;
    block.scaleShift = &scaleShift;
    block.alpha = &alpha;
    block.visible = &visible;
    block.noOrientation = &noOrientation;
    block.textColor = &textColor;
    block.subTextColor = &subTextColor;
    owner->AddPartParams(block);
}

QCItemPart::~QCItemPart() {
    // Goes first because the images are reached through the player's set, which the next line
    // gives up.
    ReleaseFrameImages();
    player.reset();
    effect.reset();
    textImage.reset();
    trail.clear();
}

void QCItemPart::Load(const XmlNode& node) {
    scalePoint = Dovra::IntPoint();
    const std::string partName = SceneAttrText(node, u"name");
    const std::string effectName = SceneAttrText(node, u"effect");
    const std::string fontName = SceneAttrText(node, u"font");
    const std::string subFontName = SceneAttrText(node, u"sub_font");
    // Without the attribute the font set earlier stays in use.
    if (XmlGetAttributeNode(node, u"font")) {
        font = FindFont(fontName);
    }
    if (XmlGetAttributeNode(node, u"sub_font")) {
        subFont = FindFont(subFontName);
    }
    const int x = SceneAttrInt(node, u"offs_x");
    const int y = SceneAttrInt(node, u"offs_y");
    scalePoint.x = SceneAttrInt(node, u"scale_point_x");
    scalePoint.y = SceneAttrInt(node, u"scale_point_y");

    XmlNodeList exchanges = node.selectNodes(u"exchange_skin");
    for (long i = 0; i < exchanges.length(); ++i) {
        XmlNode exchange = exchanges.item(i);
        // A later "exchange_skin" with the same "from" replaces the earlier one. The map is not
        // cleared, so a second Load adds to it.
        skinMap[SceneAttrText(exchange, u"from")] = SceneAttrText(exchange, u"to");
    }
    mirror = SceneAttrInt(node, u"mirror") != 0;
    for (Dovra::IntPoint& point : orderPoints) point = Dovra::IntPoint();
    zover = SceneAttrBool(node, u"zover");
    // An overlay part takes no place among the ordered parts, so its order points stay at zero and
    // "parent_z" is not read.
    if (!zover) {
        parentZ = SceneAttrText(node, u"parent_z");
        for (int i = 0; i < 3; ++i) {
            char xName[16];
            char yName[16];
            // Gives "order0_x" to "order2_y", eight characters and the terminator, which fits the
            // 16-byte buffers. The names are plain ASCII, so copying them character by character
            // is a correct widening.
            std::snprintf(xName, sizeof xName, "order%i_x", i);
            std::snprintf(yName, sizeof yName, "order%i_y", i);
            const std::u16string wideX(xName, xName + std::char_traits<char>::length(xName));
            const std::u16string wideY(yName, yName + std::char_traits<char>::length(yName));
            orderPoints[i].x = SceneAttrInt(node, wideX.c_str());
            orderPoints[i].y = SceneAttrInt(node, wideY.c_str());
        }
    }
    name = partName;
    offsX = x;
    offsY = y;
    if (name == "checkmark") {
        // Leaves the orientation out of the animation names and also stops DrawFrame from
        // mirroring the part.
        noOrientation = true;
    }

    effect.reset();
    if (!effectName.empty()) {
        effect = CreateEffect(effectName);
        if (effect) {
            effect->SetParam(EffectParamId::PartTable, &ownParams);
            effect->SetParam(EffectParamId::VisibleFlag, &visible);
            effect->SetOwner(this);
            // Sent once the parameter table, the visible flag and the owner are set, so the
            // functions run by the event can use them.
            effect->SendEvent("oncreate");
            // The set is loaded below, so a first load places the emitter by the scale point.
            const Dovra::IntPoint emitter = GetFramePos();
            effect->SetParamInt(EffectParamId::EmitterX, emitter.x + 400);
            effect->SetParamInt(EffectParamId::EmitterY, emitter.y + 300);
            // Passes addresses, so the effect follows later changes made by SetOrientation. The
            // emitter position above is passed by value and stays as computed here.
            effect->SetParam(EffectParamId::Orientation, &orientation);
            effect->SetParam(EffectParamId::Mirror, &mirror);
        }
    }
    LoadAnimSet(name);
}

bool QCItemPart::LoadAnimSet(const std::string& setName) {
    if (!player) {
        player = std::make_unique<AnmPlayer>(this);
    }
    if (!player->Load(setName)) {
        win32::OutputDebugStringA(("Animation set of part <" + OrderLabel() +
                                   "> not loaded: " + player->ErrorText() + "\n")
                                          .c_str());
        // Dropped only after its error text has been logged. Without a player the play, pause and
        // image calls return without doing anything.
        player.reset();
    }
    return true;
}

void QCItemPart::Show(bool show) {
    if (effect && effect->SendEvent(show ? "onshow" : "onhide")) {
        return;
    }
    SetVisible(show);
}

bool QCItemPart::IsShown() const { return visible && owner->visible; }

// The exchange is a single step: with a to b and b to c in the map, skin a becomes b, not c. A
// skin without an entry is taken as it is. Names change at the next PlayAnim or LoadFrameImages.
void QCItemPart::SetSkin(const std::string& newSkin) {
    auto it = skinMap.find(newSkin);
    skin = it != skinMap.end() ? it->second : newSkin;
}

// An orientation that starts with 'm' is the mirror image of another one: "mbr" is stored as "br"
// with mirror on, so both share the same pictures. Text starting with 'm' but missing from the
// table is stored unchanged, also with mirror on. An empty text clears the orientation and leaves
// mirror alone.
void QCItemPart::SetOrientation(const std::string& text, bool replay) {
    orientation = text;
    if (!text.empty()) {
        if (text[0] == 'm') {
            static const std::pair<const char*, const char*> kMirrored[] = {
                    {"mbr", "br"}, {"mtr", "tr"}, {"mtl", "tl"}, {"mbl", "bl"}, {"mr", "r"}};
            for (const auto& [from, to] : kMirrored) {
                if (text == from) {
                    orientation = to;
                }
            }
            mirror = true;
        } else {
            mirror = false;
        }
    }
    // Only a playing animation is replayed; one that is held or stopped keeps its picture until
    // the next PlayAnim. The replay asks to keep the time, and the images for the new orientation
    // are loaded afterwards.
    if (replay && player && player->State() == AnmPlayerState::Playing) {
        PlayAnim(currentAnim, true);
        LoadFrameImages();
    }
}

// Joins the pieces without separators: name "table", skin "1", orientation "br" and short name
// "sit" give "table1brsit". A result longer than MAX_NAME is cut at the end, so the short name is
// the first to suffer.
std::string QCItemPart::FullName(const std::string& shortName) const {
    std::string full = name + skin + (noOrientation ? std::string() : orientation) + shortName;
    if (full.size() > MAX_NAME) {
        full.resize(MAX_NAME);
    }
    return full;
}

bool QCItemPart::PlayAnim(const std::string& shortName, bool keepTime) {
    if (!player || shortName.empty()) {
        return false;
    }
    if (!player->Play(FullName(shortName), keepTime)) {
        return false;
    }
    // Keeps the short name, so that the full one can be built again after a change of skin or
    // orientation. A failed play leaves the earlier name.
    currentAnim = shortName;
    return true;
}

void QCItemPart::PlayRandomVariant(const std::string& shortName) {
    if (player) {
        // currentAnim is left alone, so the finish report carries the name last given to PlayAnim.
        // The owner's idle entries are stored under that name and are found again after a variant.
        player->PlayRandomVariant(FullName(shortName));
    }
}

bool QCItemPart::LoadFrameImages() {
    if (!player || !player->HasSet()) {
        return false;
    }
    const std::string prefix = FullName("");
    AnmSet* set = player->Set();
    for (int i = 0; i < set->Count(); ++i) {
        AnmAnimation& animation = set->Animation(i);
        // Searches anywhere in the name, not just at its start. The prefix "table1br" takes in
        // "table1brsit" and each other animation of that skin and orientation, so switching
        // between them needs no further loading. Images loaded for an earlier prefix are kept.
        if (animation.name.find(prefix) != std::string::npos) {
            AcquireAnimationImage(animation);
        }
    }
    return true;
}

void QCItemPart::ReleaseFrameImages() {
    if (!player || !player->HasSet()) {
        return;
    }
    AnmSet* set = player->Set();
    for (int i = 0; i < set->Count(); ++i) {
        Dovra::SharedImageHandle& image = set->Animation(i).image;
        if (image.Entry() == nullptr) {
            continue;
        }
        // A sink that is set is handed the image by move; the slot in the set is then released in
        // either case.
        if (ReleaseSink()) {
            ReleaseSink()(std::move(image));
        }
        image.Release();
    }
}

float QCItemPart::GetAnimLength() const { return player ? player->GetLength() : 0.0f; }

void QCItemPart::SetStopFrame(int frame) {
    if (player) player->SetStopFrame(frame);
}

void QCItemPart::ClearStopFrame() {
    if (player) player->ClearStopFrame();
}

void QCItemPart::ClearStopFrameOf(const std::string& textPart) {
    if (!player) {
        return;
    }
    // The full name has part name, skin and orientation in front of the short one, hence a search
    // and not a comparison. It also hits longer names: "sit" matches an animation ending in
    // "sit2".
    if (AnmAnimation* animation = player->GetAnimation();
        animation != nullptr && animation->name.find(textPart) != std::string::npos) {
        player->ClearStopFrame();
    }
}

bool QCItemPart::PauseAnim() { return player && player->Pause(); }

bool QCItemPart::ResumeAnim() { return player && player->Resume(); }

bool QCItemPart::StopAnim() { return player && player->Stop(); }

void QCItemPart::OnAnimationStopped() { owner->OnAnimFinished(this, currentAnim); }

void QCItemPart::Update() {
    // A hidden part stands still: effect, particles and animation do not advance and go on from
    // the same point once it is shown.
    if (!visible || !owner->visible) {
        return;
    }
    if (effect) {
        effect->Update(FrameSeconds);
        if (EngineServices* engine = GetServices(); engine != nullptr && engine->Particles()) {
            // Particles are kept by the effect that made them, so this part moves only its own.
            engine->Particles()->UpdateOwner(effect.get(), FrameSeconds);
        }
    }
    if (player && player->Update()) {
        // The hook receives a reference to currentAnim itself. If it plays another animation on
        // this part, the text it was given changes, so it should copy the name first if it needs
        // it afterwards.
        owner->OnAnimFinished(this, currentAnim);
    }
}

void QCItemPart::RenderText() {
    textImage = std::make_unique<Dovra::MemoryImage>();
    textImage->CreateEmpty(textWidth > 0 ? textWidth : 0, textHeight > 0 ? textHeight : 0);
    if (font != nullptr && textWidth > 0 && textHeight > 0) {
        Dovra::Graphics g(textImage.get());
        const Dovra::IntRect box(0, 0, textWidth, textHeight);
        // The sub font is drawn first so that the main font lies on top of it.
        if (subFont != nullptr) {
            g.SetFont(subFont);
            g.SetColor(FromRgba(subTextColor));
            g.DrawWrappedText(box, text, subFont->GetLineSpacing(), 0, nullptr, -1, nullptr);
        }
        g.SetFont(font);
        g.SetColor(FromRgba(textColor));
        g.DrawWrappedText(box, text, font->GetLineSpacing(), 0, nullptr, -1, nullptr);
    }
    // Cleared even when nothing was drawn for lack of a font or size; otherwise Draw would make a
    // new blank image in every frame.
    textDirty = false;
}

void QCItemPart::Draw(Dovra::Graphics& g) {
    if (visible && owner->visible) {
        // Ghosts are drawn before the current frame, so they lie under it.
        for (const TrailGhost& ghost : trail) {
            const float kept = alpha;
            // DrawFrame reads the member alpha, so the ghost's value is lent to it for one call: a
            // life of 127.5 gives alpha 0.5. The part's own alpha is restored right after and does
            // not apply to ghosts.
            alpha = ghost.life / 255.0f;
            DrawFrame(g, ghost.x, ghost.y, ghost.image.GetImage(), ghost.animationWidth,
                      ghost.frame);
            alpha = kept;
        }
        const int state = player ? player->State() : AnmPlayerState::None;
        // Text replaces the animation frame and can be shown without a player. In the other branch
        // the state is Playing or Held, which proves that the player exists.
        if (state == AnmPlayerState::Playing || state == AnmPlayerState::Held || textOn) {
            const Dovra::IntPoint at = PartScreenPos(*owner, offsX, offsY);
            const int x = at.x + effectOffset.x;
            const int y = at.y + effectOffset.y;
            if (textOn) {
                if (textDirty || !textImage) {
                    RenderText();
                }
                AnmFrame whole;
                whole.width = textWidth;
                whole.height = textHeight;
                DrawFrame(g, x, y, textImage.get(), textWidth, whole);
            } else {
                AnmFrame frame;
                AnmAnimation* animation = player->GetAnimation();
                if (animation != nullptr && player->GetFrame(frame)) {
                    DrawFrame(g, x, y, animation->image.GetImage(), animation->width, frame);
                }
            }
        }
    }
    if (effect) {
        // Set again on each Draw, before the event that uses it. This stands outside the
        // visibility test, so the effect gets "render_ps" for a hidden part too.
        effect->SetParam(EffectParamId::Graphics, &g);
        effect->SendEvent("render_ps");
    }
}

void QCItemPart::DrawFrame(Dovra::Graphics& g, int x, int y, Dovra::Image* image,
                           int animationWidth, const AnmFrame& frame) {
    // An animation whose image has not been loaded draws nothing.
    if (image == nullptr) {
        return;
    }
    const bool mirrored = mirror && !noOrientation;
    const bool highlight = owner->IsHovered();

    // Colour and tint belong to the shared Graphics object; they are saved here and put back at
    // the end so that this part's tint does not reach the next drawing.
    const Dovra::RgbaColor savedColor = g.GetColor();
    const bool savedTint = g.GetTintImages();
    if (color != 0) {
        g.SetColor(Dovra::RgbaColor(color));
        g.SetTintImages(true);
    }
    if (alpha != 1.0f) {
        // With tint already on, alpha scales the colour in force: 200 at 0.5 becomes 100.
        // Otherwise white is used, which leaves the image colours alone, with 0.5 giving 127.
        if (g.GetTintImages()) {
            g.GetColor().alpha = static_cast<int>(static_cast<float>(g.GetColor().alpha) * alpha);
        } else {
            g.SetColor(Dovra::RgbaColor(255, 255, 255, static_cast<int>(alpha * 255.0f)));
        }
        g.SetTintImages(true);
    }

    const Dovra::IntRect source(frame.x, frame.y, frame.width, frame.height);
    // Scales within 0.01 of 1 are drawn unscaled, so 1.005 gives the frame its exact pixel size.
    const bool scaled = std::fabs(scale - 1.0f) >= 0.01f;
    const int px = scalePoint.x + scaleShift.x;
    const int py = scalePoint.y + scaleShift.y;
    int atX = x;
    int atY = y;
    // Draws the frame repeatCount times, each copy shifted by the repeat step; a count of 0 draws
    // none.
    for (int i = 0; i < repeatCount; ++i) {
        // Mirroring flips the frame's place within the animation's width as well as its pixels.
        // With width 100, offset 10 and frame width 30 the left edge moves from 10 to 60, leaving
        // the same 10 pixels on the other side.
        const int left =
                atX + (mirrored ? animationWidth - frame.offsetX - frame.width : frame.offsetX);
        const int top = atY + frame.offsetY;
        Dovra::IntRect dest(left, top, frame.width, frame.height);
        if (scaled) {
            // Scales about the point (px, py) inside the frame, which keeps its screen position.
            // With left 100, px 20 and scale 2 the new left is 80, and the point stays at 80 + 40
            // = 120.
            dest = Dovra::IntRect(static_cast<int>(left + px - px * scale),
                                  static_cast<int>(top + py - py * scale),
                                  static_cast<int>(frame.width * scale),
                                  static_cast<int>(frame.height * scale));
        }
        g.DrawImageMirrorable(image, dest, source, mirrored);
        if (highlight) {
            // The highlight is a second, faint white pass added on top. Its colour and tint are
            // undone at once, or the next repeated copy would lose the part's own tint.
            const Dovra::RgbaColor passColor = g.GetColor();
            const bool passTint = g.GetTintImages();
            g.SetDrawMode(Dovra::DrawMode::Additive);
            g.SetColor(Dovra::RgbaColor(255, 255, 255, 50));
            g.SetTintImages(true);
            g.DrawImageMirrorable(image, dest, source, mirrored);
            g.SetDrawMode(Dovra::DrawMode::Normal);
            g.SetColor(passColor);
            g.SetTintImages(passTint);
        }
        atX += repeatStepX;
        atY += repeatStepY;
    }
    g.SetColor(savedColor);
    g.SetTintImages(savedTint);
}

Dovra::IntPoint QCItemPart::GetFramePos() const {
    Dovra::IntPoint at;
    if (player) {
        at = PartScreenPos(*owner, offsX, offsY);
        AnmFrame frame;
        if (AnmAnimation* animation = player->GetAnimation();
            animation != nullptr && player->GetFrame(frame)) {
            at.x += animation->width - frame.offsetX - frame.width;
            at.y += frame.offsetY;
        }
    }
    at.x += scalePoint.x;
    at.y += scalePoint.y;
    return at;
}

// Only records the request; Draw renders the text image when it is next needed. An empty text
// switches back to the animation and leaves the old text and size stored.
void QCItemPart::SetText(const std::u16string& newText, int width, int height) {
    textDirty = true;
    if (!newText.empty()) {
        textOn = true;
        text = newText;
        textWidth = width;
        textHeight = height;
    } else {
        textOn = false;
    }
}

void QCItemPart::SendEvent(const std::string& eventName) {
    if (effect) effect->SendEvent(eventName);
}

void QCItemPart::AddTrailGhost() {
    if (!player) {
        return;
    }
    // Takes a snapshot of the frame and its screen position, so the ghost stays behind while the
    // item moves on. Without a current frame no ghost is added.
    AnmFrame frame;
    AnmAnimation* animation = player->GetAnimation();
    if (animation == nullptr || !player->GetFrame(frame)) {
        return;
    }
    const Dovra::IntPoint at = PartScreenPos(*owner, offsX, offsY);
    TrailGhost ghost;
    ghost.image = animation->image;
    ghost.animationWidth = animation->width;
    ghost.frame = frame;
    ghost.x = at.x + effectOffset.x;
    ghost.y = at.y + effectOffset.y;
    ghost.life = TRAIL_LIFE;
    trail.push_back(std::move(ghost));
}

void QCItemPart::AgeTrailGhosts(float amount) {
    // Life is also the opacity on a scale of 255, so ageing fades the ghost. A life of 100 aged by
    // 40 goes to 60, then 20, and at -20 the ghost is removed.
    for (TrailGhost& ghost : trail) ghost.life -= amount;
    std::erase_if(trail, [](const TrailGhost& ghost) { return ghost.life <= 0.0f; });
}

QCItemPart* QCItemPart::GetParentPartOf() const {
    // Looked up by path on each call and not stored, so the parent may be loaded after this part
    // and no pointer to it is kept.
    return parentZ.empty() ? nullptr : FindPartByPath(parentZ);
}

// The same "item:part" form that FindPartByPath takes apart.
std::string QCItemPart::OrderLabel() const { return owner->name + ":" + name; }

void QCItemPart::SetMessageEnabled(const std::string& eventName, bool enabled) {
    if (effect) effect->SetMessageEnabled(eventName, enabled);
}

bool QCItemPart::IsMessageEnabled(const std::string& eventName) const {
    // False also when there is no effect, so ask HasMessage to tell a missing message from a
    // disabled one.
    return effect && effect->IsMessageEnabled(eventName);
}

bool QCItemPart::HasMessage(const std::string& eventName) const {
    return effect && effect->HasMessage(eventName);
}

QCItemPart* FindPartByPath(const std::string& path) {
    const size_t colon = path.find(':');
    if (colon == std::string::npos) {
        return nullptr;
    }
    // Splits at the first colon: "desk:lamp" finds the first part "lamp" of the item "desk", and
    // further colons belong to the part name. Each half is cut to 127 characters, so a longer name
    // is looked up by its cut form. An unknown item or part gives null.
    QCItem* item = FindItem(path.substr(0, colon).substr(0, 127));
    return item != nullptr ? item->FindPart(path.substr(colon + 1).substr(0, 127), 0) : nullptr;
}
