#include "game/base/GameSounds.h"

#include "engine/app/QCEngine.h"
#include "engine/media/SoundBank.h"

namespace {

std::function<void(const std::string&)>& Listener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}

} // namespace

void PlayGameSound(const std::string& name) {
    if (Listener()) {
        Listener()(name);
    }
    QCEngine* engine = GetEngine();
    if (engine != nullptr && engine->soundBank) {
        engine->soundBank->Play(name);
    }
}

void SetGameSoundListener(std::function<void(const std::string&)> listener) {
    Listener() = std::move(listener);
}
