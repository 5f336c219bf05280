/*
 * Runs the in-game HUD: it binds the layout's widgets to fields by name, switches them between
 * career and survival play, and keeps the clocks and the freeze display current. Widgets are bound
 * as named children are added; a widget absent from the layout stays null, which the show helpers
 * tolerate. ResetDisplays hides what SetupForMode shows, so a reset belongs before the setup. From
 * then on Update drives the clocks from the board's progress, with survivalMode choosing the clock
 * and lastClockFrame sparing needless texture changes.
 */
#include "game/play/QBoard_Hud.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/EngineServices.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "game/base/GameSounds.h"
#include "game/play/QCBoard_Game3.h"

namespace {

// Hint pages are the children named "tutorial<N>".
constexpr char HINT_PAGE_PREFIX[] = "tutorial";
// sizeof also counts the terminating zero, so 9 - 1 gives the 8 letters to compare.
constexpr size_t HINT_PAGE_PREFIX_LENGTH = sizeof HINT_PAGE_PREFIX - 1;
// Scale given to the bonus displays' animated children when they are bound.
constexpr float BONUS_CHILD_SCALE = 4.0f;
// Far above a float share's rounding error times the frame count, far below one frame.
constexpr double CLOCK_ROUNDING = 1e-5;

void SetShown(QCCandyWidget* widget, bool shown) {
    if (widget != nullptr) {
        widget->SetVisible(shown);
    }
}

void ShowWithChildren(QCCandyWidget* widget) {
    if (widget != nullptr) {
        widget->Show();
        widget->ShowChildren();
    }
}

QCCandyWidget* Child(QCCandyWidget* parent, const std::string& name) {
    return parent != nullptr ? parent->FindChild(name) : nullptr;
}

void ScaleChild(QCCandyWidget* parent, const std::string& name) {
    if (QCCandyWidget* child = Child(parent, name)) {
        child->SetScale(BONUS_CHILD_SCALE);
    }
}

} // namespace

QBoard_Hud::QBoard_Hud(QCCandyWidget* parent, EngineServices* engine, const XmlNode& uiRoot)
    : QCDialog(parent, engine) {
    LoadNamed(uiRoot, "hud");
    CollectFrames("hud_watch%02d", dayClockFrames);
    CollectFrames("hud_upgrade_%02d", stageClockFrames);
}

QBoard_Hud::~QBoard_Hud() = default;

// Fills the list with consecutively numbered images from 00 and stops at the first gap: with 00 to
// 11 present and 12 missing it holds 12 frames, even if 13 exists. Without an image store the list
// stays empty, and UpdateClocks then has nothing to draw.
void QBoard_Hud::CollectFrames(const char* format, std::vector<ImageRef>& frames) {
    frames.clear();
    if (engine == nullptr || !engine->Images()) {
        return;
    }
    for (int i = 0; i < 100; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, format, i);
        ImageRef frame = engine->Images()->Find(id);
        if (frame.IsEmpty()) {
            break;
        }
        frames.push_back(frame);
    }
}

