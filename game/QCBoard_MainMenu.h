#pragma once
// The main menu and the profiles, built from the dialog "main_menu" of "cfg\ui.xml" on the loading
// thread. So far the board is the dialog itself; its own children and behaviour come with the
// screen.

#include "engine/QCDialog.h"

class QCBoard_MainMenu : public QCDialog {
public:
    QCBoard_MainMenu(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "main_menu");
    }
};
