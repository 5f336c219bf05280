#include "game/base/CurrentProfile.h"

#include "game/app/QCEngine3.h"

ProfileRecord* GetCurrentProfile() {
    auto* game = dynamic_cast<QCEngine3*>(GetEngine());
    return game != nullptr ? &game->prefs.GetProfile() : nullptr;
}
