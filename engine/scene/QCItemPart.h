#pragma once
// One visual layer of a scene item: the animations of one ANM set ("anm\<part name>.anm") or a
// rendered text, drawn with its own offset, tint, alpha, scale about a scale point, left-right
// mirroring, a repeat count and fading trail ghosts.
//
// Rules kept here:
// - Full animation names are the part name, the skin, the orientation (left out for a part named
//   "checkmark") and the short name, concatenated: part "boss", skin "", orientation "br", short
//   name "idle" give "bossbridle".
// - An orientation beginning with 'm' is a mirrored one: "mbr", "mtr", "mtl", "mbl" and "mr" are
//   stored without the 'm' and switch mirroring on; any other orientation switches it off; an empty
//   one leaves mirroring as it is. A "checkmark" part is never mirrored.
// - Drawing (DrawFrame): a mirrored frame sits at animation width - offset x - frame width; a scale
//   further than 0.01 from 1 scales about scale point + scale shift with every coordinate
//   truncated toward zero; a tint colour (0xAARRGGBB, 0 = none) and an alpha below 1 multiply; a
//   hovered item's part is drawn a second time additively with alpha 50. Every repeat draws the
//   same way: the highlight pass gives the colour and tinting back as they were.
// - Text mode: SetText with a non-empty text shows a text image (rebuilt lazily at the next draw)
//   instead of the animation; text colours are packed 0xRRGGBBAA.
// - Effects reach the part through the QCIEffect setters and the parameter block it hands to its
//   item (PartEffectParams); parameter 265 of the part's own effect points at its orientation (a
//   std::string), 266 at its mirror flag, 263 and 264 hold the particle emitter position.
// - A part without a readable set draws nothing (unless in text mode) and plays nothing; the set
//   that failed is named in the debugger log.
// - Loaded on the level-loading thread; everything else on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/effects/QCIEffect.h"
#include "engine/scene/AnmPlayer.h"
#include "engine/scene/ZOrderedPart.h"
#include "framework/base/IntPoint.h"
#include "framework/core/SharedImage.h"

namespace Dovra {
class Graphics;
class Image;
class MemoryImage;
class Font;
} // namespace Dovra

class QCEffect;
class QCItem;

// Pointers into one part through which effect functions drive it.
struct PartEffectParams {
    Dovra::IntPoint* offset = nullptr;     // the effect offset
    float* scale = nullptr;                //
    Dovra::IntPoint* scaleShift = nullptr; // added to the scale point
    float* alpha = nullptr;                //
    bool* visible = nullptr;               //
    bool* noOrientation = nullptr;         //
    uint32_t* textColor = nullptr;         // 0xRRGGBBAA
    uint32_t* subTextColor = nullptr;      // 0xRRGGBBAA
};

// What parameter 256 of an item's or a part's effect points at: up to 16 blocks in part order.
struct ItemPartParamTable {
    static constexpr int MAX_BLOCKS = 16;
    int count = 0;
    bool* activeFlag = nullptr; // the item's active flag; null in a part's own table
    PartEffectParams blocks[MAX_BLOCKS];
};

// A fading copy of an earlier frame; it keeps its image alive while it lasts.
struct TrailGhost {
    Dovra::SharedImageHandle image;
    int animationWidth = 0;
    AnmFrame frame;
    int x = 0;
    int y = 0;
    float life = 0.0f;
};

// Where frame images go when a level unloads; the play board keeps them until the next level has
// loaded its own. Without a sink the images are simply let go.
using FrameImageReleaseSink = std::function<void(Dovra::SharedImageHandle&&)>;
void SetFrameImageReleaseSink(FrameImageReleaseSink sink);

class QCItemPart final : public QCIEffect, public ZOrderedPart, public AnmPlayerOwner {
public:
    static constexpr float TRAIL_LIFE = 70.0f;
    static constexpr size_t MAX_NAME = 259;

    // Hands its parameter block to the owner (QCItem::AddPartParams).
    explicit QCItemPart(QCItem* owner);
    ~QCItemPart();
    QCItemPart(const QCItemPart&) = delete;
    QCItemPart& operator=(const QCItemPart&) = delete;

    // Reads a "part" element, creates the effect and loads the part's animation set.
    void Load(const XmlNode& node);
    // Loads "anm\<set name>.anm"; a set that cannot be read leaves the part without a player.
    // Always true.
    bool LoadAnimSet(const std::string& setName);

