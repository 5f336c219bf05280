#pragma once
// What a tutorial step acts on: the HUD's hint pages and background, the play board's click queue
// and the mini-game row. The game's own stage (game/play/HudTutorialStage.h) reaches the real HUD
// and board; tests give a recording one.

#include <string>

class TutorialStage {
public:
    virtual ~TutorialStage() = default;
    // Shows or hides hint page "tutorial<page>"; a page without a widget is ignored.
    virtual void ShowHintPage(int page, bool show) = 0;
    // False for a page without a widget, so the script never waits for it.
    virtual bool IsHintPageShown(int page) = 0;
    virtual void ShowBackground(bool show) = 0;
    // Queues a click on the named object as if the player had clicked it.
    virtual void ClickObject(const std::string& name) = 0;
    // Adds a mini-game item at the end of the row.
    virtual void AddMiniGameItem(int type, bool enabled) = 0;
    // Enables the mini-game item at 0-based row position n.
    virtual void EnableMiniGameItem(int n) = 0;
};
