#pragma once
// The rules that keep each of the three cafés one place to the player, checked against the data:
// - one name: a café's name on the career book's tab and the survival choice ("lbl_cafe<c>") is
//   the name on its sign (CafeLooks.h); a text of one café's days, survival or choice names no
//   other café, and a text shown in every café (the book's current day, "breif_qq") names none;
// - its own pictures: a picture shown for one café (its photos, its days' briefing pictures, its
//   survival briefing, the comic pages before its days or after its last) shows that café, and
//   the pictures shown in every café (the current day's "briefing_qq", the fallback
//   "briefing_00") show none of them; a picture's words name no other café. What a picture
//   shows is read from its PNG text chunks (tools/cafegen/PngText.h), which the painters write.
// Each broken rule is reported with the file and the text or picture.

#include <functional>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "tools/cafegen/SampleFiles.h"

class CafeRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    CafeRules(const SampleFiles& files, const pugi::xml_node& uiRoot, const pugi::xml_node& locRoot,
              Report report);
    void Run();

private:
    void CheckNames();
    // A text of café `cafe`'s place (0: shown in every café) names no other café.
    void CheckTextPlace(const std::string& id, int cafe, const std::string& place);
    void CheckPictures();
    // The picture `textureId` is shown for café `cafe` (0: in every café).
    void CheckPicturePlace(const std::string& textureId, int cafe, const std::string& place);
    // The café whose name `text` holds other than `cafe` (0 when none).
    int OtherCafeNamed(const std::string& text, int cafe) const;

    const SampleFiles& files_;
    pugi::xml_node ui_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, std::string> textureFiles_;
    Report report_;
};
