#pragma once
// Enters the scene classes of the clients, the pick-up objects, the popup item and the status
// displays into the item class table ("client", "client_sit", "tray", "trash_bin", "period_item",
// "item_bonus", "status_bubble", "status_hp_client", "status_hp_worker"), publishes the scene's
// "bonus" item, and makes FindPlaceOwner the engine's place-to-person lookup. Called once at
// start-up, before any level loads.
void RegisterClientClasses();
