#pragma once
// The game's play board: the one concrete engine play board, reached through Game3Instance. The
// engine board loads a level (a career day "cfg\l<N>.xml", N 1 to 59, or a survival café
// "cfg\e<N>.xml", N 1 to 3), runs the frames, clicks, money and survival stages and calls the
// hooks this class fills: how a day starts and ends, the goal and expert splashes, when a survival
// run is lost, what a level event and a click do, what a mini-game chain pays, and the music.
//
// Rules kept here:
// - One splash per money change: a payment that passes both the goal and the expert money shows
//   the goal splash; the expert splash comes with the next money change that still meets it.
// - Survival: 3 lives; each unsatisfied client costs one; the HUD shows 3 to 0 and keeps "life_0"
//   when the run is lost (lives below 0). Stage upgrades are reached only in document order.
// - A career day ends when no client is in the café and the event queue is finished. A level
//   event of a type the game has no use for is taken off the queue (and logged), so it can never
//   hold the queue, and with it the end of the day or a survival run's next client, for ever.
// - A career day offers its upgrade only when it is the profile's current day and the goal was
//   met; replays of earlier days offer nothing.
// - Configuration: OnGameConfig runs once on the resource-loading thread, OnLevelConfig on the
//   level-loading thread; both only read documents and fill members and parameter tables. Widgets
//   of the board (the HUD, the mini-game row) change on the main thread only: the level's start
//   (OnLevelStart, at the hand-over) empties the mini-game row and sets the HUD up. A
//   missing element or attribute leaves the value as it was (the achievement parameters take
//   their defaults); a worker or client name without a record is skipped.
// - Level overrides save the values they replace and RestoreLevelOverrides (at level unload) puts
//   them back; a record overridden twice in one level keeps the values saved the first time.
//
// The parts of the café built elsewhere (clients, workers, boss, popups, mini-game, screens) are
// reached through game/base/BoardLinks.h. The upgrade catalogue's operations are in
// QCBoard_Game3Upgrades.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/board/QCBoard_Game.h"
#include "engine/effects/GameClock.h"
#include "game/play/AchievementParams.h"
#include "game/play/LevelBonusSettings.h"
#include "game/play/QCBonus.h"
#include "game/play/UpgradeCatalogue.h"
#include "game/play/UpgradeRecord.h"
#include "game/player/ProfileRecord.h"

class LevelEvent;
class QBoard_Hud;
class QCMiniGame;
class QCPickItem;
class QCPref;
class TutorialScript;

// A survival stage that offers an upgrade kind when it is reached.
struct StageUpgrade {
    int32_t stage = 0;
    int32_t kind = UPGRADE_NONE;
};

// The chain types of the mini-game row.
enum MiniGameChain : int32_t {
    CHAIN_COIN = 0,
    CHAIN_CLEAN = 1,
    CHAIN_ICE = 2,
    CHAIN_HAPPY = 3,
    CHAIN_SPEED = 4,
};

// What FinishDay hands the debriefing.
enum DayResult : int32_t {
    DAY_EXPERT = 0,
    DAY_GOAL = 1,
    DAY_FAILED = 2,
};

class QCBoard_Game3 : public QCBoard_Game {
public:
    static constexpr int LAST_CAREER_DAY = 59;
    static constexpr int32_t SURVIVAL_LIVES = 3;
    // The patience a client spawned by a level event starts with.
    static constexpr float SPAWN_PATIENCE = 100.0f;
    // What a level override gives a record's start tidiness or patience when it names none.
    static constexpr float DEFAULT_START_STAMINA = 100.0f;

    // The engine board, the chain bonus, then the HUD, the escape menu, the upgrade screen, the
    // mini-game and the briefing from their dialogs of the UI root, then the tutorial.
    explicit QCBoard_Game3(const XmlNode& uiRoot);
    ~QCBoard_Game3() override;

    // ---- Hooks (engine board and widget) ----
    void OnKeyUp(int key) override;
    void OnBeforeShow() override;
    void OnBeforeHide() override;
    bool IsLevelOver() override;
    void OnLevelStart() override;
    void OnLevelEnd() override;
    void OnStopPlay() override;
    void OnLevelConfig(const XmlNode& sceneRoot, const XmlNode& level) override;
    void OnLevelUnload() override;
    void OnItemClicked(QCPickItem* item) override;
    void OnFrame() override;
    void OnGameConfig(const XmlNode& root) override;
    void OnClearGameData() override;
    void OnMoneyChanged() override;
    void OnStageChanged() override;
    bool OnLevelEvent(LevelEvent* event) override;
    // The day or survival café cannot be played: the player is told in the game's box
    // ("levelfail") and goes back to the career book or the survival choice; nothing is saved.
    void OnLevelUnreadable(int level, bool survival) override;
    void OnPause() override {}
    void OnResume() override {}

