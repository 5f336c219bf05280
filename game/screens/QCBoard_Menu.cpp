/*
 * Loads two dialogs onto one board and leaves the image work to the base dialog; `game` is null
 * when the engine is not a GameServices.
 */
#include "game/screens/QCBoard_Menu.h"

#include "engine/base/EngineServices.h"
#include "game/base/GameServices.h"

QCBoard_Menu::QCBoard_Menu(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "global_bkg");
    LoadNamed(root, "menu_bg");
}

QCBoard_Menu::~QCBoard_Menu() = default;

void QCBoard_Menu::AcquireImages() { QCDialog::AcquireImages(); }

void QCBoard_Menu::ReleaseImages() { QCDialog::ReleaseImages(); }
