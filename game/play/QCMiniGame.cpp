/*
 * Runs the row of sliding bonus items, from level data to paid chains. LoadParams prepares
 * weights, images and speed; AddRandomItem picks a type and InsertItem dresses a pooled widget and
 * places it at an end of the row. Each Update brings pending types back, moves the row and removes
 * at most one chain. Widgets are borrowed: RemoveItem returns both of an item's widgets to their
 * pools, so each is either in the row or in a pool.
 */
#include "game/play/QCMiniGame.h"

#include <cmath>
#include <cstdio>

#include "engine/base/EngineHelpers.h"
#include "engine/base/EngineServices.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/effects/GameClock.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "framework/render/PixelMath.h"

namespace {

// The effect element's event for each chain type.
const char* const kChainEvents[QCMiniGame::TYPE_COUNT] = {
        "onchaincoin", "onchaincleaning", "onchainice", "onchainhappy", "onchainspeed"};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

QCMiniGame::QCMiniGame(QCCandyWidget* parent, EngineServices* engine, const XmlNode& root)
    : QCDialog(parent, engine), random([] { return RandomFloat(0.0f, 1.0f); }) {
    // Loading from this constructor's body, not the base's, lets virtual calls made meanwhile
    // reach this class's overrides, such as AddNamedChild, which fills the pools.
    LoadNamed(root, "minigame");
}

QCMiniGame::~QCMiniGame() = default;

void QCMiniGame::AddNamedChild(const std::string& name, QCCandyWidget* child) {
    if (StartsWith(name, "tray")) {
        itemPool.push_back(child);
    } else if (StartsWith(name, "effect_ele")) {
        effectPool.push_back(child);
    }
    QCDialog::AddNamedChild(name, child);
}

void QCMiniGame::AcquireImages() {
    QCDialog::AcquireImages();
    for (auto* images : {&plainImages, &hoverImages, &effectImages}) {
        for (ImageRef& image : *images) image.Acquire();
    }
}

void QCMiniGame::ReleaseImages() {
    QCDialog::ReleaseImages();
    for (auto* images : {&plainImages, &hoverImages, &effectImages}) {
        for (ImageRef& image : *images) image.Release();
    }
}

void QCMiniGame::LoadParams(const XmlNode& level) {
    XmlNode params = level ? level.selectSingleNode(u"partparams") : XmlNode();
    for (int step = 0; step < STEP_COUNT; ++step) {
        std::array<float, TYPE_COUNT>& stepWeights = weights[step];
        float sum = 0.0f;
        for (int type = 0; type < TYPE_COUNT; ++type) {
            // Room for any two ints, so no name is ever cut.
            char name[32];
            // Both numbers are 1-based in the data: type 2 at step 0 reads "bonus0301".
            std::snprintf(name, sizeof name, "bonus%02d%02d", type + 1, step + 1);
            std::u16string wide(name, name + std::char_traits<char>::length(name));
            float weight = 0.0f;
            if (params) {
                XmlGetAttrFloat(params, wide.c_str(), weight);
            }
            stepWeights[type] = weight;
            sum += weight;
        }
        // Scales the step's weights to a sum of 1: 2, 1, 1, 0, 0 become 0.5, 0.25, 0.25, 0, 0. An
        // all-zero step is left alone to avoid dividing by zero, and AddRandomItem then adds
        // nothing for it.
        if (sum != 0.0f) {
            for (float& weight : stepWeights) weight /= sum;
        }
    }
    EngineServices* app = engine != nullptr ? engine : GetServices();
    for (int type = 0; type < TYPE_COUNT && app != nullptr && app->Images(); ++type) {
        // A type that already has all three images keeps them; otherwise all three are looked up
        // again. Type 0 uses "bonus0100", "bonus0100_e" and "bonus0100_s".
        if (!plainImages[type].IsEmpty() && !hoverImages[type].IsEmpty() &&
            !effectImages[type].IsEmpty()) {
            continue;
        }
        char id[16];
        std::snprintf(id, sizeof id, "bonus%02d00", type + 1);
        plainImages[type] = app->Images()->Find(id);
        effectImages[type] = app->Images()->Find(std::string(id) + "_e");
        hoverImages[type] = app->Images()->Find(std::string(id) + "_s");
    }
    // Cleared first so that a level without a speed does not inherit the previous level's.
    speed = 0.0f;
    if (params) {
        XmlGetAttrFloat(params, u"speed", speed);
    }
    // The row's widgets belong to the tree the main thread draws: the level's start empties the
    // row there (the board's OnLevelStart), not this loading thread.
}

const std::array<float, QCMiniGame::TYPE_COUNT>* QCMiniGame::StepWeights(int step) const {
    // Uses find because indexing the map would insert an empty entry, which a const method cannot
    // do. Before the first LoadParams every step gives null.
    auto found = weights.find(step);
    return found == weights.end() ? nullptr : &found->second;
}

void QCMiniGame::AddItem(int32_t type, bool enabled, bool atFront) {
    if (type < 0 || type >= TYPE_COUNT) {
        return;
    }
    InsertItem(plainImages[type], hoverImages[type], effectImages[type], type, enabled, atFront);
}

void QCMiniGame::AddRandomItem(int step) {
    const std::array<float, TYPE_COUNT>* stepWeights = StepWeights(step);
    if (stepWeights == nullptr) {
        return;
    }
    // With types 1, 1 at the right end, type 1 is left out of the draw, so the new item cannot
    // complete a three there. With 1, 2 at the end nothing is avoided.
    int avoided = -1;
    if (row.size() == 1) {
        avoided = row.front().type;
    } else if (row.size() >= 2 && row[row.size() - 1].type == row[row.size() - 2].type) {
        avoided = row.back().type;
    }
    float drawable = 0.0f;
    for (int type = 0; type < TYPE_COUNT; ++type) {
        if (type != avoided && (*stepWeights)[type] > 0.0f) {
            drawable += (*stepWeights)[type];
        }
    }
    if (drawable <= 0.0f) {
        return;
    }
    // Walking the types cyclically takes whole rounds of `drawable` off r before the round that
    // draws; they are taken off at once, so the walk is one round whatever the weights.
    float r = random ? random() : 0.0f;
    // With 0.5 drawable, a draw of 0.8 becomes 0.3. A draw of 1.0 leaves 0, which is turned into a
    // full round of 0.5 so that it lands on the last weighted type and not on the first one
    // walked.
    if (r > drawable) {
        r = std::fmod(r, drawable);
        if (r == 0.0f) {
            r = drawable;
        }
    }
    int chosen = -1;
    for (int type = 0; type < TYPE_COUNT; ++type) {
        if (type == avoided) {
            continue;
        }
        // Remembers the last type with weight, so that if rounding leaves r slightly above zero
        // after the walk, a valid type is still chosen. Example: weights 0.5, 0.25, 0.25 with type
        // 0 avoided and r at 0.3 leave 0.05 after type 1, so type 2 is drawn.
        if ((*stepWeights)[type] > 0.0f) {
            chosen = type;
        }
        r -= (*stepWeights)[type];
        if (r <= 0.0f) {
            chosen = type;
            break;
        }
    }
    AddItem(chosen, true, false);
}

void QCMiniGame::InsertItem(const ImageRef& plain, const ImageRef& hover,
                            const ImageRef& effectImage, int32_t type, bool enabled, bool atFront) {
    // True once the row holds 16. Removing the leftmost first also returns its widgets to the
    // pools before the check below. Its type goes to the front of the pending list: if A and then
    // B are pushed out, the list is B, A, and reinserting each at the left edge restores the order
    // A, B.
    if (row.size() > MAX_ITEMS - 1) {
        int32_t pushedOut = row.front().type;
        RemoveItem(0, Taken);
        pending.insert(pending.begin(), pushedOut);
    }
    if (itemPool.empty() || effectPool.empty()) {
        return;
    }
    Item item;
    item.widget = itemPool.front();
    itemPool.erase(itemPool.begin());
    item.effectElement = effectPool.front();
    effectPool.erase(effectPool.begin());
    item.plain = plain;
    item.hover = hover;
    item.effectImage = effectImage;
    item.type = type;

    item.widget->SetDisabled(!enabled);
    if (auto* button = dynamic_cast<QCButton*>(item.widget)) {
        button->SetBackgroundImage(item.plain);
        button->SetStateImage(item.hover, QCButton::Over);
    }
    if (auto* text = dynamic_cast<QCText*>(item.effectElement)) {
        text->SetBackgroundImage(item.effectImage);
    }
    // Kept aside because the item is moved into the row before the widget is shown.
    QCCandyWidget* widget = item.widget;
    // An item put in front starts at the left edge and slides right to its place; one put at the
    // back starts at the dialog's right edge and slides left.
    if (atFront) {
        item.x = 0.0f;
        widget->MoveTo(0, ROW_Y);
        row.insert(row.begin(), std::move(item));
    } else {
        item.x = static_cast<float>(width);
        widget->MoveTo(width, ROW_Y);
        row.push_back(std::move(item));
    }
    widget->Show();
}

void QCMiniGame::RemoveItem(size_t index, int reason) {
    if (index >= row.size()) {
        return;
    }
    // The effect elements of every item up to this one stand where their items are now.
    for (size_t i = 0; i <= index; ++i) {
        row[i].effectElement->MoveTo(row[i].widget->x - 11, row[i].widget->y - 17);
    }
    Item& item = row[index];
    if (reason == Taken) {
        item.widget->Hide();
    } else if (reason == Clicked) {
        item.widget->FireEffectEvent("onclick");
    } else if (reason >= ChainFirst && reason < ChainFirst + TYPE_COUNT) {
        item.widget->FireEffectEvent("onchain");
        // The reason carries the type: 4 less ChainFirst is 2, which fires "onchainice".
        item.effectElement->FireEffectEvent(kChainEvents[reason - ChainFirst]);
    }
    // Returned at the back, so the widgets already waiting are used before this one and its
    // leaving effect has longer to play. This must precede the erase, which invalidates the item
    // reference.
    itemPool.push_back(item.widget);
    effectPool.push_back(item.effectElement);
    row.erase(row.begin() + static_cast<std::ptrdiff_t>(index));
}

void QCMiniGame::EnableItem(int n) {
    if (n >= 0 && static_cast<size_t>(n) < row.size()) {
        row[static_cast<size_t>(n)].widget->SetDisabled(false);
    }
}

void QCMiniGame::Clear() {
    while (!row.empty()) RemoveItem(0, Taken);
    // Types left here would be put back into the row by the next Update.
    pending.clear();
    // An item clicked or chained away leaves through its effect; one whose effect had not ended
    // when the day stopped would still show on the next day's row.
    for (QCCandyWidget* widget : itemPool) {
        widget->SetVisible(false);
    }
    for (QCCandyWidget* widget : effectPool) {
        widget->SetVisible(false);
    }
}

void QCMiniGame::OnButtonClicked(intptr_t buttonId) {
    // The id is read as the widget's address, so an item button has to report its own pointer.
    ClickItem(reinterpret_cast<QCCandyWidget*>(buttonId));
}

void QCMiniGame::ClickItem(QCCandyWidget* widget) {
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i].widget != widget) {
            continue;
        }
        RemoveItem(i, Clicked);
        EngineServices* app = engine != nullptr ? engine : GetServices();
        if (app != nullptr && app->Sounds()) {
            app->Sounds()->Play("minigame_hit");
        }
        // RemoveItem has erased an entry of the row being walked, so the search stops here.
        return;
    }
}

