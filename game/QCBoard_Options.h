#pragma once
// The options screen, built from the dialog "options" of "cfg\ui.xml" on the loading thread. So far
// the board is the dialog itself; its own children and behaviour come with the screen.

#include "engine/QCDialog.h"

class QCBoard_Options : public QCDialog {
public:
    QCBoard_Options(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "options");
    }
};
