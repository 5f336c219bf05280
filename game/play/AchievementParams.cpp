/*
 * Rebuilds the achievement settings from one XML element; the defaults go in first, so a value
 * from an earlier Load never survives an absent attribute.
 */
#include "game/play/AchievementParams.h"

void AchievementParams::Load(const XmlNode& achparams) {
    *this = AchievementParams{};
    if (!achparams) {
        return;
    }
    XmlGetAttrInt(achparams, u"freeze", freeze);
    XmlGetAttrInt(achparams, u"candy", candy);
    XmlGetAttrInt(achparams, u"clean", clean);
    XmlGetAttrInt(achparams, u"no_broke", noBroke);
    XmlGetAttrInt(achparams, u"bonus_cash", bonusCash);
    XmlGetAttrInt(achparams, u"bonus_super", bonusSuper);
    XmlGetAttrInt(achparams, u"bonus_super_cash", bonusSuperCash);
}
