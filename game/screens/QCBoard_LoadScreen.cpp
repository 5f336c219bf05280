#include "game/screens/QCBoard_LoadScreen.h"

#include "game/app/QCEngine3.h"

QCBoard_LoadScreen::QCBoard_LoadScreen(QCEngine3* engine, const XmlNode& root)
    : QCDialog(nullptr, engine) {
    LoadNamed(root, "load_screen");
}

QCBoard_LoadScreen::~QCBoard_LoadScreen() = default;
