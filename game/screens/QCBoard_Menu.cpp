#include "game/screens/QCBoard_Menu.h"

#include "game/app/QCEngine3.h"

QCBoard_Menu::QCBoard_Menu(QCEngine3* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(engine) {
    LoadNamed(root, "global_bkg");
    LoadNamed(root, "menu_bg");
}

QCBoard_Menu::~QCBoard_Menu() = default;

void QCBoard_Menu::AcquireImages() { QCDialog::AcquireImages(); }

void QCBoard_Menu::ReleaseImages() { QCDialog::ReleaseImages(); }