// Moves each item towards its target and looks for a run of equal resting types. The caller passes
// both run values as 0; a returned length below 3 means no chain.
void QCMiniGame::MoveItems(float stepPixels, size_t& runStart, size_t& runLength) {
    const int step = Dovra::pixel::Trunc(stepPixels);
    float target = FIRST_TARGET;
    bool moving = false;
    int32_t runType = -1;
    for (size_t i = 0; i < row.size(); ++i) {
        Item& item = row[i];
        // Exact comparison works because min and max below stop an item precisely on its target.
        // An item that arrives in this frame still counts as moving and joins a run from the next
        // frame. Once one item moves, nothing to its right is counted.
        if (item.x != target) {
            moving = true;
            if (item.x < target) {
                item.x = std::min(item.x + static_cast<float>(step), target);
            } else {
                item.x = std::max(item.x - static_cast<float>(step), target);
            }
            item.widget->MoveTo(Dovra::pixel::Trunc(item.x), ROW_Y);
        } else if (!moving) {
            if (runLength > 0 && item.type == runType) {
                ++runLength;
            } else if (runLength >= 3) {
                // A different type ends a run that is already long enough, so 1, 1, 1, 1, 2
                // reports length 4. Items from here on are not moved in this frame.
                return;
            } else {
                runStart = i;
                runType = item.type;
                runLength = 1;
            }
        }
        // The next item rests one pixel over this one: a widget 40 wide at 15 gives a target of
        // 54. While this item slides, that target shifts with it.
        target = static_cast<float>(item.widget->x + item.widget->width - 1);
    }
}

void QCMiniGame::Update() {
    QCDialog::Update();
    // While a level loads, its loading thread reads the level's parameters (LoadParams); the row
    // waits until the board has taken the level over and emptied it.
    if (GameBoardInstance != nullptr && GameBoardInstance->IsLoading()) {
        return;
    }
    // Checking for room first keeps InsertItem from pushing out another item and refilling the
    // list, so each pass shortens it and the loop ends.
    while (row.size() < MAX_ITEMS && !pending.empty()) {
        int32_t type = pending.front();
        pending.erase(pending.begin());
        AddItem(type, true, true);
    }
    size_t runStart = 0;
    size_t runLength = 0;
    MoveItems(speed * FrameSeconds, runStart, runLength);
    if (runLength < 3) {
        return;
    }
    // Read before the removals below, which shift other items into this position.
    const int32_t type = row[runStart].type;
    if (payChain) {
        // Three items pay a count of 1, five pay 3.
        payChain(type, static_cast<int32_t>(runLength) - 2);
    }
    // The index stays the same because each removal moves the rest of the run one place left.
    for (size_t n = 0; n < runLength; ++n) RemoveItem(runStart, ChainFirst + type);
}
