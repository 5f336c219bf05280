/*
 * Creates the message boxes and input blocker and publishes them through globals, which stay null
 * until CreateMessageBoxes runs.
 */
#include "game/MessageBoxes.h"

#include "game/QCBoard_Confirm1.h"
#include "game/QCBoard_Confirm2.h"

QCBoard_Confirm2* ConfirmBox2Instance = nullptr;
QCBoard_Confirm1* ConfirmBox1Instance = nullptr;
QCDialog* InputBlockerDialog = nullptr;

std::vector<QCDialog*> CreateMessageBoxes(QCEngine* engine, const XmlNode& root) {
    ConfirmBox2Instance = new QCBoard_Confirm2(engine, root);
    ConfirmBox1Instance = new QCBoard_Confirm1(engine, root);
    // Built without an XML node, so its bounds are set by hand.
    InputBlockerDialog = new QCDialog(nullptr, engine);
    InputBlockerDialog->SetBounds(0, 0, 800, 600);
    return {ConfirmBox2Instance, ConfirmBox1Instance, InputBlockerDialog};
}
