/*
 * Fills the engine board's hooks with the café game's rules and links the bonus, the mini-game,
 * the tutorial, the HUD and the screens. OnGameConfig and OnLevelConfig load the parameters,
 * OnLevelStart resets the run and shows the HUD and the briefing, then frames, clicks, level
 * events and money changes drive play until IsLevelOver holds. The bonus feeds the mini-game row
 * through FeedMiniGame, and a chain pays back through ApplyMiniGameResult. OnLevelEnd reaches
 * FinishDay at once or by way of the upgrade screen. The survival flag decides which goals, texts,
 * upgrades and end screens apply.
 */
#include "game/play/QCBoard_Game3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/board/LevelEvent.h"
#include "engine/board/PersonDef.h"
#include "engine/board/QCMoveItem.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundBank.h"
#include "engine/scene/QCPickItem.h"
#include "game/base/BoardLinks.h"
#include "game/base/GameServices.h"
#include "game/base/GameSounds.h"
#include "game/base/MessageBoxes.h"
#include "game/cafe/GameTables.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/TutorialScript.h"
#include "game/player/QCPref.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/VirtualKeys.h"

QCBoard_Game3* Game3Instance = nullptr;

namespace {

// The last day of the first and the second café.
constexpr int FIRST_CAFE_LAST_DAY = 15;
constexpr int SECOND_CAFE_LAST_DAY = 35;
// Names, skins: narrow, at most 127 characters.
constexpr int NAME_SIZE = 128;

void LogBoard(const std::string& text) {
    win32::OutputDebugStringA(("Game: " + text + "\n").c_str());
}

// The value of a narrow attribute, or empty when it is missing.
std::string NarrowAttribute(const XmlNode& node, const char16_t* name) {
    // Zeroed, so the text is terminated even before the read; a missing node or attribute gives an
    // empty string, which UpgradeKindOf turns into UPGRADE_NONE.
    char text[NAME_SIZE] = {};
    if (!node || !XmlGetAttrString(node, name, text, sizeof text, win32::CP_ACP)) {
        return {};
    }
    return text;
}

// The match is exact and case-sensitive. Any other text, the empty one included, means no upgrade:
// LoadUpgradeStages skips such a stage, and OnLevelEnd offers nothing on such a day.
int32_t UpgradeKindOf(const std::string& text) {
    if (text == "func") {
        return UPGRADE_FUNCTIONAL;
    }
    if (text == "vis") {
        return UPGRADE_VISUAL;
    }
    return UPGRADE_NONE;
}

} // namespace

QCBoard_Game3::QCBoard_Game3(const XmlNode& uiRoot) : tellPlayer(RunMessageBox) {
    bonus.showPopup = [](QCItem* object, int amount, const std::u16string& text) {
        ShowBonusPopup(object, amount, text);
    };
    // The bonus is a member of the board, so the captured pointer stays valid as long as the bonus
    // does. The result of FeedMiniGame is dropped here: a feed the tutorial holds back is not
    // reported to the bonus.
    bonus.feedMiniGame = [this](int stageIndex) { FeedMiniGame(stageIndex); };
    Game3Instance = this;

    // The HUD comes before the mini-game and the tutorial, since both are handed its pointer when
    // they are created.
    hud = new QBoard_Hud(this, engine, uiRoot);
    AddNamedChild("hud", hud);
    // A top-level widget of its own: the game application adds it to the widget manager.
    ownEscapeMenu.reset(CreateEscapeMenu(engine, uiRoot));
    // A second, non-owning pointer: it keeps its value when HandOverEscapeMenu gives the ownership
    // away, so the board can still show and hide the menu.
    escapeMenu = ownEscapeMenu.get();
    upgradeScreen = CreateUpgradeScreen(this, engine, uiRoot);
    if (upgradeScreen != nullptr) {
        AddNamedChild("upgrade", upgradeScreen);
    }
    miniGame = CreateMiniGame(hud, engine, uiRoot);
    briefing = CreateBriefing(this, engine, uiRoot);
    if (briefing != nullptr) {
        AddNamedChild("briefingdlg", briefing);
    }
    tutorial = std::make_unique<TutorialScript>(hud);
}

QCBoard_Game3::~QCBoard_Game3() {
    // Cleared only when it still points here, so destroying an older board does not wipe out the
    // pointer to a newer one.
    if (Game3Instance == this) {
        Game3Instance = nullptr;
    }
    tutorial.reset();
    upgradeCatalogue.Clear();
}

