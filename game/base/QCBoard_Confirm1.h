#pragma once
// The keyed message box with one button, built from the dialog "dialogbox_1button" of
// "cfg\ui.xml" on the loading thread. RunMessageBox fills and runs it (game/base/MessageBoxes.h); a
// click on any of its buttons answers 1 and hides the box.

#include "engine/widgets/QCDialog.h"

class QCButton;
class QCText;

class QCBoard_Confirm1 : public QCDialog {
public:
    QCBoard_Confirm1(EngineServices* engine, const XmlNode& root);

    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    QCButton* yesButton = nullptr;
    QCText* firstLine = nullptr;
    QCText* secondLine = nullptr;
    QCText* icon = nullptr;
    int answer;
};
