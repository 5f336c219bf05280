#pragma once
// A worker of the café (class key "worker"): it stands at its table ("table" followed by the
// worker's name after "worker"), is started by the boss, works for its work time, puts its
// product on the table (the table mask, the item's held text) and waits until the boss takes it.
// While it works its tidiness falls; at 0 it breaks down and stays broken until the boss brings
// "wash" to its table or the clean bonus restores it. The table's soiling parts fade in as the
// tidiness falls.
//
// Rules kept here:
// - States: 0 idle, 1 broken, 2 ready, 3 working (WorkerState). SetState follows its table of
//   (kind, current state); a SetState reached while one runs is ignored.
// - Tidiness stays in 0..100. It rises whenever asked; it falls only while the freeze bonus is
//   off and the tutorial lets event 3 through. Soiling alpha = 255 - trunc(tidiness * 2.55).
// - A breakdown keeps the remaining work time: the work countdown is pushed on by every frame
//   the worker stays broken, so it finishes the rest after it is cleaned.
// - A breakdown is counted once, when the worker enters the broken state (the animation cycle
//   sets the broken state again after "switch_idle"; that does not count a second time).
// - A worker without its parameters, its table, or the table's soiling parts is refused at level
//   settings: it stays inactive and the debugger log names what is missing.
// - Workers register by name at load and leave the registry at unload. Main thread only.

#include <memory>
#include <string>

#include "engine/effects/GameClock.h"
#include "engine/media/SoundChannel.h"
#include "engine/scene/QCItem.h"
#include "game/cafe/QIStatSrc.h"

struct WorkerParams;

enum class WorkerState : unsigned {
    Idle = 0,
    Broken = 1,
    Ready = 2,
    Working = 3,
};

class QCWorker : public QCItem, public QIStatSrc {
public:
    QCWorker();
    ~QCWorker() override;

    void Activate(bool on) override;
    void OnAnimFinished(QCItemPart* part, const std::string& animation) override;
    bool IsBusy() const override;
    void SetHovered(const Dovra::IntPoint& mouse, bool on) override;
    void ApplyLevelSettings(const XmlNode& node) override;
    void OnLevelUnload() override;
    void Load(const XmlNode& node) override;
    void Unload() override;
    void Update() override;
    bool Interact(QCItem* other, bool testOnly, void* context) override;
    // Reads the worker's bought upgrade levels and shows their parts.
    void ApplyUpgrade(const std::string& skin) override;

    // QIStatSrc: what the status bubble and the tidiness bar read.
    bool HasStatus() const override;
    bool GetStatValue(float& value) const override;
    bool GetBubbleContent(std::string& content) const override;
    bool GetBubbleStyle(std::string& style) const override;
    bool GetProduct(std::string& product) const override;
    // The tidiness levels of the workers' settings.
    StatBands GetStatBands() const override;

    bool IsFreezeActive() const;
    // The table is empty or already holds the worker's product.
    bool ProductConflicts() const;
    // The work time, multiplied by the upgrade factor while the speed upgrade is bought.
    float GetWorkTime() const;
    // -1 unless working; else the share of the work time left (1 at the start, 0 at the end), 0
    // when the work time is not positive.
    float GetWorkProgress() const override;
    // The new tidiness.
    float ChangeTidiness(float delta);
    void SetState(WorkerState kind);
    // Tidiness + amount, the cleaning part shown playing "activation", and a broken worker starts
    // working again (washing and the clean bonus).
    void Restore(float amount);
    QCItem* FindTable() const;

    // The part of the worker's name after "worker" ("1" for "worker1").
    std::string NameSuffix() const;

    WorkerState state = WorkerState::Idle;
    WorkerParams* params = nullptr;
    float tidiness = 100.0f;
    Countdown workCountdown;
    bool hoverFlag = false;
    bool directFlag = false;
    QCItem* table = nullptr;
    QCItemPart* soilingTable = nullptr;
    QCItemPart* soilingFloor = nullptr;
    QCItemPart* soilingFront = nullptr;
    QCItemPart* cleaning = nullptr;
    QCItemPart* upgradePart1 = nullptr;
    int tidinessUpgradeLevel = 0;
    QCItemPart* upgradePart2 = nullptr;
    int speedUpgradeLevel = 0;
    std::unique_ptr<SoundChannel> beginSound;

private:
    void ApplySoiling();
    // Binds the parameters, the table and the parts; false (with a log line) when any required
    // one is missing.
    bool BindLevelData();
    void Recover();
};

// The soiling tint for a tidiness: white with alpha 255 - trunc(tidiness * 2.55), 0xAARRGGBB.
uint32_t SoilingColor(float tidiness);

// The registered worker of that name, or null.
QCWorker* FindWorker(const std::string& name);
// Kind 1: every active registered worker gains the amount of tidiness, shows its cleaning part
// and, when broken, starts working again. Other kinds do nothing.
void AddStaminaToWorkers(int kind, float amount);

std::unique_ptr<QCItem> CreateWorker();
