#pragma once
// The upgrade choice, built from the dialog "upgrade_menu" of "cfg\ui.xml": up to four trays
// ("upgrade_tray*", each with a "button" and a "select" marker) and the panel "upgrade_dialog"
// with the accept button "upgrade", the description, the photo and the medal of the entry chosen.
// It opens at the end of a career day that offers an upgrade and from the HUD's upgrade button in
// survival, pausing the game while shown.
//
// Rules kept here:
// - Opening buys the first entry on offer at once; choosing another returns the one chosen before
//   and buys the new one, so exactly the entry selected when the screen closes stays bought.
//   Choosing the selected entry again leaves it bought. Nothing offered: no tray, nothing bought.
// - Closing (the accept button) hides the panel and every offered button and tray, resumes the
//   game and, in a career day, finishes the day. Trays beyond the offered count keep the
//   visibility they had.
// - Images: a tray button shows "mn09_char_small_<object>_<name>", the photo
//   "mn09_char_<object>", the medal "mn09_medal_<name>" (hidden when there is no such image);
//   the description is the text "mn09_desc_<object>_<name>".

#include <string>
#include <vector>

#include "engine/widgets/QCDialog.h"

class QCButton;
class QCText;
class UpgradeShop;
struct UpgradeRecord;

class QCBoard_Upgrade : public QCDialog {
public:
    static constexpr int MAX_OFFERED = 4;

    QCBoard_Upgrade(EngineServices* engine, const XmlNode& root, UpgradeShop* shop);

    void OnBeforeShow() override;
    void OnBeforeHide() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    // Makes offered entry i the chosen one and buys it.
    void Select(int i);

    QCCandyWidget* acceptButton = nullptr;
    QCText* description = nullptr;
    QCText* photo = nullptr;
    QCText* medal = nullptr;
    QCCandyWidget* panel = nullptr;
    std::vector<QCCandyWidget*> buttons;
    std::vector<QCCandyWidget*> selectMarkers;
    std::vector<QCCandyWidget*> trays;
    int offeredCount = 0;
    UpgradeRecord* current = nullptr;
    int selected = 0;
    std::vector<UpgradeRecord*> offered;

private:
    UpgradeShop* shop;
};
