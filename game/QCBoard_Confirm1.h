#pragma once
// The keyed message box with one button, built from the dialog "dialogbox_1button" of "cfg\ui.xml"
// on the loading thread. So far the board is the dialog itself; its own children and behaviour come
// with the screen.

#include "engine/QCDialog.h"

class QCBoard_Confirm1 : public QCDialog {
public:
    QCBoard_Confirm1(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "dialogbox_1button");
    }
};