// ---- Widget hooks ----

void QCBoard_Game3::OnKeyUp(int key) {
    QCBoard_Game::OnKeyUp(key);
    if (key != static_cast<int>(win32::VK_ESCAPE)) {
        return;
    }
    const bool menuShown = escapeMenu != nullptr && escapeMenu->visible;
    const bool briefingShown = briefing != nullptr && briefing->visible;
    if (menuShown) {
        escapeMenu->Hide();
        if (briefingShown) {
            briefing->Hide();
        }
    } else if (briefingShown) {
        briefing->Hide();
    } else {
        OpenEscapeMenu();
    }
}

bool QCBoard_Game3::MayOpenEscapeMenu() const {
    // A screen that holds play (the briefing, the upgrade screen, a message box of the day's
    // end, the end countdown) closes on its own terms: the upgrade screen's close finishes the
    // day, so a menu over it could quit past the day's result and leave its pause behind.
    const bool upgradeShown = upgradeScreen != nullptr && upgradeScreen->visible;
    const bool briefingShown = briefing != nullptr && briefing->visible;
    return escapeMenu != nullptr && !escapeMenu->visible && playing && visible && !IsLoading() &&
           !endCountdownRunning && pauseCount <= 0 && !upgradeShown && !briefingShown;
}

bool QCBoard_Game3::OpenEscapeMenu() {
    if (!MayOpenEscapeMenu()) {
        return false;
    }
    escapeMenu->Show();
    return true;
}

void QCBoard_Game3::OnBeforeShow() {
    QCBoard_Game::OnBeforeShow();
    // Indexed by café number, with an unused entry at 0. The range test below must match this
    // table, because GetCafeLevel gives 0 for a career day past the last one.
    static const char* const music[] = {nullptr, "level1", "level2", "level3"};
    const int cafe = GetCafeLevel();
    if (cafe >= 1 && cafe <= 3 && engine != nullptr && engine->Music()) {
        engine->Music()->Play(music[cafe]);
    }
}

void QCBoard_Game3::OnBeforeHide() { QCBoard_Game::OnBeforeHide(); }

// ---- Level hooks ----

bool QCBoard_Game3::IsLevelOver() {
    // Zero lives is still in play. From 3 lives, three losses give 2, 1 and 0, and the run ends
    // with the fourth, at -1.
    if (survival) {
        return lives < 0;
    }
    // Both tests are needed: clients may still be in the café after the last event, and the café
    // may stand empty between two events.
    return !AnyClientInCafe() && events.IsFinished();
}

void QCBoard_Game3::OnLevelStart() {
    goalReached = false;
    expertReached = false;
    bonus.HandleEvent(BONUS_RESET, nullptr);
    hud->SetupForMode(survival);
    MiniGameClear(miniGame);
    // Icons are placed from the left again each level; AchievementStep moves this position on as
    // achievements make their first progress.
    hud->nextAchievementX = QBoard_Hud::FIRST_ACHIEVEMENT_X;
    if (survival) {
        SetTextVariable("normal", events.GetStageGoal());
        // A survival run has no expert figure: its texts name the stage its goal opens.
        SetTextVariable("nextstage", stageCounter + 1);
        pendingUpgradeKinds.clear();
        stageUpgradeCursor = 0;
        survivalUpgradeLevels = UpgradeLevels{};
        lives = SURVIVAL_LIVES;
        hud->SetLives(SURVIVAL_LIVES);
    } else {
        SetTextVariable("normal", goalMoney);
        SetTextVariable("expert", expertMoney);
        // Only a career day loads a tutorial. OnStopPlay clears it, so its restrictions do not
        // carry over into the next level.
        tutorial->Load(loadedLevel);
        achievementCounters = AchievementCounters{};
    }
    SetTextVariable("cafe", GetCafeLevel());
    SetTextVariable("day", survival ? stageCounter : GetDayInCafe());
    // The escape menu's one restart box, asked in both modes, names what it restarts.
    if (engine != nullptr && engine->TextVariables() && engine->Texts()) {
        engine->TextVariables()->SetText(
                "played", engine->Texts()->Get(survival ? "lbl_played_run" : "lbl_played_day"));
    }
    // Shown only after the text variables above are set, so the HUD and the briefing do not open
    // with the previous level's figures.
    hud->Show();
    if (briefing != nullptr) {
        briefing->Show();
    }
}

