#pragma once
// The help pages, built from the dialog "help" of "cfg\ui.xml" on the loading thread. So far the
// board is the dialog itself; its own children and behaviour come with the screen.

#include "engine/QCDialog.h"

class QCBoard_Help : public QCDialog {
public:
    QCBoard_Help(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "help");
    }
};
