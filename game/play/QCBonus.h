#pragma once
// The rush chain bonus: each action of the boss that continues a chain lengthens it by one; a pause
// as long as the rush timeout, or an action that breaks the chain, starts it over. When the length
// reaches a configured stage's action, that stage becomes current and fires; every further action
// of the same chain fires the current stage again until the next stage is reached.
//
// Rules kept here:
// - The first stage (in configuration order) whose action equals the new length becomes current:
//   of two stages with the same action the first wins, and a stage with action 0 is never reached.
// - Update adds the frame's seconds (0 while the game is paused) and resets the chain once the
//   timer reaches the timeout; with a timeout of 0 the first frame after each action resets it, so
//   only stages of action 1 ever fire.
// - Firing shows the stage's popup over the action's object (none without an object) and feeds
//   the mini-game with the stage's index. Both go through the two outputs below, which the play
//   board points at the popup item and its own FeedMiniGame.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"

class QCItem;
class LocTable;

struct BonusStage {
    // Position in the configuration (0 for the first).
    int32_t index = 0;
    // The chain length at which the stage is reached.
    int32_t action = 0;
    // The amount handed to the popup.
    int32_t bonus = 0;
    // The localised text of "loc_str".
    std::u16string text;
};

// What the boss reports.
enum BonusEvent : int32_t {
    BONUS_RESET = 0,
    BONUS_CHAIN_ACTION = 1,
};

class QCBonus {
public:
    QCBonus() = default;
    virtual ~QCBonus() = default;

    // "bonus_config" of the game configuration: "rush_timeout" and every "bonus_stages" child in
    // document order ("action", "bonus" and "loc_str", looked up in `texts` when given).
    void LoadConfig(const XmlNode& root, const LocTable* texts);
    // BONUS_RESET starts over; BONUS_CHAIN_ACTION lengthens the chain; other kinds do nothing.
    void HandleEvent(int kind, QCItem* object);
    // One play frame of `seconds`.
    void Update(float seconds);
    void FireStage(QCItem* object);

    const std::vector<BonusStage>& Stages() const { return stages; }
    // The stage reached last in this chain, or null.
    const BonusStage* CurrentStage() const;
    int32_t ChainCount() const { return chainCount; }
    float RushTimer() const { return rushTimer; }
    float RushTimeout() const { return rushTimeout; }

    // Outputs of a firing stage: the popup over the object (amount, text) and the mini-game feed
    // (stage index). Unset outputs are skipped.
    std::function<void(QCItem* object, int amount, const std::u16string& text)> showPopup;
    std::function<void(int stageIndex)> feedMiniGame;

private:
    void Reset();

    std::vector<BonusStage> stages;
    std::optional<size_t> currentStage;
    int32_t chainCount = 0;
    float rushTimer = 0.0f;
    float rushTimeout = 0.0f;
};
