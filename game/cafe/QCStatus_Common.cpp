/*
 * Pairs a status object with the person it describes by swapping the name prefix and keeping the
 * suffix, then moves the object to that person's position.
 */
#include "game/cafe/QCStatus_Common.h"

#include <cstdio>

#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "game/cafe/QIStatSrc.h"
#include "platform/win32/DebugOutput.h"

StatusLink LinkStatusPerson(QCItem& self, const std::string& ownPrefix,
                            const std::string& personPrefix) {
    StatusLink link;
    if (!self.NameStartsWith(ownPrefix)) {
        return link;
    }
    char personName[128];
    // "status_bubble_worker2" with the person prefix "worker" gives "worker2"; a result longer
    // than 127 characters is cut.
    std::snprintf(personName, sizeof personName, "%s%s", personPrefix.c_str(),
                  self.name.c_str() + ownPrefix.size());
    QCItem* person = FindItem(personName);
    // Casting a null person gives null, so a missing item and one of another kind share the branch
    // below.
    auto* source = dynamic_cast<QIStatSrc*>(person);
    if (source == nullptr) {
        win32::OutputDebugStringA(("Status object \"" + self.name + "\" finds no person \"" +
                                   personName + "\"; it shows nothing.\n")
                                          .c_str());
        return link;
    }
    link.person = person;
    link.source = source;
    self.posX = person->posX;
    self.posY = person->posY;
    return link;
}
