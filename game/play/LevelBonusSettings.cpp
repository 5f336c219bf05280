/*
 * Overwrites the shared bonus record field by field from one XML element, without resetting it
 * first, so a second Load keeps earlier values where an attribute is absent.
 */
#include "game/play/LevelBonusSettings.h"

LevelBonusSettings BonusSettings;

void LevelBonusSettings::Load(const XmlNode& level) {
    if (!level) {
        return;
    }
    XmlGetAttrInt(level, u"bonus_cash", bonusCash);
    XmlGetAttrInt(level, u"bonus_cash_upgrade", bonusCashUpgrade);
    XmlGetAttrFloat(level, u"bonus_wstamina", bonusWorkerStamina);
    XmlGetAttrFloat(level, u"bonus_cstamina", bonusClientStamina);
    XmlGetAttrFloat(level, u"bonus_iceagetimeout", iceDuration);
    XmlGetAttrFloat(level, u"bonus_iceagetimeout", speedDuration);
    XmlGetAttrFloat(level, u"client_pause", clientPause);
}
