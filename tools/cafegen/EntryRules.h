#pragma once
// The rule of how a text entry ("qcedit" of cfg\ui.xml, the profile name box) shows its caret and
// selection, checked against the pictures the player sees behind it:
// - the highlight colour ("hilite_color", 0xAARRGGBB, laid over the field with its alpha) fills
//   the caret bar and the selection: over every pixel of the entry's text area (its width less 4
//   pixels on either side) it has a contrast of at least 3:1 with the field, the contrast the
//   parts of a control need to be seen (WCAG 2.1, non-text contrast);
// - the normal layer's hover colour ("hcolor"), in which selected characters are drawn over the
//   highlight, has a contrast of at least 4.5:1 with it, the contrast text needs to be read.
// The field is what the screen draws under the entry: the pictures ("normal" textures) of the
// entry's dialogs and of the widgets shown before it that it lies on, and the entry's own. An
// entry with no picture under it is not judged.
// Each broken rule is reported with the entry's path under its dialog.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tools/cafegen/SampleFiles.h"

class EntryRules {
public:
    using Report = std::function<void(const std::string& element, const std::string& what)>;

    EntryRules(const SampleFiles& files, const pugi::xml_node& uiRoot, Report report);
    void Run();

    // `over` (0xAARRGGBB) laid on the opaque `under` (0xRRGGBB): the colour seen.
    static uint32_t Blend(uint32_t over, uint32_t under);

    static constexpr double CARET_CONTRAST = 3.0;
    static constexpr double TEXT_CONTRAST = 4.5;

private:
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels; // 0xAARRGGBB, not premultiplied
        bool loaded = false;
    };
    // The widgets drawn so far on the way to each entry, and the entries found.
    void Walk(const pugi::xml_node& node, const std::string& path, int x, int y,
              std::vector<std::pair<pugi::xml_node, std::pair<int, int>>>& drawn);
    void CheckEntry(const pugi::xml_node& entry, const std::string& path, int x, int y,
                    const std::vector<std::pair<pugi::xml_node, std::pair<int, int>>>& under);
    const Picture& PictureOf(const std::string& textureId);

    const SampleFiles& files_;
    pugi::xml_node ui_;
    Report report_;
    std::map<std::string, std::string> textureFiles_;
    std::map<std::string, Picture> pictures_;
};
