// The in-memory side of the player data: defaults, the top-ten tables, profile resets and the
// options handed to the sound and the screen.
#include <climits>
#include <cstring>

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundBank.h"
#include "framework/base/StringHelpers.h"
#include "game/player/QCPref.h"

namespace {

// A decimal number at the start of the text: blanks and one sign before the digits, reading ends
// at the first other character, 0 without digits; values beyond the int range hold at its ends.
int LeadingNumber(const std::u16string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // The cap is one past INT_MAX because INT_MIN has the magnitude 2147483648. One more digit
        // makes at most 21474836489, which long long holds easily, so a text of any length cannot
        // overflow. "-9999999999" ends as -2147483648; without the sign the return cuts it to
        // 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace

int QCPref::InsertScore(bool survival, const std::u16string& name, int score) {
    return GetScoreTable(survival).Insert(name, score);
}

// Only memory changes here: neither profileLoaded nor the file is touched, so a caller that wants
// to keep the new profile has to see to both itself.
void QCPref::InitProfile(const std::u16string& name) {
    ResetProgress();
    profile.reserved = 0;
    pref::SetNameText(profile.name, name.empty() ? std::u16string(u"unknown") : name);
}

// Works on the current profile in memory; the caller saves. The name is left alone, which lets
// InitProfile call this first and write the name afterwards.
void QCPref::ResetProgress() {
    profile.careerDay = 1;
    profile.upgrades = UpgradeLevels{};
    std::memset(profile.bestMoney, 0, sizeof profile.bestMoney);
    std::memset(profile.reservedProgress, 0, sizeof profile.reservedProgress);
    std::memset(profile.expertReached, 0, sizeof profile.expertReached);
    std::memset(profile.achievements, 0, sizeof profile.achievements);
}

void QCPref::SetDefaults() {
    header = PrefHeader::Defaults();
    SetDefaultScores();
}

void QCPref::SetDefaultScores() {
    const LocTable* table = texts;
    // A table set in texts wins over the engine's. With neither, table stays null and the loop
    // below still runs, to clear the entries.
    if (table == nullptr && GetServices() != nullptr) {
        table = GetServices()->Texts();
    }
    for (bool survival : {true, false}) {
        const std::string prefix = survival ? "record_survival_" : "record_career_";
        HiScoreTable& scores = GetScoreTable(survival);
        for (int i = 0; i < pref::SCORE_ENTRIES; ++i) {
            HiScoreEntry& entry = scores.entries[i];
            // Cleared before the table test, so without texts no old score survives.
            entry = HiScoreEntry{};
            if (table == nullptr) {
                continue;
            }
            // The keys count from 1 with two digits: i = 0 reads "01", i = 9 reads "10".
            const std::string number = Dovra::FormatText("%02d", i + 1);
            pref::SetNameText(entry.name, table->Get(prefix + "name_" + number));
            entry.score = LeadingNumber(table->Get(prefix + "value_" + number));
        }
    }
}

void QCPref::ApplyOptions() {
    EngineServices* engine = GetServices();
    if (engine == nullptr) {
        return;
    }
    // Mute acts only on what is handed out. The header keeps the player's volumes, so calling this
    // again after unmuting brings them back.
    const bool mute = header.mute != 0;
    if (engine->Sounds()) {
        engine->Sounds()->SetVolume(mute ? 0 : header.soundVolume);
    }
    if (engine->Music()) {
        engine->Music()->SetVolume(mute ? 0 : header.musicVolume);
    }
    const bool windowed = header.windowed != 0;
    if (windowed != engine->windowedMode) {
        engine->ApplyScreenMode(windowed);
    }
}
