#pragma once
// The chain mini-game: a row of bonus items along the HUD, built from the dialog "minigame" of
// "cfg\ui.xml". Each rush chain bonus adds one item at the right; items slide left until they rest
// against their neighbour; three or more resting neighbours of one type pay their bonus through
// the play board and leave the row; a click throws an item away.
//
// Rules kept here:
// - Item types: 0 coin, 1 clean, 2 ice, 3 happy, 4 speed (the chain types of the board's
//   mini-game result). A chain of n items pays count n − 2, once, in the frame it is found; only
//   the first chain from the left is taken per frame.
// - Item widgets come from the pool of children named "tray*" (buttons) and effect elements from
//   "effect_ele*"; they go back to the end of their pool when the item leaves. With a pool empty,
//   adding an item does nothing.
// - The row holds at most 16 items: adding a 17th takes the leftmost away (hidden) and keeps its
//   type pending; pending types come back at the left edge as soon as there is room.
// - Items move by whole pixels: step = trunc(speed × FrameSeconds). At 100 updates a second a
//   speed below 100 pixels per second gives step 0, so items never move and no chain forms; the
//   level's data must give at least 100.
// - The random type skips the avoided type (the type of a single item, or of the last two when
//   they are equal) and walks the others cyclically; when none of them has weight, nothing is
//   added. The generator is replaceable (tests seed their own).
// - LoadParams runs on the level-loading thread while play is stopped and the HUD hidden: it only
//   reads the level's parameters. Everything else runs on the main thread, Clear among them: the
//   row's widgets are in the live tree, so the row of the day before is emptied when the next
//   level starts (the play board's OnLevelStart), after the hand-over.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/media/ImageRegistry.h"
#include "engine/widgets/QCDialog.h"

class QCButton;

class QCMiniGame : public QCDialog {
public:
    enum ItemType : int32_t { Coin = 0, Clean = 1, Ice = 2, Happy = 3, Speed = 4 };
    static constexpr int TYPE_COUNT = 5;
    static constexpr int STEP_COUNT = 40;
    static constexpr int MAX_ITEMS = 16;
    // Why an item leaves the row: 0 taken away, 1 clicked, 2 + type in a chain.
    enum RemoveReason : int { Taken = 0, Clicked = 1, ChainFirst = 2 };
    // Items stand on this line of the dialog.
    static constexpr int ROW_Y = 54;
    // The first item rests here; each next one against the one before (overlapping by a pixel).
    static constexpr int FIRST_TARGET = 15;

    struct Item {
        float x = 0.0f;
        QCCandyWidget* widget = nullptr;
        ImageRef plain;
        ImageRef hover;
        ImageRef effectImage;
        int32_t type = 0;
        QCCandyWidget* effectElement = nullptr;
    };

    // Loads the dialog "minigame" of the UI root.
    QCMiniGame(QCCandyWidget* parent, EngineServices* engine, const XmlNode& root);
    ~QCMiniGame() override;

    void Update() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void AcquireImages() override;
    void ReleaseImages() override;
    void OnButtonClicked(intptr_t buttonId) override;

    // The level's "partparams": weights per bonus stage, the images (first level only), the
    // speed. The row stays as it is (Clear empties it on the main thread).
    void LoadParams(const XmlNode& level);
    void AddItem(int32_t type, bool enabled, bool atFront);
    // An item of a type drawn with the weights of the bonus stage (0 to 39).
    void AddRandomItem(int step);
    // Enables the item at 0-based position n of the row.
    void EnableItem(int n);
    void Clear();
    // Throws away the item of the widget (no reward) with the sound "minigame_hit".
    void ClickItem(QCCandyWidget* widget);

    const std::vector<Item>& Row() const { return row; }
    const std::vector<int32_t>& PendingTypes() const { return pending; }
    size_t FreeItemWidgets() const { return itemPool.size(); }
    size_t FreeEffectElements() const { return effectPool.size(); }
    // The normalised weights of a stage, or null when the stage has none.
    const std::array<float, TYPE_COUNT>* StepWeights(int step) const;

    float speed = 0.0f;
    // A float from 0 to 1 inclusive; by default RandomFloat(0, 1).
    std::function<float()> random;
    // Pays a chain: (type, count = length − 2); the board's mini-game result.
    std::function<void(int32_t type, int32_t count)> payChain;

private:
    void InsertItem(const ImageRef& plain, const ImageRef& hover, const ImageRef& effectImage,
                    int32_t type, bool enabled, bool atFront);
    void RemoveItem(size_t index, int reason);
    void MoveItems(float stepPixels, size_t& runStart, size_t& runLength);

    std::vector<Item> row;
    std::vector<QCCandyWidget*> itemPool;
    std::vector<QCCandyWidget*> effectPool;
    std::vector<int32_t> pending;
    std::map<int, std::array<float, TYPE_COUNT>> weights;
    std::array<ImageRef, TYPE_COUNT> plainImages;
    std::array<ImageRef, TYPE_COUNT> hoverImages;
    std::array<ImageRef, TYPE_COUNT> effectImages;
};
