/*
 * Pairs each scene class name with the function that creates its item, then installs two
 * callbacks: one for the scene's bonus item and one for finding a place's owner. It only registers
 * functions and creates no item itself.
 */
#include "game/app/ClientClasses.h"

#include "engine/scene/ItemClassTable.h"
#include "engine/scene/QCItem.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCItemBonus.h"
#include "game/cafe/QCPeriodItem.h"
#include "game/cafe/QCStatus_Bubble.h"
#include "game/cafe/QCStatus_HP_Client.h"
#include "game/cafe/QCStatus_HP_Worker.h"
#include "game/cafe/QCTrash.h"
#include "game/cafe/QCTray.h"
#include "game/clients/QCClientRegistry.h"
#include "game/clients/QCClientSit.h"
#include "game/clients/QCClientStand.h"

void RegisterClientClasses() {
    SetItemClass("client", CreateClientStand);
    SetItemClass("client_sit", CreateClientSit);
    SetItemClass("tray", CreateTray);
    SetItemClass("trash_bin", CreateTrash);
    SetItemClass("period_item", CreatePeriodItem);
    SetItemClass("item_bonus", CreateItemBonus);
    SetItemClass("status_bubble", CreateStatusBubble);
    SetItemClass("status_hp_client", CreateStatusHPClient);
    SetItemClass("status_hp_worker", CreateStatusHPWorker);
    // Stores whatever item it is handed, replacing the one before, so BonusItemInstance follows
    // the latest call.
    SetNamedItem("bonus", "item_bonus", [](QCItem* item) { BonusItemInstance = item; });
    SetPlaceOwnerLookup(FindPlaceOwner);
}