    // ---- Configuration ----
    // "level" of the game configuration into BonusSettings.
    void LoadLevelBonusSettings(const XmlNode& root);
    // "param" of the scene root: "upgrade_skin", "default_skin".
    void LoadSkinNames(const XmlNode& sceneRoot);
    // "params" of the level: "normal" → goal money, "expert" → expert money.
    void LoadGoalMoney(const XmlNode& level);
    // Survival: "stages/stage" with "upgrade"; career: the level's "upgrade"; then ApplyUpgrades.
    void LoadUpgradeStages(const XmlNode& level);
    // "override_workers/worker", "override_clients/client" and "override_boss_speed".
    void LoadLevelOverrides(const XmlNode& level);
    void RestoreLevelOverrides();
    // "achparams" of the level (career).
    void LoadAchievementParams(const XmlNode& level);

    // ---- Play ----
    // Feeds the mini-game row for a chain bonus stage; false while the tutorial holds it back.
    bool FeedMiniGame(int stageIndex);
    // A mini-game chain of `type` paid `count` (chain length − 2).
    void ApplyMiniGameResult(int type, int count);
    // Survival: one life less (an unsatisfied client).
    void LoseLife();
    // Hides the board and opens the next screen: score tables or survival choice, or the
    // debriefing; then saves the player data.
    void FinishDay();
    void ShowUpgradeBoard();
    // The escape menu opens only over a day in play that nothing else holds: playing, not
    // paused, no briefing, upgrade screen or end countdown. False when it did not open.
    bool MayOpenEscapeMenu() const;
    bool OpenEscapeMenu();
    // The escape menu the board made, for the widget manager to own from now on; null when it
    // was handed over before.
    QCDialog* HandOverEscapeMenu();
    // The café (1 to 3) of the level; 0 for a career day from 60 on.
    int GetCafeLevel() const;
    // The day within its café (career), 0 from day 60 on.
    int GetDayInCafe() const;
    static int CafeOfLevel(int level, bool survival);
    static int DayInCafe(int day);
    // The player data FinishDay and the upgrade rules use: the game's, or one a test hands over.
    QCPref* Prefs() const;
    void SetPrefs(QCPref* prefs) { prefsOverride = prefs; }

    // ---- Upgrade catalogue and levels (QCBoard_Game3Upgrades.cpp) ----
    // "upgrade/functional" and "upgrade/visual" of the game configuration.
    void LoadUpgradeCatalogue(const XmlNode& root);
    // Points the record's slot at its byte of the levels in use; that byte's value.
    uint8_t ResolveUpgradeSlot(UpgradeRecord& record);
    void ApplyUpgrades();
    // The level of the first record of that object and name; 0 when none matches.
    uint8_t GetUpgradeLevel(const std::string& object, const std::string& name) const;
    void SetUpgradeLevel(UpgradeRecord& record, uint8_t level);
    // The upgrades for sale now (at most 4); their count.
    int ListOfferedUpgrades(std::vector<UpgradeRecord*>& list);
    // The levels in use: the survival run's, else the current profile's.
    UpgradeLevels& CurrentUpgradeLevels();

    // ---- Members ----
    AchievementCounters achievementCounters;
    AchievementParams achievementParams;
    QCBonus bonus;
    std::unique_ptr<TutorialScript> tutorial;
    bool goalReached = false;
    bool expertReached = false;
    int32_t goalMoney = 0;
    int32_t expertMoney = 0;
    std::string upgradeSkin;
    std::string defaultSkin;
    // While it runs, clients' patience and workers' tidiness do not fall.
    Countdown freezeCountdown;
    // While it runs, the boss shows its afterimage trail.
    Countdown speedCountdown;
    int32_t lives = SURVIVAL_LIVES;
    // Owned through the widget tree; null when the screen's dialog or class is missing.
    QCDialog* escapeMenu = nullptr;
    QBoard_Hud* hud = nullptr;
    QCDialog* upgradeScreen = nullptr;
    QCMiniGame* miniGame = nullptr;
    QCDialog* briefing = nullptr;
    // Where a finished survival run goes: the score tables (a place in the top ten) or the
    // survival café choice; set by the game application once its boards exist (null: the game
    // application's boards).
    QCDialog* scoreTablesScreen = nullptr;
    QCDialog* survivalChoiceScreen = nullptr;
    // Tells the player something in the game's one-button box (RunMessageBox); tests answer it.
    int (*tellPlayer)(const std::string& key);
    std::vector<StageUpgrade> stageUpgrades;
    size_t stageUpgradeCursor = 0;
    std::vector<int32_t> pendingUpgradeKinds;
    // The functional and visual upgrade entries (game/play/UpgradeCatalogue.h).
    UpgradeCatalogue upgradeCatalogue;
    UpgradeLevels survivalUpgradeLevels;
    int32_t dayUpgradeKind = UPGRADE_NONE;

private:
    // Shows the achievement's icon and the step its counter reaches, then counts the chain.
    void AchievementStep(int32_t target, int32_t& counter, int achievement, int count);
    void PlaySound(const std::string& name);
    void SetTextVariable(const std::string& name, int value);

    QCPref* prefsOverride = nullptr;
    // The escape menu the board made, until the widget manager takes it.
    std::unique_ptr<QCDialog> ownEscapeMenu;
};

// The game's play board (the same object as GameBoardInstance); set by its constructor, cleared
// by its destructor.
extern QCBoard_Game3* Game3Instance;
