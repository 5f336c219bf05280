#pragma once
// The career book, built from the dialog "career_menu" of "cfg\ui.xml" on the loading thread. So
// far the board is the dialog itself; its own children and behaviour come with the screen.

#include "engine/QCDialog.h"

class QCBoard_Career : public QCDialog {
public:
    QCBoard_Career(QCEngine* engine, const XmlNode& root) : QCDialog(nullptr, engine) {
        LoadNamed(root, "career_menu");
    }
};
