/*
 * Registers the creators behind the class names "boss" and "worker", with PublishBoss as the
 * boss's callback.
 */
#include "game/app/StaffClasses.h"

#include "engine/scene/ItemClassTable.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"

void RegisterStaffClasses() {
    SetItemClass("boss", CreateBoss);
    SetItemClass("worker", CreateWorker);
    SetNamedItem("boss", "boss", PublishBoss);
}
