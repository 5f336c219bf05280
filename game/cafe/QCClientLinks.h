#pragma once
// What the clients, the pick-up objects and the status displays ask of the play board and the
// engine: the freeze bonus, the tutorial's gates and events, survival lives, money, the pause
// before a client may come again, and sound effects. Without a play board the freeze is off, the
// tutorial allows everything, lives and money go nowhere and the pause is 0. The play board defines
// them (game/play/QCClientLinks.cpp), above the café in the order of the rooms.

#include <string>

namespace cafe {

// The ice bonus holds: patience and tidiness do not fall.
bool FreezeActive();
// False while the tutorial holds the event back.
bool TutorialAllows(int event);
void TutorialEvent(int event);
// Survival: one life less.
void LoseLife();
void AddMoney(int amount);
// Seconds before a standing client that left may be called again ("client_pause").
float ClientPause();
// Plays a sound effect by name; a test may watch the names.
void PlaySound(const std::string& name);
using SoundWatcher = void (*)(const std::string& name);
void SetSoundWatcher(SoundWatcher watcher);

} // namespace cafe