// Binds a part and its inner widgets the moment the part is added, so the part must already
// contain its own children; one added to it later would not be found.
void QBoard_Hud::AddNamedChild(const std::string& name, QCCandyWidget* child) {
    QCDialog::AddNamedChild(name, child);
    if (name == "right_part") {
        goalValue = Child(child, "goal_value");
        expertValue = Child(child, "expert_value");
        goalBackground = Child(child, "goal_bkg");
        expertBackground = Child(child, "expert_bkg");
        goalText = Child(child, "goal_text");
        expertText = Child(child, "expert_text");
        goalMoney = Child(child, "money_goal_value");
        expertMoney = Child(child, "money_expert_value");
        goalMoneyGhost = Child(child, "money_goal_value_ghost");
        expertMoneyGhost = Child(child, "money_expert_value_ghost");
        moneyPart = child;
    } else if (name == "left_part") {
        careerPart = child;
        alarm = Child(child, "alarm");
        closed = Child(child, "closed");
        // Both left parts have a child called "clock"; searching inside the part is what keeps the
        // day clock and the stage clock apart.
        dayClock = Child(child, "clock");
    } else if (name == "left_survival_part") {
        survivalPart = child;
        upgradeButton = Child(child, "upgrade_btn");
        upgradeButtonBack = Child(child, "upgrade_back");
        stageClock = Child(child, "clock");
    } else if (name == "achievments") {
        achievementPanel = child;
        for (int a = 1; a <= ACHIEVEMENT_ICONS; ++a) {
            char id[16];
            std::snprintf(id, sizeof id, "ach_%01d", a);
            achievementIcons[a - 1] = Child(child, id);
        }
        // Names count from 1 and the arrays from 0, so "ach_2_03" lands in achievementSteps[1][2].
        for (int a = 1; a <= STEP_ACHIEVEMENTS; ++a) {
            for (int s = 1; s <= ACHIEVEMENT_STEPS; ++s) {
                char id[16];
                std::snprintf(id, sizeof id, "ach_%d_%02d", a, s);
                achievementSteps[a - 1][s - 1] = Child(child, id);
            }
        }
    } else if (name == "survival_life") {
        livesDisplay = child;
        for (int i = 0; i < LIFE_WIDGETS; ++i) {
            lifeWidgets[i] = Child(child, "life_" + std::to_string(i));
        }
    } else if (name == "globalclean") {
        globalClean = child;
        ScaleChild(child, "globalcleaning");
    } else if (name == "freeze") {
        freezeDisplay = child;
        ScaleChild(child, "step_1");
        ScaleChild(child, "step_2");
        ScaleChild(child, "step_3");
    } else if (name == "menu_btn") {
        menuButton = child;
    } else if (name == "goal_splash") {
        goalSplash = child;
    } else if (name == "expert_splash") {
        expertSplash = child;
    } else if (name == "tutor_bg") {
        tutorialBackground = child;
    } else if (name.compare(0, HINT_PAGE_PREFIX_LENGTH, HINT_PAGE_PREFIX) == 0) {
        // The number after the prefix becomes the page key: "tutorial12" is page 12. With no
        // digits atoi gives 0, and a repeated number replaces the earlier widget.
        hintPages[std::atoi(name.c_str() + HINT_PAGE_PREFIX_LENGTH)] = child;
    }
}

// ---- Modes and displays ----

void QBoard_Hud::SetupForMode(bool survival) {
    survivalMode = survival;
    // -1 differs from the frames of a running clock, so the next clock update draws even if the
    // new day starts on the frame last shown. The flag below re-arms the end-of-day alarm.
    lastClockFrame = -1;
    alarmPending = true;
    // Only the goal row appears at the start; in career play the expert row replaces it in
    // ShowGoalSplash.
    for (QCCandyWidget* widget :
         {goalBackground, goalText, goalValue, goalMoney, goalMoneyGhost, moneyPart}) {
        SetShown(widget, true);
    }
    if (survival) {
        SetShown(livesDisplay, true);
        SetShown(survivalPart, true);
    } else {
        // The other mode's part is not hidden here; that is left to ResetDisplays.
        SetShown(careerPart, true);
    }
}

void QBoard_Hud::ResetDisplays() {
    for (int i = 0; i < 3; ++i) {
        SetShown(lifeWidgets[i], false);
    }
    shownLife = 0;
    SetShown(careerPart, false);
    SetShown(survivalPart, false);
    for (QCCandyWidget* splash : {goalSplash, expertSplash}) {
        if (splash != nullptr) {
            splash->SetVisible(false);
            // The splashes are shown together with their children, so the children have to be
            // hidden as well.
            splash->HideChildren();
        }
    }
    for (QCCandyWidget* widget :
         {goalValue, expertValue, goalBackground, expertBackground, goalText, expertText, goalMoney,
          expertMoney, goalMoneyGhost, expertMoneyGhost}) {
        SetShown(widget, false);
    }
    SetShown(livesDisplay, false);
    SetShown(upgradeButton, false);
    SetShown(upgradeButtonBack, false);
    SetShown(moneyPart, false);
    for (auto& [page, widget] : hintPages) {
        SetShown(widget, false);
    }
}

void QBoard_Hud::SetLives(int count) {
    // After a reset shownLife is 0, so SetLives(2) hides widget 0 and shows widget 2. A count out
    // of range leaves the display as it is.
    if (count < 0 || count >= LIFE_WIDGETS || count == shownLife) {
        return;
    }
    SetShown(lifeWidgets[shownLife], false);
    SetShown(lifeWidgets[count], true);
    shownLife = count;
}