    // Effect first ("onshow" / "onhide"); without that message the part sets its visible flag.
    void Show(bool show);
    // Visible, and its item too.
    bool IsShown() const;
    void SetSkin(const std::string& skin);
    void SetOrientation(const std::string& orientation, bool replay);
    std::string FullName(const std::string& shortName) const;
    bool PlayAnim(const std::string& shortName, bool keepTime);
    void PlayRandomVariant(const std::string& shortName);
    // Acquires the images of every animation whose name contains the part's current prefix.
    bool LoadFrameImages();
    // Hands every acquired animation image to the release sink.
    void ReleaseFrameImages();
    float GetAnimLength() const;
    void SetStopFrame(int frame);
    void ClearStopFrame();
    // Clears the stop frame when the current animation's name contains the text.
    void ClearStopFrameOf(const std::string& text);
    bool PauseAnim();
    bool ResumeAnim();
    bool StopAnim();

    void Update();
    void Draw(Dovra::Graphics& g);
    // Draws one frame of an image whose canvas is `animationWidth` wide at (x, y), repeated.
    void DrawFrame(Dovra::Graphics& g, int x, int y, Dovra::Image* image, int animationWidth,
                   const AnmFrame& frame);
    Dovra::IntPoint GetFramePos() const;
    void SetText(const std::u16string& text, int width, int height);
    void SendEvent(const std::string& name);
    void AddTrailGhost();
    void AgeTrailGhosts(float amount);
    QCItemPart* GetParentPartOf() const;

    void SetMessageEnabled(const std::string& name, bool enabled);
    bool IsMessageEnabled(const std::string& name) const;
    bool HasMessage(const std::string& name) const;

    // QCIEffect
    void SetAlpha(float value) override { alpha = value; }
    void SetScale(float value) override { scale = value; }
    void SetVisible(bool value) override { visible = value; }
    void SetScalePointX(int x) override { scalePoint.x = x; }
    void SetScalePointY(int y) override { scalePoint.y = y; }
    void SetOffsetX(int x) override { effectOffset.x = x; }
    void SetOffsetY(int y) override { effectOffset.y = y; }

    // ZOrderedPart
    const Dovra::IntPoint* OrderPoints() const override { return orderPoints; }
    ZOrderedPart* GetParentPart() const override { return GetParentPartOf(); }
    bool HasParentName() const override { return !parentZ.empty(); }
    std::string OrderLabel() const override;

    // AnmPlayerOwner: the item hears that the animation ended.
    void OnAnimationStopped() override;

    QCItem* Owner() const { return owner; }
    AnmPlayer* Player() const { return player.get(); }
    QCEffect* Effect() const { return effect.get(); }
    const std::vector<TrailGhost>& Trail() const { return trail; }

    // The part's state; the game and the effect functions write some of it directly.
    QCItem* owner;
    std::unique_ptr<AnmPlayer> player;
    std::string skin;
    std::string orientation;
    bool noOrientation = false;
    std::map<std::string, std::string> skinMap;
    bool visible = true;
    bool zover = false;
    float scale = 1.0f;
    float alpha = 1.0f;
    Dovra::IntPoint scalePoint;
    std::unique_ptr<QCEffect> effect;
    Dovra::IntPoint scaleShift;
    Dovra::IntPoint effectOffset;
    ItemPartParamTable ownParams;
    bool textOn = false;
    bool textDirty = false;
    std::u16string text;
    Dovra::Font* font = nullptr;
    Dovra::Font* subFont = nullptr;
    int textWidth = 0;
    int textHeight = 0;
    std::unique_ptr<Dovra::MemoryImage> textImage;
    uint32_t textColor = 0;
    uint32_t subTextColor = 0;
    std::vector<TrailGhost> trail;
    uint32_t color = 0; // 0xAARRGGBB, 0 = no tint
    int repeatCount = 1;
    int repeatStepX = 0;
    int repeatStepY = 0;
    std::string name;
    std::string currentAnim;
    std::string parentZ;
    int offsX = 0;
    int offsY = 0;
    Dovra::IntPoint orderPoints[3];
    bool mirror = false;

private:
    void RenderText();
};

// "item:part": the first part of that name of the first item of that name; null without ':' or
// when either is missing.
QCItemPart* FindPartByPath(const std::string& path);
