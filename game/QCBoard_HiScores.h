#pragma once
// The score tables, built from the dialog "hiscores" of "cfg\ui.xml" on the loading thread. So far
// the board is the dialog itself; its own children and behaviour come with the screen.

#include "engine/QCDialog.h"

class QCBoard_HiScores : public QCDialog {
public:
    QCBoard_HiScores(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "hiscores");
    }
};
