#pragma once
// Every sound effect the game plays by name passes here: it goes to the engine's sound bank
// (nothing without an engine or a bank), and a listener, when one is set, hears its name first.
// The headless day tests set the listener to record which sounds a day played. Main thread only.

#include <functional>
#include <string>

void PlayGameSound(const std::string& name);
// Null stops listening.
void SetGameSoundListener(std::function<void(const std::string&)> listener);
