#pragma once
// What the play board asks of the café's other parts: the clients, the workers, the boss, the
// products and popups, the mini-game and the screens the board owns. Each part's owner defines its
// functions in its own source, in the room of the game where that part lives; the board, which
// lies below the screens, reaches them only through these links.
//
// The override fields are pointers into a parameter record, so the board can save, replace and
// restore a level's overrides without knowing the record's layout.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/XmlAccess.h"

class LevelEvent;
class QCCandyWidget;
class QCDialog;
class EngineServices;
class QCItem;
class QCMiniGame;
class QBoard_Hud;
class QCIUpgrade;

// ---- Workers ----

// A worker type's level override fields (the record's work time, tidiness rates and their saved
// copies, its override mark and its start tidiness).
struct WorkerOverrideFields {
    uint8_t* overridden = nullptr;
    float* workTime = nullptr;
    float* tidinessUp = nullptr;
    float* tidinessDown = nullptr;
    // Work time, tidiness up, tidiness down, as they were before the override.
    float* saved = nullptr;
    float* startTidiness = nullptr;
};

// "workers" of the game configuration.
void LoadWorkersConfig(const XmlNode& root);
// Empties the worker parameter table.
void ClearWorkersConfig();
// Kind 1: every active worker gains `amount` tidiness; other kinds do nothing.
void AddStaminaToWorkers(int kind, float amount);
// Unbinds the worker of every parameter record.
void ClearWorkerLinks();
// False when no worker type has that name.
bool FindWorkerOverrideFields(const std::string& name, WorkerOverrideFields& fields);
void ForEachWorkerOverrideFields(const std::function<void(WorkerOverrideFields&)>& visit);
// A worker type as the upgrade catalogue needs it: its running number (1 for the first worker
// record of the configuration) and the worker of the current level linked to it (none: null).
struct UpgradeWorkerLink {
    int number = 0;
    QCIUpgrade* worker = nullptr;
};

// The upgrade catalogue's view of the worker type of that name: its running number and the worker
// of the current level bound to it (game/play/UpgradeCatalogue.h); false when no worker type has
// it.
bool FindUpgradeWorker(const std::string& name, UpgradeWorkerLink& link);

// ---- Clients ----

// The client money values a level may override, in the order of their attributes.
constexpr int CLIENT_MONEY_VALUES = 7;
inline constexpr const char16_t* ClientMoneyAttributes[CLIENT_MONEY_VALUES] = {
        u"client_money01_g", u"client_money01_y", u"client_money01_r",   u"client_money02_g",
        u"client_money02_y", u"client_money02_r", u"client_losses_money"};

struct ClientOverrideFields {
    uint8_t* overridden = nullptr;
    float* patienceSpeed = nullptr;
    // green, yellow, red of the first and the second money set, then the loss.
    int32_t* money[CLIENT_MONEY_VALUES] = {};
    float* savedPatienceSpeed = nullptr;
    int32_t* savedMoney[CLIENT_MONEY_VALUES] = {};
    float* startPatience = nullptr;
};

// "clients" of the game configuration.
void LoadClientsConfig(const XmlNode& root);
void ClearClientsConfig();
// True while a client is in the café.
bool AnyClientInCafe();
// A standing client comes for the event's orders; false when none could come now.
bool SpawnClientForEvent(LevelEvent* event, float patience);
// Kind 1 adds, kind 2 subtracts `amount` patience of every present client with a status.
void ChangeAllClientsPatience(int kind, float amount);
bool FindClientOverrideFields(const std::string& name, ClientOverrideFields& fields);
void ForEachClientOverrideFields(const std::function<void(ClientOverrideFields&)>& visit);

// ---- Products and popups ----

// "period_items" of the game configuration.
void LoadPeriodItemsConfig(const XmlNode& root);
void ClearPeriodItemsConfig();
// A bonus text popup (kind 1) over `item` on the scene's "bonus" item; nothing without one.
void ShowBonusPopup(QCItem* item, int amount, const std::u16string& text);

// ---- Boss ----

struct BossOverrideFields {
    uint8_t* overridden = nullptr;
    float* savedSpeed = nullptr;
};

// "perses/pers" person parameters of the game configuration.
void LoadPersParams(const XmlNode& root);
void ClearPersParams();
// Every person parameter record with that name's override fields; false without one.
bool FindPersOverrideFields(const std::string& name, BossOverrideFields& fields);
void ForEachPersOverrideFields(
        const std::function<void(const std::string& name, BossOverrideFields&)>& visit);

// ---- Mini-game ----

// The mini-game of dialog "minigame", child of the HUD (named "minigame"); null when not built.
QCMiniGame* CreateMiniGame(QBoard_Hud* hud, EngineServices* engine, const XmlNode& uiRoot);
void MiniGameClear(QCMiniGame* game);
// An item of the type, enabled when the flag is not 0, at the front of the row or at its end.
void MiniGameAddItem(QCMiniGame* game, int type, uint8_t flag, bool atFront);
void MiniGameAddRandomItem(QCMiniGame* game, int stageIndex);
// Enables the item at 0-based row position n (a scripted item arrives disabled).
void MiniGameEnableItem(QCMiniGame* game, int n);
// The level's "partparams" (item weights and speed).
void MiniGameLoadParams(QCMiniGame* game, const XmlNode& level);

// ---- Screens ----

// The upgrade choice and the day briefing (children of the board); each null while its screen is
// not built.
QCDialog* CreateUpgradeScreen(QCCandyWidget* board, EngineServices* engine, const XmlNode& uiRoot);
QCDialog* CreateBriefing(QCCandyWidget* board, EngineServices* engine, const XmlNode& uiRoot);
// The escape menu, a top-level widget of its own that the game application adds to the widget
// manager; the caller owns it until then.
QCDialog* CreateEscapeMenu(EngineServices* engine, const XmlNode& uiRoot);
// The career book's debriefing of a finished day (result 0 expert, 1 goal, 2 failed), then the
// career screen shown.
void ShowDebriefing(int money, int result, int level);
// The career book shown again at the day it was left from, without a debriefing: a day that could
// not be played goes back to where it was chosen.
void ReturnToCareerBook();
// The game application's screen after a survival run: the score tables when the run's score
// entered them, else the survival choice; null while the application has none.
QCDialog* SurvivalEndScreen(bool entered);
