/*
 * Checks that whatever the player reads or sees about a café belongs to that café. The constructor
 * indexes the texts by their id and the picture files by their texture id; Run then goes through
 * the names and the pictures, looking up ids built from café and day numbers. Findings go to the
 * report callback and do not stop the run, so one pass can deliver several. Throughout, café 0
 * stands for a place shown in every café, where naming or showing any particular one is wrong.
 */
#include "tools/cafegen/CafeRules.h"
#include "tools/cafegen/RuleText.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "game/screens/CareerCafes.h"
#include "tools/cafegen/CafeLooks.h"
#include "tools/cafegen/LocTexts.h"
#include "tools/cafegen/PngText.h"

namespace {

const char* const UI_FILE = "cfg\\ui.xml";
const char* const LOC_FILE = "cfg\\loc.xml";

// The comic pages of the career book and the café whose days they come before (the last one
// comes after café 3's last day).
const std::pair<const char*, int> COMIC_PAGE_CAFES[] = {
        {"comix00a", 1}, {"comix00b", 1}, {"comix00c", 1}, {"comix05", 1}, {"comix15", 2},
        {"comix25", 2},  {"comix35", 3},  {"comix45", 3},  {"comix60", 3}};

std::string CafeName(int cafe) { return "café " + std::to_string(cafe); }

// Looks at direct children only. The null node returned for no match can be passed in again as a
// parent, so nested calls need no checks between them.
pugi::xml_node ChildNamed(const pugi::xml_node& parent, const char* name) {
    for (pugi::xml_node child : parent.children("element")) {
        if (std::string(child.attribute("name").value()) == name) {
            return child;
        }
    }
    return {};
}

} // namespace

CafeRules::CafeRules(const SampleFiles& files, const pugi::xml_node& uiRoot,
                     const pugi::xml_node& locRoot, Report report)
    : files_(files), ui_(uiRoot), texts_(LocTexts(locRoot)), report_(std::move(report)) {
    // If a texture id is listed twice, the later file replaces the earlier one.
    for (pugi::xml_node texture : ui_.children("texture")) {
        textureFiles_[texture.attribute("id").value()] = texture.attribute("file").value();
    }
}

void CafeRules::Run() {
    CheckNames();
    CheckPictures();
}

// Gives the lowest-numbered café, other than `cafe`, whose sign or label occurs in the text, or 0
// when there is none. "Welcome to Tovina Garden" gives 2 when checked for café 1 and 0 when
// checked for café 2. With `cafe` 0 no café is left out, so any name counts. The search is for
// exact, case-sensitive substrings.
int CafeRules::OtherCafeNamed(const std::string& text, int cafe) const {
    for (int other = 1; other <= career::CAFES; ++other) {
        if (other == cafe) {
            continue;
        }
        const std::string sign = CafeLookOf(other).sign;
        auto label = texts_.find(Numbered("lbl_cafe%d", other));
        // An empty label has to be skipped because an empty string is found in every text, which
        // would make each text seem to name that café.
        if (text.find(sign) != std::string::npos ||
            (label != texts_.end() && !label->second.empty() &&
             text.find(label->second) != std::string::npos)) {
            return other;
        }
    }
    return 0;
}

void CafeRules::CheckNames() {
    for (int cafe = 1; cafe <= career::CAFES; ++cafe) {
        const std::string id = Numbered("lbl_cafe%d", cafe);
        const std::string sign = CafeLookOf(cafe).sign;
        auto label = texts_.find(id);
        // The label must equal the sign exactly, since OtherCafeNamed searches for both. A label
        // that is absent is passed over here.
        if (label != texts_.end() && label->second != sign) {
            report_(LOC_FILE, "loc " + Quoted(id),
                    CafeName(cafe) + " is called " + Quoted(label->second) +
                            " on the career book's tab and the survival choice but " +
                            Quoted(sign) + " on its sign, so the player meets two names for it");
        }
        const std::string survival = "survival " + CafeName(cafe);
        CheckTextPlace(Numbered("lbl_cafe%d_chosen", cafe), cafe, survival + "'s choice");
        CheckTextPlace(Numbered("lbl_cafe%d_desc", cafe), cafe, survival + "'s choice");
        CheckTextPlace(Numbered("ebreif_text_l%02d", cafe), cafe, survival + "'s briefing");
    }
    // The café of a day comes from the game's own career table, so these checks follow when days
    // move between cafés.
    for (int day = 1; day <= career::LAST_DAY; ++day) {
        const int cafe = career::CafeOfDay(day).cafe;
        const std::string place = "career day " + std::to_string(day) + " of " + CafeName(cafe);
        CheckTextPlace(Numbered("breif_l%d", day), cafe, place);
        CheckTextPlace(Numbered("breif_text_l%02d", day), cafe, place);
    }
    CheckTextPlace("breif_qq", 0, "the career book's current day");
}

