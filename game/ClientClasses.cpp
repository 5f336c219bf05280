/*
 * Ties the game's item classes to the engine by name: each class name is paired with the function
 * that creates its items, and two further hooks cover the bonus item and place owners.
 */
#include "game/ClientClasses.h"

#include "engine/ItemClassTable.h"
#include "engine/QCItem.h"
#include "game/GameTables.h"
#include "game/QCClientRegistry.h"
#include "game/QCClientSit.h"
#include "game/QCClientStand.h"
#include "game/QCItemBonus.h"
#include "game/QCPeriodItem.h"
#include "game/QCStatus_Bubble.h"
#include "game/QCStatus_HP_Client.h"
#include "game/QCStatus_HP_Worker.h"
#include "game/QCTrash.h"
#include "game/QCTray.h"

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
    // Uses the "item_bonus" class registered above; the callback keeps the item it is handed in
    // the global BonusItemInstance.
    SetNamedItem("bonus", "item_bonus", [](QCItem* item) { BonusItemInstance = item; });
    SetPlaceOwnerLookup(FindPlaceOwner);
}
