#pragma once
// The start splash, built from the dialog "splash" of "cfg\ui.xml" on the loading thread. So far
// the board is the dialog itself; its own children and behaviour come with the screen.

#include "engine/QCDialog.h"

class QCBoard_Splash : public QCDialog {
public:
    QCBoard_Splash(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "splash");
    }
};
