/*
 * Ties the scene class names "boss" and "worker" to their creators and registers PublishBoss.
 */
#include "game/StaffClasses.h"

#include "engine/ItemClassTable.h"
#include "game/QCBoss.h"
#include "game/QCWorker.h"

void RegisterStaffClasses() {
    SetItemClass("boss", CreateBoss);
    SetItemClass("worker", CreateWorker);
    SetNamedItem("boss", "boss", PublishBoss);
}