void QCBoard_Game3::OnLevelEnd() {
    QCPref* prefs = Prefs();
    // Without player data no day counts as the current one, so the upgrade offer is skipped and
    // the day simply finishes.
    const bool currentDay = prefs != nullptr && loadedLevel == prefs->GetProfile().careerDay;
    // Without an upgrade screen nothing would ever finish the day: it finishes at once.
    if (!survival && dayUpgradeKind != UPGRADE_NONE && currentDay && money >= goalMoney &&
        upgradeScreen != nullptr) {
        RunMessageBox("upgrade");
        ShowUpgradeBoard();
        return;
    }
    FinishDay();
}

void QCBoard_Game3::OnStopPlay() {
    hud->Hide();
    hud->ResetDisplays();
    tutorial->Clear();
    pendingUpgradeKinds.clear();
}

void QCBoard_Game3::OnLevelConfig(const XmlNode& sceneRoot, const XmlNode& level) {
    if (survival) {
        // Must come before LoadUpgradeStages, which ends in ApplyUpgrades: otherwise the levels
        // bought in the previous run would be applied to the new one.
        survivalUpgradeLevels = UpgradeLevels{};
    }
    LoadSkinNames(sceneRoot);
    LoadGoalMoney(level);
    LoadUpgradeStages(level);
    LoadLevelOverrides(level);
    if (!survival) {
        LoadAchievementParams(level);
    }
    MiniGameLoadParams(miniGame, level);
}

void QCBoard_Game3::OnLevelUnload() {
    BossInstance = nullptr;
    BonusItemInstance = nullptr;
    // The overridden records outlive the level, so their values are put back here, before another
    // level's configuration saves and replaces them again.
    RestoreLevelOverrides();
    ClearWorkerLinks();
}

void QCBoard_Game3::OnItemClicked(QCPickItem* item) {
    if (item == nullptr || !tutorial->IsObjectAllowed(item->name)) {
        return;
    }
    // The cast gives null both when the scene has no boss and when the boss is not a movable item,
    // so one test covers the two cases.
    auto* boss = dynamic_cast<QCMoveItem*>(BossInstance);
    if (boss == nullptr) {
        LogBoard("no boss in the scene: the click on \"" + item->name + "\" is ignored");
        return;
    }
    boss->QueueTarget(item);
    // Reported only once the target is queued; a refused or ignored click does not advance the
    // tutorial.
    tutorial->OnEvent(TUTORIAL_BOSS_SENT);
}

void QCBoard_Game3::OnFrame() {
    bonus.Update(FrameSeconds);
    tutorial->Update();
}

void QCBoard_Game3::OnGameConfig(const XmlNode& root) {
    LoadPersonDefs(root);
    LoadWorkersConfig(root);
    LoadClientsConfig(root);
    LoadPeriodItemsConfig(root);
    LoadPersParams(root);
    LoadLevelBonusSettings(root);
    bonus.LoadConfig(root, engine != nullptr ? engine->Texts() : nullptr);
    LoadUpgradeCatalogue(root);
}

void QCBoard_Game3::OnClearGameData() {
    ClearPersonDefs();
    ClearWorkersConfig();
    ClearClientsConfig();
    ClearPeriodItemsConfig();
    ClearPersParams();
}

void QCBoard_Game3::OnMoneyChanged() {
    if (survival) {
        return;
    }
    if (!goalReached) {
        // With a goal of 500 and an expert figure of 800, going from 400 to 900 shows the goal
        // splash only. The next change that leaves at least 800 shows the expert splash. The two
        // flags keep each splash to once a level.
        if (money >= goalMoney) {
            hud->ShowGoalSplash();
            goalReached = true;
        }
    } else if (!expertReached && money >= expertMoney) {
        hud->ShowExpertSplash();
        expertReached = true;
    }
}

void QCBoard_Game3::OnStageChanged() {
    hud->ShowGoalSplash();
    SetTextVariable("day", survival ? stageCounter : GetDayInCafe());
    if (survival) {
        SetTextVariable("nextstage", stageCounter + 1);
    }
    // Only the entry at the cursor is compared, so the document must list its stages in rising
    // order, one entry per stage. With entries for stages 3 and 5, stage 3 queues the first kind
    // and moves the cursor, stage 4 does nothing, and stage 5 queues the second.
    if (stageUpgradeCursor < stageUpgrades.size() &&
        stageUpgrades[stageUpgradeCursor].stage == stageCounter) {
        pendingUpgradeKinds.push_back(stageUpgrades[stageUpgradeCursor].kind);
        hud->ShowUpgradeButton(true);
        ++stageUpgradeCursor;
    }
}

