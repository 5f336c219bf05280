/*
 * Yields null unless the current engine is a QCEngine3.
 */
#include "game/CurrentProfile.h"

#include "game/QCEngine3.h"

ProfileRecord* GetCurrentProfile() {
    auto* game = dynamic_cast<QCEngine3*>(GetEngine());
    return game != nullptr ? &game->prefs.GetProfile() : nullptr;
}
