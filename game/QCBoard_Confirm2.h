#pragma once
// The keyed message box with a yes and a no button, built from the dialog "dialogbox_2button" of
// "cfg\ui.xml" on the loading thread. So far the board is the dialog itself; its own children and
// behaviour come with the screen.

#include "engine/QCDialog.h"

class QCBoard_Confirm2 : public QCDialog {
public:
    QCBoard_Confirm2(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "dialogbox_2button");
    }
};
