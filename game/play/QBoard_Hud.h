#pragma once
// The head-up display over the café while a day is played (dialog "hud" of "cfg\ui.xml", child
// "hud" of the play board): goal and expert money with their splashes, the day clock (career) or
// the stage clock (survival), survival lives, the achievement progress of a career day, the
// global-clean and freeze displays, the survival upgrade button, the menu button, the tutorial's
// hint pages and background; it hosts the mini-game row (child "minigame").
//
// Rules kept here:
// - Widgets are found by name while the dialog loads (AddNamedChild); a name the document lacks
//   leaves its field null and every operation on it does nothing.
// - The clock frames are the registry's images "hud_watch00", "hud_watch01", ... (day) and
//   "hud_upgrade_00", ... (stage), collected up to the first missing id; they are held only while
//   the HUD is shown. Frame = trunc(progress × (frames − 1)), with the float rounding of the
//   progress forgiven, so the clock turns exactly at the shares k / (frames − 1); with no frames
//   the clocks show nothing.
// - The clocks move only while the HUD is visible and the day clock's own visible flag is set.
//   The career's alarm and "closed" appear once, at the last frame; the survival stage clock is
//   hidden while the board holds upgrade kinds not yet chosen.
// - The freeze display hides itself (and its children) once its countdown has run out.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/effects/GameClock.h"
#include "engine/media/ImageRegistry.h"
#include "engine/widgets/QCDialog.h"

class QBoard_Hud : public QCDialog {
public:
    static constexpr int LIFE_WIDGETS = 4;
    static constexpr int ACHIEVEMENT_ICONS = 4;
    // Achievements 1 to 3 have five step widgets each ("ach_<a>_01" .. "ach_<a>_05").
    static constexpr int STEP_ACHIEVEMENTS = 3;
    static constexpr int ACHIEVEMENT_STEPS = 5;
    // Where the first achievement that progresses is placed, and the distance to the next.
    static constexpr int FIRST_ACHIEVEMENT_X = 40;
    static constexpr int ACHIEVEMENT_SPACING = 40;

    // Loads the dialog "hud" of the UI root, then collects the clock frames from the registry.
    QBoard_Hud(QCCandyWidget* parent, EngineServices* engine, const XmlNode& uiRoot);
    ~QBoard_Hud() override;

    // The HUD's own operations.
    virtual void ShowHintPage(int page, bool show);
    virtual bool IsHintPageShown(int page) const;
    virtual void SetupForMode(bool survival);
    virtual void ResetDisplays();

    // Overrides.
    void Update() override;
    void OnBeforeShow() override;
    void AcquireImages() override;
    void ReleaseImages() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    // Count 0 to 3: the life widget of that count replaces the one shown.
    void SetLives(int count);
    void ShowGoalSplash();
    void ShowExpertSplash();
    void ShowUpgradeButton(bool show);
    void ShowGlobalClean();
    void ShowFreeze(float seconds);

    // The icon ("ach_<a>") and step ("ach_<a>_<nn>", step 1 to 5) widgets of an achievement.
    QCCandyWidget* AchievementIcon(int achievement) const;
    QCCandyWidget* AchievementStep(int achievement, int step) const;

    bool survivalMode = false;
    QCCandyWidget* livesDisplay = nullptr;
    int32_t shownLife = 0;
    QCCandyWidget* lifeWidgets[LIFE_WIDGETS] = {};
    QCCandyWidget* goalSplash = nullptr;
    QCCandyWidget* expertSplash = nullptr;
    QCCandyWidget* careerPart = nullptr;
    QCCandyWidget* survivalPart = nullptr;
    QCCandyWidget* moneyPart = nullptr;
    QCCandyWidget* menuButton = nullptr;
    QCCandyWidget* upgradeButton = nullptr;
    QCCandyWidget* upgradeButtonBack = nullptr;
    QCCandyWidget* goalValue = nullptr;
    QCCandyWidget* expertValue = nullptr;
    QCCandyWidget* goalBackground = nullptr;
    QCCandyWidget* expertBackground = nullptr;
    QCCandyWidget* goalText = nullptr;
    QCCandyWidget* expertText = nullptr;
    QCCandyWidget* goalMoney = nullptr;
    QCCandyWidget* expertMoney = nullptr;
    QCCandyWidget* goalMoneyGhost = nullptr;
    QCCandyWidget* expertMoneyGhost = nullptr;
    QCCandyWidget* alarm = nullptr;
    QCCandyWidget* closed = nullptr;
    bool alarmPending = false;
    std::vector<ImageRef> dayClockFrames;
    std::vector<ImageRef> stageClockFrames;
    int32_t lastClockFrame = -1;
    QCCandyWidget* dayClock = nullptr;
    QCCandyWidget* stageClock = nullptr;
    QCCandyWidget* globalClean = nullptr;
    QCCandyWidget* freezeDisplay = nullptr;
    Countdown freezeCountdown;
    std::map<int, QCCandyWidget*> hintPages;
    QCCandyWidget* tutorialBackground = nullptr;
    QCCandyWidget* achievementIcons[ACHIEVEMENT_ICONS] = {};
    QCCandyWidget* achievementSteps[STEP_ACHIEVEMENTS][ACHIEVEMENT_STEPS] = {};
    int32_t nextAchievementX = FIRST_ACHIEVEMENT_X;
    QCCandyWidget* achievementPanel = nullptr;

private:
    // Collects "<format>" ids 00, 01, ... until the first one the registry lacks.
    void CollectFrames(const char* format, std::vector<ImageRef>& frames);
    void UpdateClocks();
    void UpdateFreeze();
    // The stage (true) or day clock frame list of the current mode.
    std::vector<ImageRef>& ModeFrames() { return survivalMode ? stageClockFrames : dayClockFrames; }
    void ShowClockFrame(QCCandyWidget* clock, ImageRef& frame);
};
