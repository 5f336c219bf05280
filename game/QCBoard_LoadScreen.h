#pragma once
// The loading screen shown while a level loads, built from the dialog "load_screen" of "cfg\ui.xml"
// on the loading thread. So far the board is the dialog itself; its own children and behaviour come
// with the screen.

#include "engine/QCDialog.h"

class QCBoard_LoadScreen : public QCDialog {
public:
    QCBoard_LoadScreen(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "load_screen");
    }
};
