#pragma once
// A periodic item (class key "period_item"): a pick-up object that becomes ready after a random
// wait and then gives its product ("thing") to the boss; the wait range comes from the
// "period_items/period_item" entry of its name in "cfg\cfg.xml".
//
// Rules kept here:
// - Waiting (0, "idle") -> the wait is over -> "activation" -> ready (1, "ready") -> the boss
//   takes it -> "deactivation" -> waiting again with a new random wait (RandomFloat between the
//   entry's timeout_min and timeout_max).
// - Only a walker named "boss" with a free hand may take it, and only while it is ready.
// - An item whose name has no wait range entry never becomes ready; the debugger log says so
//   when it loads.
// - Two flags shared by every periodic item keep SetState and the animation-finish handling from
//   starting again inside themselves.

#include <memory>
#include <string>

#include "engine/effects/GameClock.h"
#include "engine/scene/QCPickItem.h"

struct PeriodParams {
    float timeoutMin = 0.0f;
    float timeoutMax = 0.0f;
};

enum class PeriodState : int { Waiting = 0, Ready = 1 };

class QCPeriodItem : public QCPickItem {
public:
    void Activate(bool on) override;
    void OnAnimFinished(QCItemPart* part, const std::string& animation) override;
    void Load(const XmlNode& node) override;
    void Update() override;
    bool Interact(QCItem* walker, bool testOnly, void* context) override;

    void SetState(PeriodState kind);

    const PeriodParams* periodParams = nullptr;
    Countdown wait;
    PeriodState state = PeriodState::Waiting;

private:
    void StartWait();
};

// Empties the wait ranges and reads every named "period_item" of the first "period_items" of
// the root; the first entry of a name keeps it.
void LoadPeriodItemsConfig(const XmlNode& root);
void ClearPeriodItemsConfig();
const PeriodParams* FindPeriodParams(const std::string& name);

std::unique_ptr<QCItem> CreatePeriodItem();
