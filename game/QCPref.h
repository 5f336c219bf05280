#pragma once
// The player data store ("pref.dat": profiles, options, records), held by the game application.
// So far it only marks that it was loaded; the file itself comes with the player data module.

class QCPref {
public:
    // Reads the player data and applies the stored volumes and screen mode. Always true.
    bool Load() {
        loaded = true;
        return true;
    }

    bool loaded = false;
};
