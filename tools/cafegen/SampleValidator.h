#pragma once
// Checks a generated data set against what the game needs to start and to play its levels, and
// every cross-reference between the documents and the files:
// - the start-up documents (loc, cfg, ui, effect, resource manifest) and the texts, sections,
//   dialogs and widgets the game cannot do without, and the widgets the game shows itself (the
//   HUD's mode parts, expert row, lives and survival upgrade button, the upgrade screen's trays)
//   declared hidden;
// - the names the game builds from numbers and catalogue entries, and what takes a click
//   (tools/cafegen/NameRules.h);
// - each café named one way and shown by pictures of its own (tools/cafegen/CafeRules.h);
// - captions that stand out from the picture around them (tools/cafegen/PictureRules.h);
// - what survival clients wish first: never the same wish for most of them
//   (tools/cafegen/WishRules.h);
// - one word for one thing in every text, and each day's words naming what the day brings
//   (tools/cafegen/WordRules.h);
// - one crowd for each career day on its book title and its card, fitting its guests and pace,
//   and the card of the first day to bring a new thing saying so (tools/cafegen/DayRules.h);
// - every upgrade a day or survival stage offers has an entry left, whatever was chosen before
//   (tools/cafegen/UpgradeRules.h);
// - the caret and selection of each text entry stand out from the field behind them
//   (tools/cafegen/EntryRules.h);
// - each level of a career day (l1..l59) or survival café (e1..e3) the data holds: its scene, the boss and the popup item, clients and
//   their places, workers and their tables, status objects and their persons, pick points and
//   the walk-graph edges that reach them, the events and the records of their client types, and
//   where its chain bonus's popups show (tools/cafegen/PopupRules.h);
// - each part's animation set "anm\<part>.anm", the animations the game plays on it, and the
//   images they name; each texture, font, sound and music file the documents name.
// Every problem found is listed as "<file>: <element>: <what is wrong>".

#include <string>
#include <vector>

#include "tools/cafegen/SampleFiles.h"

class SampleValidator {
public:
    bool Check(const SampleFiles& files);
    const std::vector<std::string>& Problems() const { return problems_; }
    // With `notes` set, a career day or survival café without its level document is listed in
    // Notes() instead of Problems(): for a data set whose levels are still being made.
    void SetMissingLevelsNoted(bool notes) { missingLevelsNoted_ = notes; }
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    std::vector<std::string> problems_;
    std::vector<std::string> notes_;
    bool missingLevelsNoted_ = false;
};