void CafeRules::CheckTextPlace(const std::string& id, int cafe, const std::string& place) {
    auto text = texts_.find(id);
    // An id without a text is not reported here; this check concerns only what an existing text
    // says.
    if (text == texts_.end()) {
        return;
    }
    const int other = OtherCafeNamed(text->second, cafe);
    if (other == 0) {
        return;
    }
    report_(LOC_FILE, "loc " + Quoted(id),
            "names " + CafeName(other) + " but is " + place +
                    (cafe == 0 ? ", shown in every café" : "") +
                    ", so the player reads another café's name there");
}

void CafeRules::CheckPictures() {
    for (int cafe = 1; cafe <= career::CAFES; ++cafe) {
        CheckPicturePlace(Numbered("cafe_%d", cafe), cafe, CafeName(cafe) + "'s photo");
        CheckPicturePlace(Numbered("cafe_%d_small", cafe), cafe, CafeName(cafe) + "'s small photo");
        CheckPicturePlace(Numbered("ebriefing_%02d", cafe), cafe,
                          "survival " + CafeName(cafe) + "'s briefing");
    }
    for (int day = 1; day <= career::LAST_DAY; ++day) {
        CheckPicturePlace(Numbered("briefing_%02d", day), career::CafeOfDay(day).cafe,
                          "career day " + std::to_string(day) + "'s briefing");
    }
    CheckPicturePlace("briefing_qq", 0, "the career book's current day");
    CheckPicturePlace("briefing_00", 0, "the career book's day without a picture");

    // If the menu, the comic or a page is missing, the null node simply yields no textures and
    // nothing is checked for it.
    pugi::xml_node comic = ChildNamed(ChildNamed(ui_, "career_menu"), "comix");
    for (const auto& [name, cafe] : COMIC_PAGE_CAFES) {
        pugi::xml_node page = ChildNamed(comic, name);
        for (pugi::xpath_node texture : page.select_nodes(".//texture[@id='normal']")) {
            const std::string id = texture.node().attribute("texture").value();
            // The "book" texture is exempt from the page's café, so it needs no café mark of its
            // own.
            if (id != "book") {
                CheckPicturePlace(id, cafe, std::string("the comic page ") + Quoted(name));
            }
        }
    }
}

void CafeRules::CheckPicturePlace(const std::string& textureId, int cafe,
                                  const std::string& place) {
    auto file = textureFiles_.find(textureId);
    const Bytes* bytes = file != textureFiles_.end() ? files_.Find(file->second) : nullptr;
    if (bytes == nullptr) {
        return; // a missing picture is the name rules' to report
    }
    const std::string element = "texture " + Quoted(textureId);
    const std::map<std::string, std::string> words = ReadPngTexts(*bytes);
    auto said = words.find(PNG_CAFE_KEY);
    // A missing mark and one that is not a number both give 0, which is why the branches below
    // test `said` as well as `shown`. For a place in café 2, no mark is reported as not telling,
    // "3" as the wrong café and "2" passes; for café 0 any mark at all is reported.
    const int shown = said != words.end() ? std::atoi(said->second.c_str()) : 0;
    if (cafe != 0 && said == words.end()) {
        report_(UI_FILE, element,
                "its picture does not tell which café it shows, but it is " + place + " (a \"" +
                        PNG_CAFE_KEY + "\" text chunk)");
    } else if (cafe != 0 && shown != cafe) {
        report_(UI_FILE, element,
                "its picture shows " + CafeName(shown) + " but it is " + place +
                        ", so the player sees another café's room there");
    } else if (cafe == 0 && said != words.end()) {
        report_(UI_FILE, element,
                "its picture shows " + CafeName(shown) + " but it is " + place +
                        ", shown in every café");
    }
    // The words painted into the picture are checked apart from its café mark, so one picture can
    // bring two reports. A picture without a title entry passes this part.
    auto title = words.find(PNG_TITLE_KEY);
    const int other = title != words.end() ? OtherCafeNamed(title->second, cafe) : 0;
    if (other != 0) {
        report_(UI_FILE, element,
                "its words " + Quoted(title->second) + " name " + CafeName(other) + " but it is " +
                        place);
    }
}
