#pragma once
// The boss (class key "boss", published as BossInstance): the walker the player steers. It
// carries at most two things, the first hand (the item's held text) and the second hand: a
// product mask, the wash stand's "wash" or nothing. On reaching an object it takes, throws away,
// washes or serves by the kind of the object (its name), and reports each action to the chain
// bonus: +1 for an action that counts, a reset for one that breaks the chain.
//
// Rules kept here:
// - Four parts named "held_items" draw the carried things (first-hand plate and product,
//   second-hand plate and product, in part order), in front of the body part "boss".
// - The animation follows the move state (0 idle, 1 moving) and the hands; at idle the boss faces
//   "b" and, with empty hands, picks one of two idle variants at random.
// - Cleaning the table of a broken worker keeps the boss busy for the wash time of its persons
//   record (delayed event 4); it walks on only afterwards.
// - The speed upgrade multiplies the walking speed by the record's speed bonus; the speed bonus
//   of the mini-game only draws the afterimage trail.
// - A boss without its persons record, its body part or its four "held_items" parts plays on with
//   what it has (no wash delay, no speed factor, no carried things drawn); the debugger log names
//   what is missing.
// - Main thread only; loaded on the level-loading thread.

#include <memory>
#include <string>

#include "engine/board/QCMoveItem.h"
#include "engine/media/SoundChannel.h"
#include "game/cafe/ProductHands.h"

struct PersParams;

// Where a product taken from a table goes (the same rule decides whether a ready worker hands it
// over and what the boss then does).
enum class BossHand : int {
    None = 0,   // nothing can take it
    First = 1,  // first := first combined with it (just it when the first hand is empty)
    Second = 2, // second := it
    Swap = 3,   // first := second combined with it, second := the old first
};

class QCBoss : public QCMoveItem, public QIProductHands {
public:
    static constexpr const char* WASH = "wash";
    // The delayed event that ends a wash.
    static constexpr int EVENT_WASH_DONE = 4;
    static constexpr int HELD_PART_COUNT = 4;

    QCBoss();
    ~QCBoss() override;

    void Activate(bool on) override;
    void OnEvent(int code) override;
    void OnLevelUnload() override;
    void Update() override;
    bool Interact(QCItem* target, bool testOnly, void* context) override;
    void PlayRandomVariant(const std::string& animation) override;
    void BindPersonDef() override;
    void AfterUpdate() override;
    float GetMoveSpeed() const override;

    // QIProductHands: the first hand is the item's held text.
    const std::string& GetFirstItem() const override { return held; }
    const std::string& GetSecondItem() const override { return secondHand; }
    void SetFirstItem(const std::string& text) override { held = text; }
    void SetSecondItem(const std::string& text) override { secondHand = text; }
    void SetMoveState(int newState);

    // The animation of the current hands for a move state.
    std::string HandsAnimation(int forMoveState) const;
    // The take rule for a table mask and the two hands.
    static BossHand ChooseHand(const std::string& first, const std::string& second,
                               const std::string& mask);

    int moveState = 0;
    bool movingFlag = false;
    std::string secondHand;
    QCItemPart* heldParts[HELD_PART_COUNT] = {nullptr, nullptr, nullptr, nullptr};
    QCItemPart* bodyPart = nullptr;
    std::unique_ptr<SoundChannel> steps;
    PersParams* pers = nullptr;

private:
    // The steps of the reach by the kind of the target; true answers the handshake's test.
    bool ReachMaterial(QCItem* target, bool testOnly);
    bool ReachTrash(QCItem* target, bool testOnly);
    bool ReachTable(QCItem* target, bool testOnly, int* remembered);
    bool ReachClientPlace(QCItem* target, bool testOnly);
    void DrawHand(const std::string& text, QCItemPart* plate, QCItemPart* product, int hand);
};

// The scene's boss (BossInstance of game/cafe/GameTables.h), or null.
QCBoss* SceneBoss();

std::unique_ptr<QCItem> CreateBoss();
// Publishes a boss created by CreateBoss as BossInstance.
void PublishBoss(QCItem* item);
