#pragma once
// The rule of what a survival café's clients wish first, checked against each survival level
// (cfg\e1.xml .. cfg\e3.xml) as the engine reads its templates (engine/board/LevelEventTemplates.h):
// - every order template that a stage draws clients from lets at least three different wishes
//   come first, and none of them comes first for more than half of its clients.
// A client's first wish is the first order other than "sit" that its stand lists draw, or, for a
// seated client whose stand lists drew none, its sit lists. The first stand list is drawn for
// every client (whenever the stand lists' total is above 0), so a first list that holds a single
// order gives every client the same first wish, however the later lists are set.
// Each broken rule is reported with the file and the order template.

#include <functional>
#include <map>
#include <string>

#include "tools/cafegen/SampleFiles.h"

struct OrderTemplate;

class WishRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    WishRules(const SampleFiles& files, Report report);
    void Run();

    // The share of a template's clients whose first wish is each order (orders that can never
    // come first are left out; the shares add up to less than 1 when some clients wish nothing).
    static std::map<std::string, double> FirstWishShares(const OrderTemplate& orders);

private:
    void CheckLevel(const std::string& file);

    const SampleFiles& files_;
    Report report_;
};
