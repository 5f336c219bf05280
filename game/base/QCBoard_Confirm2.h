#pragma once
// The keyed message box with a yes and a no button, built from the dialog "dialogbox_2button" of
// "cfg\ui.xml" on the loading thread. RunConfirmBox fills and runs it (game/base/MessageBoxes.h); a
// click on "btn_yes" answers 1, on any other button of the box 0, and hides the box.

#include "engine/widgets/QCDialog.h"

class QCButton;
class QCText;

class QCBoard_Confirm2 : public QCDialog {
public:
    QCBoard_Confirm2(EngineServices* engine, const XmlNode& root);

    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    QCButton* yesButton = nullptr;
    QCButton* noButton = nullptr;
    QCText* firstLine = nullptr;
    QCText* secondLine = nullptr;
    QCText* icon = nullptr;
    int answer;
};
