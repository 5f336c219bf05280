#pragma once
// The survival café choice, built from the dialog "survival_menu" of "cfg\ui.xml" on the loading
// thread. So far the board is the dialog itself; its own children and behaviour come with the
// screen.

#include "engine/QCDialog.h"

class QCBoard_Survival : public QCDialog {
public:
    QCBoard_Survival(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "survival_menu");
    }
};
