#pragma once
// The rules of how the screens of cfg\ui.xml look to a player, checked against the data alone:
// - every widget lies inside its parent and the 800 x 600 screen;
// - a text or label, measured with its font's advances and wrapped as the game wraps it, fits its
//   box (a variable counts with a value as wide as the board gives it; a variable the board fills
//   with whole texts, such as a day's briefing, with each of them);
// - a picture fits the widget that shows it, unless the data says it is meant to be cut
//   (cut="true" on the texture use) or names the part to show (u, v, width, height);
// - a back's picture covers its whole widget, so no strip of what it backs shows in another shade;
// - clickable widgets of one screen that can show together do not overlap;
// - a back ("<name>_bg", "_bkg" or "_back", or a plain "back") comes before what it backs among
//   its siblings, so it is drawn beneath it: the widget of the name it carries, or an
//   overlapping one whose name holds that name (a plain back: every overlapping sibling);
// - every text variable a screen's texts use is set by the board that shows the screen, in every
//   mode it is shown in;
// - the fonts of a name entry, a list and a text showing the player's name hold every letter a
//   name may have.
// Each broken rule is reported with the widget's path under its dialog.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tools/cafegen/SampleFiles.h"

class LayoutRules {
public:
    using Report = std::function<void(const std::string& element, const std::string& what)>;

    LayoutRules(const SampleFiles& files, const pugi::xml_node& uiRoot,
                const pugi::xml_node& locRoot, Report report);
    void Run();

    struct Rect {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        bool Overlaps(const Rect& o) const {
            return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
        }
    };
    struct FontMetrics {
        std::map<char32_t, int> advances;
        int lineHeight = 0;
        bool loaded = false;
    };

private:
    void Walk(const pugi::xml_node& node, const std::string& path, const Rect& parentOnScreen,
              const Rect& parent, const std::string& screen, bool shownWithScreen, int depth);
    void CheckText(const pugi::xml_node& node, const std::string& path, const Rect& box);
    // Reports `shown` when it does not fit the widget's box; true when it fits.
    bool CheckFits(const pugi::xml_node& node, const std::string& path, const Rect& box,
                   const FontMetrics& font, const std::u32string& shown);
    void CheckPictures(const pugi::xml_node& node, const std::string& path, const Rect& box);
    // A name entry, a list (the profiles) or a text naming the player: each font it draws with
    // holds every letter of a name (FontCharacters.h).
    void CheckNameLetters(const pugi::xml_node& node, const std::string& path);
    void CheckVariables(const std::string& screen, const std::string& path,
                        const std::u32string& text);
    void CheckClickOverlaps();
    // The backs among the children of `parent` (at `path`) come before what they back.
    void CheckBacks(const pugi::xml_node& parent, const std::string& path);
    const FontMetrics& Font(const std::string& name);
    // The text as the player sees it, each variable replaced by a value as wide as its widest.
    std::u32string Resolved(const std::u32string& text) const;
    // The lines the game's wrap makes of `text` in `width`; 0 when a word is wider than `width`.
    int WrappedLines(const FontMetrics& font, const std::u32string& text, int width) const;
    bool ImageSize(const std::string& textureId, int& width, int& height);

    const SampleFiles& files_;
    pugi::xml_node ui_;
    std::map<std::string, std::u32string> texts_;
    Report report_;
    std::map<std::string, std::string> fontFaces_;
    std::map<std::string, FontMetrics> fonts_;
    std::map<std::string, std::string> textureFiles_;
    struct Clickable {
        std::string path;
        Rect onScreen;
    };
    std::map<std::string, std::vector<Clickable>> clickables_;
};