void QBoard_Hud::ShowGoalSplash() {
    ShowWithChildren(goalSplash);
    PlayGameSound("goal");
    // Career play moves on from the goal to the expert target, so the rows are swapped; survival
    // keeps the goal row. moneyPart stays visible because both rows sit inside it.
    if (!survivalMode) {
        for (QCCandyWidget* widget :
             {goalBackground, goalValue, goalText, goalMoney, goalMoneyGhost}) {
            SetShown(widget, false);
        }
        for (QCCandyWidget* widget :
             {expertBackground, expertValue, expertText, expertMoney, expertMoneyGhost}) {
            SetShown(widget, true);
        }
    }
}

void QBoard_Hud::ShowExpertSplash() {
    ShowWithChildren(expertSplash);
    PlayGameSound("expert");
}

void QBoard_Hud::ShowUpgradeButton(bool show) {
    SetShown(upgradeButton, show);
    SetShown(upgradeButtonBack, show);
}

void QBoard_Hud::ShowGlobalClean() { ShowWithChildren(globalClean); }

void QBoard_Hud::ShowFreeze(float seconds) {
    // The countdown has to be running by the next update, because UpdateFreeze hides a visible
    // freeze display whose countdown is not.
    freezeCountdown.Start(seconds);
    ShowWithChildren(freezeDisplay);
}

void QBoard_Hud::ShowHintPage(int page, bool show) {
    auto found = hintPages.find(page);
    // An unknown page returns before anything is hidden, so the hint on screen stays.
    if (found == hintPages.end()) {
        return;
    }
    // One hint at a time: a new hint takes the place of the one shown before, so panels never
    // stack over each other.
    if (show) {
        for (const auto& [other, widget] : hintPages) {
            if (other != page && widget != nullptr && widget->visible) {
                SetShown(widget, false);
            }
        }
    }
    SetShown(found->second, show);
}

bool QBoard_Hud::IsHintPageShown(int page) const {
    auto found = hintPages.find(page);
    return found != hintPages.end() && found->second != nullptr && found->second->visible;
}

QCCandyWidget* QBoard_Hud::AchievementIcon(int achievement) const {
    // Achievements are numbered from 1, as in the Achievement enum; other numbers outside the icon
    // range give null.
    return achievement >= 1 && achievement <= ACHIEVEMENT_ICONS ? achievementIcons[achievement - 1]
                                                                : nullptr;
}

QCCandyWidget* QBoard_Hud::AchievementStep(int achievement, int step) const {
    if (achievement < 1 || achievement > STEP_ACHIEVEMENTS || step < 1 ||
        step > ACHIEVEMENT_STEPS) {
        return nullptr;
    }
    return achievementSteps[achievement - 1][step - 1];
}

// ---- Overrides ----

void QBoard_Hud::Update() {
    QCDialog::Update();
    // While the HUD is hidden neither the clocks nor the freeze display change; they catch up at
    // the first update after it is visible again.
    if (!visible) {
        return;
    }
    UpdateClocks();
    UpdateFreeze();
}

// Sets the frame as the background over the clock's full bounds, through whichever call its real
// type offers. A widget that is neither a text nor a dialog is left unchanged.
void QBoard_Hud::ShowClockFrame(QCCandyWidget* clock, ImageRef& frame) {
    const Dovra::IntRect whole{0, 0, clock->boundsWidth, clock->boundsHeight};
    if (auto* text = dynamic_cast<QCText*>(clock)) {
        text->SetBackgroundTexture(0, frame, whole);
    } else if (auto* dialog = dynamic_cast<QCDialog*>(clock)) {
        dialog->SetBackgroundTexture(frame, whole);
    }
}