// The result tells the engine board whether the event is done with: true takes it off the queue,
// false keeps it to be offered again.
bool QCBoard_Game3::OnLevelEvent(LevelEvent* event) {
    if (event == nullptr) {
        return false;
    }
    if (event->type != "client") {
        // Nothing in the game handles it: kept, it would be offered for ever and hold every
        // later event (and with them the end of a career day, or a survival run's next client).
        LogBoard("level event of type \"" + event->type + "\" has no use; skipped");
        return true;
    }
    // The tutorial is asked first, so no client is spawned while it holds events back. If the
    // spawn itself fails, the event also stays queued for a later try.
    if (!tutorial->IsEventAllowed(TUTORIAL_TRAY_USED) ||
        !SpawnClientForEvent(event, SPAWN_PATIENCE)) {
        return false;
    }
    tutorial->OnEvent(TUTORIAL_CLIENT_SPAWNED);
    return true;
}

// ---- Configuration ----

void QCBoard_Game3::LoadLevelBonusSettings(const XmlNode& root) {
    BonusSettings.Load(root ? root.selectSingleNode(u"level") : XmlNode());
}

void QCBoard_Game3::LoadSkinNames(const XmlNode& sceneRoot) {
    XmlNode param = sceneRoot ? sceneRoot.selectSingleNode(u"param") : XmlNode();
    upgradeSkin = NarrowAttribute(param, u"upgrade_skin");
    defaultSkin = NarrowAttribute(param, u"default_skin");
}

void QCBoard_Game3::LoadGoalMoney(const XmlNode& level) {
    XmlNode params = level ? level.selectSingleNode(u"params") : XmlNode();
    if (params) {
        XmlGetAttrInt(params, u"normal", goalMoney);
        XmlGetAttrInt(params, u"expert", expertMoney);
    }
}

void QCBoard_Game3::LoadUpgradeStages(const XmlNode& level) {
    if (survival) {
        // Emptied first because entries are appended below; without this a new run would still
        // carry the stages of the one before.
        stageUpgrades.clear();
        XmlNodeList list = level ? level.selectNodes(u"stages/stage") : XmlNodeList();
        for (long i = 0; i < list.length(); ++i) {
            XmlNode stage = list.item(i);
            const int32_t kind = UpgradeKindOf(NarrowAttribute(stage, u"upgrade"));
            if (kind == UPGRADE_NONE) {
                continue;
            }
            StageUpgrade entry;
            entry.kind = kind;
            XmlGetAttrInt(stage, u"num", entry.stage);
            stageUpgrades.push_back(entry);
        }
    } else {
        dayUpgradeKind = UpgradeKindOf(NarrowAttribute(level, u"upgrade"));
    }
    ApplyUpgrades();
}

void QCBoard_Game3::LoadAchievementParams(const XmlNode& level) {
    achievementParams.Load(level ? level.selectSingleNode(u"achparams") : XmlNode());
}

// ---- Play ----

bool QCBoard_Game3::FeedMiniGame(int stageIndex) {
    if (!tutorial->IsEventAllowed(TUTORIAL_MINIGAME_PAID)) {
        return false;
    }
    uint8_t flag = 0;
    // A negative type means the tutorial has no scripted item to give, and the row gets a random
    // one for the bonus stage instead. The flag is filled by the call and only passed on with a
    // scripted item.
    const int type = tutorial->NextScriptedItem(flag);
    if (type >= 0) {
        MiniGameAddItem(miniGame, type, flag, false);
    } else {
        MiniGameAddRandomItem(miniGame, stageIndex);
    }
    return true;
}

