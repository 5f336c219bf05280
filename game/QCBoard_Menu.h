#pragma once
// The menu background: two dialogs of the UI document loaded onto one board, the second's
// attributes last, built from the dialog "global_bkg" and "menu_bg" of "cfg\ui.xml" on the loading
// thread. So far the board is the dialog itself; its own children and behaviour come with the
// screen.

#include "engine/QCDialog.h"

class QCBoard_Menu : public QCDialog {
public:
    QCBoard_Menu(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "global_bkg");
        LoadNamed(root, "menu_bg");
    }
};
