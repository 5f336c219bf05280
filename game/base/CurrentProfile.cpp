/*
 * Gets the profile by casting across from the engine services to GameServices; null services give
 * null.
 */
#include "game/base/CurrentProfile.h"

#include "engine/base/EngineServices.h"
#include "game/base/GameServices.h"

ProfileRecord* GetCurrentProfile() {
    auto* game = dynamic_cast<GameServices*>(GetServices());
    return game != nullptr ? &game->prefs.GetProfile() : nullptr;
}
