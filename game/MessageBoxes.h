#pragma once
// The game's two keyed message boxes and the layer that blocks input below them. They are built
// once on the loading thread and join the widget manager with the boards, before them, on the main
// thread.

#include <vector>

#include "engine/XmlAccess.h"

class QCEngine;
class QCDialog;
class QCBoard_Confirm2;
class QCBoard_Confirm1;

extern QCBoard_Confirm2* ConfirmBox2Instance;
extern QCBoard_Confirm1* ConfirmBox1Instance;
extern QCDialog* InputBlockerDialog;

// Builds the two boxes and the blocker (full screen, hidden) and returns them in the order they
// join the widget manager.
std::vector<QCDialog*> CreateMessageBoxes(QCEngine* engine, const XmlNode& root);
