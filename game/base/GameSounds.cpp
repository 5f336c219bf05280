/*
 * Tells the listener a sound's name before looking for an engine, so names are heard without one
 * too.
 */
#include "game/base/GameSounds.h"

#include "engine/base/EngineServices.h"
#include "engine/media/SoundBank.h"

namespace {

// Made on first use, so static initialisation order does not matter.
std::function<void(const std::string&)>& Listener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}

} // namespace

void PlayGameSound(const std::string& name) {
    if (Listener()) {
        Listener()(name);
    }
    EngineServices* engine = GetServices();
    if (engine != nullptr && engine->Sounds()) {
        engine->Sounds()->Play(name);
    }
}

void SetGameSoundListener(std::function<void(const std::string&)> listener) {
    Listener() = std::move(listener);
}
