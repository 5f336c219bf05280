#pragma once
// The day briefing, built from the dialog "briefing_dialog" of "cfg\ui.xml": a picture, the goal
// and expert texts, a settings line and the day's briefing text, and the start button. It opens at
// every day start over the café, pauses the game and is modal while shown; the start button (or
// Escape, which it hands to the play board) closes it.
//
// Rules kept here:
// - Ids by mode, n = the level number: career "briefing_%02d" and "breif_text_l%02d" with the
//   texts "mn04_goal", "mn04_expert", "mn04_ready"; survival "ebriefing_%02d" and
//   "ebreif_text_l%02d" with "mn04_endless_goal", "mn04_endless_expert", "mn04_endless_ready".
//   A picture the image registry lacks falls back to "briefing_00".
// - The text variables "cafe"/"currentcafe" and "day"/"currentday" take the localised text of the
//   café and day numbers ("1", "2", ...). A career day n gives café 1 for n ≤ 15 (day n), 3 for
//   n ≥ 36 (day n − 35), else 2 (day n − 15). A survival level number is the café itself and its
//   day is the survival stage, so the briefing shows the café that is being played.
// - While shown it is raised in its parent, holds the widget manager's modal layer and the
//   keyboard focus; when hidden it is lowered, leaves the layer and gives the focus to the play
//   board.

#include <string>

#include "engine/widgets/QCDialog.h"

class QCButton;
class QCText;

class QCBoard_Briefing : public QCDialog {
public:
    QCBoard_Briefing(EngineServices* engine, const XmlNode& root);

    void OnBeforeShow() override;
    void OnBeforeHide() override;
    void AcquireImages() override;
    void ReleaseImages() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;
    // Escape: the briefing holds the keyboard focus while it is open, so it hands the key to the
    // play board, whose Escape rule closes it.
    void OnKeyUp(int key) override;

    // Fills the page for level number n of the mode; `stage` is the survival stage.
    void FillPage(int level, bool survival, int stage);

    std::string pictureId;
    QCText* goalText = nullptr;
    QCText* expertText = nullptr;
    QCText* settingsText = nullptr;
    QCButton* startButton = nullptr;

private:
    bool layerPushed = false;
};