void QBoard_Hud::UpdateClocks() {
    if (dayClock == nullptr || !dayClock->visible) {
        return;
    }
    const float progress = GameBoardInstance != nullptr ? GameBoardInstance->GetLevelProgress() : 0;
    std::vector<ImageRef>& frames = ModeFrames();
    // This must come before the size is used: size() - 1 on an empty list would wrap to a huge
    // unsigned number.
    if (frames.empty()) {
        return;
    }
    // The share k / (frames − 1) shows frame k: a float share can lie just below it, which a
    // plain truncation would turn into frame k − 1, so that much rounding is forgiven.
    const int frame = static_cast<int>(
            std::floor(static_cast<double>(progress) * static_cast<double>(frames.size() - 1) +
                       CLOCK_ROUNDING));
    const int lastFrame = static_cast<int>(frames.size()) - 1;
    // With 11 frames, a progress of 0.7f times 10 is about 6.9999999, and the allowance lifts it
    // to frame 7. A progress of 1.2 gives frame 12, which is clamped to index 10 for drawing,
    // while lastClockFrame keeps the unclamped 12.
    const int shown = frame < 0 ? 0 : frame > lastFrame ? lastFrame : frame;
    if (survivalMode) {
        // The stage clock is hidden while upgrades wait to be chosen. Returning before
        // lastClockFrame is stored means a frame change during the wait is still noticed
        // afterwards.
        if (Game3Instance != nullptr && !Game3Instance->pendingUpgradeKinds.empty()) {
            SetShown(stageClock, false);
            return;
        }
        if (frame != lastClockFrame && stageClock != nullptr) {
            ShowClockFrame(stageClock, frames[static_cast<size_t>(shown)]);
            stageClock->SetVisible(true);
        }
        lastClockFrame = frame;
        return;
    }
    if (frame != lastClockFrame) {
        ShowClockFrame(dayClock, frames[static_cast<size_t>(shown)]);
    }
    lastClockFrame = frame;
    if (frame + 1 != static_cast<int>(frames.size())) {
        SetShown(alarm, false);
    }
    // With 11 frames this is frame 10, reached when progress is 1 within the rounding allowance.
    // Clearing alarmPending limits the alarm and the closed sign to one showing per SetupForMode.
    if (frame == lastFrame && alarmPending) {
        SetShown(alarm, true);
        SetShown(closed, true);
        alarmPending = false;
    }
}

void QBoard_Hud::UpdateFreeze() {
    // The display has no timer of its own; it goes at the first update that finds the countdown
    // finished, children included, as ShowFreeze showed them too.
    if (freezeDisplay != nullptr && freezeDisplay->visible && !freezeCountdown.IsRunning()) {
        freezeDisplay->HideChildren();
        freezeDisplay->Hide();
    }
}

void QBoard_Hud::OnBeforeShow() {
    if (parent != nullptr) {
        parent->RaiseChild(this);
    }
}

void QBoard_Hud::AcquireImages() {
    QCDialog::AcquireImages();
    // ReleaseImages asks ModeFrames() again, so its answer must not change in between, or the
    // frames released would not be the ones acquired here.
    for (ImageRef& frame : ModeFrames()) {
        frame.Acquire();
    }
    if (survivalMode) {
        SetShown(achievementPanel, false);
        return;
    }
    SetShown(closed, false);
    for (QCCandyWidget* icon : achievementIcons) {
        SetShown(icon, false);
    }
    // This icon is shown from the outset, unless the day's settings turn the achievement off with
    // 0. With no play board to ask, it is shown as well.
    if (Game3Instance == nullptr || Game3Instance->achievementParams.noBroke != 0) {
        SetShown(AchievementIcon(ACHIEVEMENT_NO_BREAKDOWN), true);
    }
    for (auto& steps : achievementSteps) {
        for (QCCandyWidget* step : steps) {
            SetShown(step, false);
        }
    }
}

void QBoard_Hud::ReleaseImages() {
    QCDialog::ReleaseImages();
    for (ImageRef& frame : ModeFrames()) {
        frame.Release();
    }
}

void QBoard_Hud::OnButtonClicked(intptr_t buttonId) {
    // A button's id is its own address (as a QCButton).
    auto isButton = [buttonId](QCCandyWidget* widget) {
        // The cast comes before the comparison because the id is the address of the QCButton
        // object, which may differ from the widget pointer's address under multiple inheritance. A
        // null widget or one that is no button never matches.
        auto* button = dynamic_cast<QCButton*>(widget);
        return button != nullptr && buttonId == reinterpret_cast<intptr_t>(button);
    };
    if (Game3Instance == nullptr) {
        return;
    }
    if (isButton(menuButton)) {
        Game3Instance->OpenEscapeMenu();
    } else if (isButton(upgradeButton)) {
        Game3Instance->ShowUpgradeBoard();
    }
}
