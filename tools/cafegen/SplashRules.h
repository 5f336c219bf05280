#pragma once
// The rule of where a splash shows on its board (cfg\ui.xml): a splash, a widget whose effect of
// cfg\effect.xml stamps it in ("DlgStampSplash": the result splashes of the HUD and the career
// book), rests for seconds over its board, so its box never lies on a text of that board: a
// widget with a label or text attributes, wherever it lies in the board and whether the board
// declares it shown or leaves it for the game to show (the book's day line, the hint pages).
// The splashes of one board are left out of one another's texts: the board shows one result at
// a time, in one place. The box is taken where the splash rests, at its own size: the stamp
// comes down from larger, faint, for a moment only.
// Each broken rule is reported with the splash's path under its board.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tools/cafegen/LayoutRules.h"

class SplashRules {
public:
    using Report = std::function<void(const std::string& element, const std::string& what)>;

    SplashRules(const pugi::xml_node& uiRoot, const pugi::xml_node& effectRoot, Report report);
    void Run();

private:
    // A widget's path under its board and its place on the screen.
    struct Box {
        std::string path;
        LayoutRules::Rect place;
        std::string Text() const;
    };
    // Every splash and every text under `node`, placed on the screen.
    void Collect(const pugi::xml_node& node, const std::string& path, int x, int y, int depth,
                 std::vector<Box>& splashes, std::vector<Box>& texts) const;

    pugi::xml_node ui_;
    // The effects of cfg\effect.xml that stamp their widget in.
    std::set<std::string> stamps_;
    Report report_;
};