void QCBoard_Game3::ApplyMiniGameResult(int type, int count) {
    tutorial->OnEvent(TUTORIAL_MINIGAME_PAID);
    switch (type) {
    case CHAIN_COIN: {
        const bool upgraded = GetUpgradeLevel("bonus", "money") != 0;
        // Multiplied in 64 bits and clamped before the narrowing cast, so a large count or cash
        // setting cannot overflow the int that AddMoney takes. A count of 3 at 20 per unit pays
        // 60.
        const int64_t amount =
                static_cast<int64_t>(count) *
                (upgraded ? BonusSettings.bonusCashUpgrade : BonusSettings.bonusCash);
        AddMoney(static_cast<int>(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX)));
        PlaySound("minigame_coin");
        break;
    }
    case CHAIN_CLEAN:
        AddStaminaToWorkers(1, static_cast<float>(count) * BonusSettings.bonusWorkerStamina);
        PlaySound("minigame_clean");
        hud->ShowGlobalClean();
        AchievementStep(achievementParams.clean, achievementCounters.cleanChains, ACHIEVEMENT_CLEAN,
                        count);
        break;
    case CHAIN_ICE: {
        // One value starts both the board's countdown, which does the freezing, and the HUD's own,
        // which hides the display, so the two last equally long.
        const float seconds = static_cast<float>(count) * BonusSettings.iceDuration;
        freezeCountdown.Start(seconds);
        PlaySound("minigame_ice");
        hud->ShowFreeze(seconds);
        AchievementStep(achievementParams.freeze, achievementCounters.freezeChains,
                        ACHIEVEMENT_FREEZE, count);
        break;
    }
    case CHAIN_HAPPY:
        ChangeAllClientsPatience(1, static_cast<float>(count) * BonusSettings.bonusClientStamina);
        PlaySound("minigame_happy");
        AchievementStep(achievementParams.candy, achievementCounters.candyChains, ACHIEVEMENT_CANDY,
                        count);
        break;
    case CHAIN_SPEED:
        speedCountdown.Start(static_cast<float>(count) * BonusSettings.speedDuration);
        PlaySound("minigame_speed");
        break;
    default:
        break;
    }
}

void QCBoard_Game3::AchievementStep(int32_t target, int32_t& counter, int achievement, int count) {
    // A target of 0 means the day does not track this achievement: nothing is shown or counted,
    // and the division below is never reached with 0.
    if (target == 0) {
        return;
    }
    if (QCCandyWidget* icon = hud->AchievementIcon(achievement)) {
        icon->Show();
    }
    const int64_t progress = static_cast<int64_t>(counter) + count;
    if (progress > 0) {
        // All five steps are hidden first, so that only the one chosen below remains visible.
        for (int step = 1; step <= QBoard_Hud::ACHIEVEMENT_STEPS; ++step) {
            if (QCCandyWidget* widget = hud->AchievementStep(achievement, step)) {
                widget->Hide();
            }
        }
        // The first progress of an achievement places it after those that progressed before.
        if (counter == 0) {
            if (QCCandyWidget* icon = hud->AchievementIcon(achievement)) {
                icon->MoveTo(hud->nextAchievementX, 0);
            }
            for (int step = 1; step <= QBoard_Hud::ACHIEVEMENT_STEPS; ++step) {
                if (QCCandyWidget* widget = hud->AchievementStep(achievement, step)) {
                    widget->MoveTo(hud->nextAchievementX, 0);
                }
            }
            // The icon and its steps share one position, so it moves on once per achievement: the
            // first to progress stands at 40, the second at 80, the third at 120.
            hud->nextAchievementX += QBoard_Hud::ACHIEVEMENT_SPACING;
        }
        // Maps progress to steps 1 to 5. With a target of 10, a progress of 7 gives 3.5 and shows
        // step 3, while 1 gives 0.5, which the lower bound raises to step 1. Progress past the
        // target stays at step 5. The clamp comes before the cast, so the value always fits an
        // int.
        const double share = static_cast<double>(progress) * 5.0 / target;
        const int step = static_cast<int>(
                std::clamp(std::trunc(share), 1.0, double(QBoard_Hud::ACHIEVEMENT_STEPS)));
        if (QCCandyWidget* widget = hud->AchievementStep(achievement, step)) {
            widget->Show();
        }
    }
    ++counter;
}

void QCBoard_Game3::LoseLife() {
    if (!survival) {
        return;
    }
    --lives;
    if (lives >= 0) {
        hud->SetLives(lives);
    }
}

