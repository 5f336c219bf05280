#pragma once
// Checks a generated data set against what the game needs to start and to play its levels, and
// every cross-reference between the documents and the files:
// - the start-up documents (loc, cfg, ui, effect, resource manifest) and the texts, sections,
//   dialogs and widgets the game cannot do without;
// - each level l1..l3 and survival café e1: its scene, the boss and the popup item, clients and
//   their places, workers and their tables, status objects and their persons, pick points and
//   the walk-graph edges that reach them, the events and the records of their client types;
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

private:
    std::vector<std::string> problems_;
};
