#pragma once
// The profile of the player now playing, as the play board reads and changes it.

struct ProfileRecord;

// The current profile of the game's player data (the engine's, when it is the game's
// application); null otherwise.
ProfileRecord* GetCurrentProfile();