void QCBoard_Game3::FinishDay() {
    Hide();
    QCPref* prefs = Prefs();
    if (survival) {
        // Places count from 0, so 0 to 9 are the ten table rows. Without player data the place is
        // 10, which counts as not entered and leads to the survival choice.
        const int place =
                prefs != nullptr ? prefs->InsertScore(true, prefs->GetProfile().Name(), money) : 10;
        const bool entered = place >= 0 && place <= 9;
        QCDialog* next = entered ? scoreTablesScreen : survivalChoiceScreen;
        // Not handed over: the game application's own boards.
        if (next == nullptr) {
            next = SurvivalEndScreen(entered);
        }
        if (next != nullptr) {
            next->Show();
        }
    } else {
        // The expert figure is tested first, since money that meets it normally meets the goal
        // too. With 500 and 800, 650 is DAY_GOAL, 800 is DAY_EXPERT and 499 is DAY_FAILED.
        const int result = money >= expertMoney ? DAY_EXPERT
                           : money >= goalMoney ? DAY_GOAL
                                                : DAY_FAILED;
        ShowDebriefing(money, result, loadedLevel);
    }
    // Saved after the branches above so that a score just inserted is written as well. A failed
    // save is only logged; the next screen is already open and stays.
    if (prefs != nullptr && !prefs->Save()) {
        LogBoard("the day's results could not be saved: " + prefs->ErrorText());
    }
}

// Works from its arguments, not from loadedLevel and survival, so it does not depend on how far
// the failed load got in setting those members.
void QCBoard_Game3::OnLevelUnreadable(int level, bool survivalLevel) {
    LogBoard(std::string(survivalLevel ? "survival cafe " : "career day ") + std::to_string(level) +
             " cannot be read: its level or scene document is missing or "
             "damaged");
    if (tellPlayer != nullptr) {
        tellPlayer("levelfail");
    }
    if (survivalLevel) {
        QCDialog* choice =
                survivalChoiceScreen != nullptr ? survivalChoiceScreen : SurvivalEndScreen(false);
        if (choice != nullptr) {
            choice->Show();
        }
    } else {
        ReturnToCareerBook();
    }
}

// The caller must take ownership of the result. The board goes on using escapeMenu, so the new
// owner has to keep the menu alive while the board can still receive keys.
QCDialog* QCBoard_Game3::HandOverEscapeMenu() { return ownEscapeMenu.release(); }

void QCBoard_Game3::ShowUpgradeBoard() {
    if (upgradeScreen != nullptr) {
        upgradeScreen->Show();
    }
}

// A survival level number is already the café number. Career days 1 to 15 give café 1, 16 to 35
// give 2, 36 to 59 give 3, and later ones 0. There is no lower bound: a day of 0 or less also
// gives 1.
int QCBoard_Game3::CafeOfLevel(int level, bool survivalLevel) {
    if (survivalLevel) {
        return level;
    }
    if (level <= FIRST_CAFE_LAST_DAY) {
        return 1;
    }
    if (level <= SECOND_CAFE_LAST_DAY) {
        return 2;
    }
    return level <= LAST_CAREER_DAY ? 3 : 0;
}

// Counting restarts at 1 in each café: day 16 becomes 1, day 35 becomes 20, day 36 becomes 1 and
// day 59 becomes 24.
int QCBoard_Game3::DayInCafe(int day) {
    if (day <= FIRST_CAFE_LAST_DAY) {
        return day;
    }
    if (day <= SECOND_CAFE_LAST_DAY) {
        return day - FIRST_CAFE_LAST_DAY;
    }
    return day <= LAST_CAREER_DAY ? day - SECOND_CAFE_LAST_DAY : 0;
}

int QCBoard_Game3::GetCafeLevel() const { return CafeOfLevel(loadedLevel, survival); }

// Reads loadedLevel as a career day whatever the mode, which is why callers use stageCounter
// instead during a survival run.
int QCBoard_Game3::GetDayInCafe() const { return DayInCafe(loadedLevel); }

// May return null when there is neither an override nor a game services object, so callers must
// test the result. The board does not own what it points to.
QCPref* QCBoard_Game3::Prefs() const {
    if (prefsOverride != nullptr) {
        return prefsOverride;
    }
    GameServices* game = GetGameServices();
    return game != nullptr ? &game->prefs : nullptr;
}

void QCBoard_Game3::PlaySound(const std::string& name) { PlayGameSound(name); }

void QCBoard_Game3::SetTextVariable(const std::string& name, int value) {
    if (engine != nullptr && engine->TextVariables()) {
        engine->TextVariables()->SetInt(name, value);
    }
}
