/*
 * Points Game3Instance at the newest board; destroying an older one leaves it alone.
 */
#include "game/QCBoard_Game3.h"

QCBoard_Game3* Game3Instance = nullptr;

QCBoard_Game3::QCBoard_Game3(const XmlNode&) { Game3Instance = this; }

QCBoard_Game3::~QCBoard_Game3() {
    if (Game3Instance == this) {
        Game3Instance = nullptr;
    }
}
