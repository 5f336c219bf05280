/*
 * Loads the "load_screen" dialog from the XML; all behaviour comes from QCDialog.
 */
#include "game/screens/QCBoard_LoadScreen.h"

QCBoard_LoadScreen::QCBoard_LoadScreen(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine) {
    LoadNamed(root, "load_screen");
}

QCBoard_LoadScreen::~QCBoard_LoadScreen() = default;
