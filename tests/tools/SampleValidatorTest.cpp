// The validator of the sample café: the data the build made passes, and each kind of fault a
// data set can have is found and named with its file and element. The faults are made by
// changing one document (or dropping one file) of the build's own data.
#include <gtest/gtest.h>

#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/Caption.h"
#include "tools/cafegen/Contrast.h"
#include "tools/cafegen/EntryRules.h"
#include "tools/cafegen/PngText.h"
#include "tools/cafegen/SampleValidator.h"
#include "tools/cafegen/WordRules.h"

namespace {

// Works on the data set that the base fixture loads once for the suite. The tests share that set,
// so each one changes a copy and leaves *files_ as it is. Most of them are tables of Case rows run
// through ExpectFaultNamed; the rest build their changed set by hand, because they drop files,
// replace pictures or expect the check to pass.
class SampleValidation : public toolstest::SampleArchivesTest {
protected:
    // One rule broken on the built data: `find` replaced with `replace` in the archive's
    // document, and the fault the validator must name.
    struct Case {
        // Shown through SCOPED_TRACE when a case fails, since the failure itself is raised inside
        // a shared helper.
        const char* rule;
        // Used only to put the changed document back. The lookup goes by document name alone, so
        // this must be the archive that really holds the document, or the copy would be filed in a
        // second place.
        const char* archive;
        const char* document;
        // Matched as plain text against the UTF-8 form of the document, so spacing and attribute
        // order must be exactly those of the data. When the sample's layout changes, the matching
        // cases here have to change with it.
        const char* find;
        const char* replace;
        // A part of the joined problem list, not the whole of it. Several rows stop before a
        // measured value or a list of names, so that small changes of the data do not break them.
        const char* expected;
    };

    // Puts each problem on its own line, so one text serves both for searching and for the failure
    // message. No problems give an empty string.
    static std::string Joined(const std::vector<std::string>& problems) {
        std::string all;
        for (const std::string& p : problems) {
            all += p + "\n";
        }
        return all;
    }

    // The validator fails the build's data with `find` replaced in the document (every occurrence,
    // or the first only) and names the fault with `expected`.
    static void ExpectFaultNamed(const char* archive, const char* document, const char* find,
                                 const char* replace, const char* expected, bool everyOccurrence) {
        // A full copy, so a fault planted by one case cannot leak into the next or into another
        // test of the suite.
        SampleFiles changed = *files_;
        const Bytes* bytes = changed.Find(document);
        // A fatal assertion returns from this helper only. The caller's loop goes on, so one row
        // that no longer fits the data is reported and the remaining rows are still tried.
        ASSERT_NE(bytes, nullptr) << document;
        std::string text = toolstest::DocumentText(*bytes);
        size_t at = text.find(find);
        ASSERT_NE(at, std::string::npos) << document << " has no " << find;
        // The search resumes behind the inserted text, not at its start. That matters where the
        // replacement contains what was searched for: "<upgrade>" becomes "<upgrade><functional
        // .../>", and searching from the same position would find the tag just written and never
        // end. With everyOccurrence false, npos ends the loop after the first change.
        while (at != std::string::npos) {
            text.replace(at, std::string(find).size(), replace);
            at = everyOccurrence ? text.find(find, at + std::string(replace).size())
                                 : std::string::npos;
        }
        // Encodes the text as UTF-16 again before storing it. The validator refuses a document in
        // another encoding, and that fault would hide the one being tested.
        changed.Put(archive, document, toolstest::DocumentBytes(text));
        SampleValidator validator;
        EXPECT_FALSE(validator.Check(changed)) << find;
        // One change may upset several rules at once, so the list is searched for the expected
        // fault and further problems are allowed. A refusal for some other reason alone does not
        // satisfy the test, because the text must be found too.
        const std::string all = Joined(validator.Problems());
        EXPECT_NE(all.find(expected), std::string::npos)
                << "changing " << find << "\nexpected: " << expected << "\nfound:\n"
                << all;
    }
};

// The baseline for the other tests here: they plant one fault in this data and expect it to be
// named, which proves something only if the data has no problem to begin with.
TEST_F(SampleValidation, TheBuiltDataPasses) {
    SampleValidator validator;
    EXPECT_TRUE(validator.Check(*files_)) << Joined(validator.Problems());
}

// The names the game builds for every day, café, comic, upgrade, achievement and box, and what
// takes a click: each case breaks one on the built data.
TEST_F(SampleValidation, EachNameRuleFailsOnDataThatBreaksIt) {
    // The names are built from numbers and kinds, so most rows spoil one id: "briefing_37" becomes
    // "briefing_37x", and career day 37 has no picture. A fault can appear in another document
    // than the changed one: a "waiter" upgrade added to cfg.xml is reported in ui.xml, which has
    // no button face for it. The click rows drop mousevisible="false", so a picture or label
    // begins to take the mouse. The achievement row is also moved from y 389 to 397 and made 40
    // high, so it ends at 437 instead of 421, over the play button.
    const Case cases[] = {
            {"a day's briefing picture", "data", "cfg\\ui.xml", "<texture id=\"briefing_37\"",
             "<texture id=\"briefing_37x\"",
             "cfg\\ui.xml: texture \"briefing_37\": missing: career day 37's briefing shows it"},
            {"a day's briefing text", "loc", "cfg\\loc.xml", "id=\"breif_text_l44\"",
             "id=\"breif_text_l44x\"",
             "cfg\\loc.xml: loc \"breif_text_l44\": missing: career day 44's briefing"},
            {"a day's book text", "loc", "cfg\\loc.xml", "id=\"breif_l59\"", "id=\"breif_l95\"",
             "cfg\\loc.xml: loc \"breif_l59\": missing: career day 59's page of the career book"},
            {"a survival café's picture", "data", "cfg\\ui.xml", "<texture id=\"ebriefing_03\"",
             "<texture id=\"ebriefing_3\"",
             "cfg\\ui.xml: texture \"ebriefing_03\": missing: survival café 3's briefing"},
            {"a day number", "loc", "cfg\\loc.xml", "<loc id=\"24\" text=\"24\"/>", "",
             "cfg\\loc.xml: loc \"24\": missing: the briefing's café and day number"},
            {"a café photo", "data", "cfg\\ui.xml", "<texture id=\"cafe_3\"",
             "<texture id=\"cafe_three\"",
             "cfg\\ui.xml: texture \"cafe_3\": missing: the career book's café page"},
            {"a comic page's own picture", "data", "cfg\\ui.xml", "texture=\"comic_45\"",
             "texture=\"comic_35\"",
             "cfg\\ui.xml: element \"career_menu/comix/comix45\": shows no picture of its own"},
            {"an upgrade's medal", "data", "cfg\\ui.xml", "<texture id=\"mn09_medal_tidiness\"",
             "<texture id=\"medal_tidiness\"",
             "cfg\\ui.xml: texture \"mn09_medal_tidiness\": missing: the upgrade screen's "
             "\"baker/tidiness\" medal"},
            {"an upgrade's description", "loc", "cfg\\loc.xml", "id=\"mn09_desc_cook_speed\"",
             "id=\"mn09_desc_cook\"",
             "cfg\\loc.xml: loc \"mn09_desc_cook_speed\": missing: the upgrade screen's "
             "\"cook/speed\" description"},
            {"a new upgrade's button face", "data", "cfg\\cfg.xml", "<upgrade>",
             "<upgrade><functional name=\"speed\" object=\"waiter\" min_level=\"1\" "
             "max_level=\"3\"/>",
             "cfg\\ui.xml: texture \"mn09_char_small_waiter_speed\": missing: the upgrade "
             "screen's \"waiter/speed\" button"},
            {"an achievement step", "data", "cfg\\ui.xml", "name=\"ach_2_04\"", "name=\"ach_2_4\"",
             "cfg\\ui.xml: element \"hud/achievments/ach_2_04\": missing: the HUD's "
             "achievement step"},
            {"a box's text", "loc", "cfg\\loc.xml", "id=\"db01_text2_levelfail\"",
             "id=\"db01_text2_fail\"",
             "cfg\\loc.xml: loc \"db01_text2_levelfail\": missing: the message box "
             "\"levelfail\""},
            {"a label over a day button", "data", "cfg\\ui.xml",
             "name=\"day_text_05\" x=\"246\" y=\"257\" width=\"44\" height=\"44\" "
             "visible=\"false\" mousevisible=\"false\"",
             "name=\"day_text_05\" x=\"246\" y=\"257\" width=\"44\" height=\"44\" "
             "visible=\"false\"",
             "cfg\\ui.xml: element \"career_menu/career_dlg/left_page/day_text_05\": lies over "
             "the clickable \"career_menu/career_dlg/left_page/day_button_05\" and takes its "
             "clicks"},
            {"a row of pictures over a button", "data", "cfg\\ui.xml",
             "name=\"achievment_bg\" x=\"30\" y=\"389\" width=\"300\" height=\"32\" "
             "visible=\"true\" mousevisible=\"false\"",
             "name=\"achievment_bg\" x=\"30\" y=\"397\" width=\"300\" height=\"40\" "
             "visible=\"true\"",
             "cfg\\ui.xml: element \"career_menu/career_dlg/right_page/achievment_bg\": lies over "
             "the clickable \"career_menu/career_dlg/right_page/play_button\" and takes its "
             "clicks"},
            {"a marker over an upgrade's button", "data", "cfg\\ui.xml",
             "name=\"select\" x=\"88\" y=\"0\" width=\"32\" height=\"32\" visible=\"false\" "
             "mousevisible=\"false\"",
             "name=\"select\" x=\"88\" y=\"0\" width=\"32\" height=\"32\" visible=\"false\"",
             "cfg\\ui.xml: element \"upgrade_menu/upgrade_tray1/select\": lies over the "
             "clickable \"upgrade_menu/upgrade_tray1/button\""},
    };
    // Every occurrence is replaced, so an id that is written more than once cannot survive in a
    // second place and satisfy the rule after all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, true);
    }
}

// Each café is one place to the player: one name on its sign, its tab and its texts, and
// pictures of its own. Each case names a café two ways or shows one café's picture or name in
// another's place.
TEST_F(SampleValidation, EachCafeRuleFailsOnDataThatBreaksIt) {
    // Café 1 is "Tovina Cafe", 2 "Tovina Garden" and 3 "Tovina Bistro", and the rows set a name or
    // picture against the place where it appears. Changing the label "lbl_cafe2" leaves the sign
    // with the old name, so the two disagree. Day 15 belongs to café 1 and day 16 to café 2, so
    // giving briefing_16 the file of briefing_15 shows the wrong café. The "_qq" entries serve the
    // current day in all cafés and may therefore show or name none. The last row uses a picture
    // that does not say which café it shows.
    const Case cases[] = {
            {"a café named two ways", "loc", "cfg\\loc.xml",
             "<loc id=\"lbl_cafe2\" text=\"Tovina Garden\"/>",
             "<loc id=\"lbl_cafe2\" text=\"Garden Terrace\"/>",
             "cfg\\loc.xml: loc \"lbl_cafe2\": café 2 is called \"Garden Terrace\" on the career "
             "book's tab and the survival choice but \"Tovina Garden\" on its sign"},
            {"a café's text naming another café", "loc", "cfg\\loc.xml",
             "text=\"Tovina Garden without end.", "text=\"Tovina Bistro without end.",
             "cfg\\loc.xml: loc \"ebreif_text_l02\": names café 3 but is survival café 2's "
             "briefing"},
            {"the current day's text naming a café", "loc", "cfg\\loc.xml",
             "<loc id=\"breif_qq\" text=\"", "<loc id=\"breif_qq\" text=\"At Tovina Cafe: ",
             "cfg\\loc.xml: loc \"breif_qq\": names café 1 but is the career book's current day, "
             "shown in every café"},
            {"a comic page of café 2 showing café 1", "data", "cfg\\ui.xml", "texture=\"comic_15\"",
             "texture=\"comic_05\"",
             "cfg\\ui.xml: texture \"comic_05\": its picture shows café 1 but it is the comic "
             "page \"comix15\""},
            {"a day's briefing picture of another café", "data", "cfg\\ui.xml",
             "<texture id=\"briefing_16\" file=\"images\\ui\\briefing_16.png\"/>",
             "<texture id=\"briefing_16\" file=\"images\\ui\\briefing_15.png\"/>",
             "cfg\\ui.xml: texture \"briefing_16\": its picture shows café 1 but it is career "
             "day 16's briefing"},
            {"the current day's picture of one café", "data", "cfg\\ui.xml",
             "<texture id=\"briefing_qq\" file=\"images\\ui\\briefing_qq.png\"/>",
             "<texture id=\"briefing_qq\" file=\"images\\ui\\briefing_01.png\"/>",
             "cfg\\ui.xml: texture \"briefing_qq\": its picture shows café 1 but it is the career "
             "book's current day, shown in every café"},
            {"a café photo that tells no café", "data", "cfg\\ui.xml",
             "<texture id=\"cafe_2\" file=\"images\\ui\\cafe_2.png\"/>",
             "<texture id=\"cafe_2\" file=\"images\\ui\\mn09_char_boss.png\"/>",
             "cfg\\ui.xml: texture \"cafe_2\": its picture does not tell which café it shows, but "
             "it is café 2's photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, true);
    }
}

// What survival clients wish first: every order template a stage draws from lets at least three
// wishes come first, none for more than half of its clients. Each case breaks it in one café.
TEST_F(SampleValidation, EachSurvivalWishRuleFailsOnACafeThatBreaksIt) {
    // In the first row the list offers "0100" with weight 3 among 3 + 2 + 2 + 2 = 9, a third of
    // the clients; cut down to that one order, it gives the same first wish to all. The second row
    // leaves two orders of three, one short of the minimum, and lowers the list's own prob to show
    // that this does not excuse it. The third raises one weight from 1 to 12, which brings that
    // wish to 57 %, above the limit of half.
    const Case cases[] = {
            {"a first order list of one order", "data", "cfg\\e1.xml",
             "<order_list prob=\"7\"><order name=\"0100\" prob=\"3\"/><order name=\"1000\" "
             "prob=\"2\"/><order name=\"0010\" prob=\"2\"/><order name=\"0001\" "
             "prob=\"2\"/></order_list>",
             "<order_list prob=\"7\"><order name=\"0100\" prob=\"1\"/></order_list>",
             "cfg\\e1.xml: order_template \"simple\": its clients' first wish is always \"0100\": "
             "at least 3 different wishes must be able to come first"},
            // However small its prob, the first list is drawn for every client: the later lists
            // cannot make up for it.
            {"a first order list of two orders with a small prob", "data", "cfg\\e1.xml",
             "<order_list prob=\"6\"><order name=\"1100\" prob=\"2\"/><order name=\"0101\" "
             "prob=\"2\"/><order name=\"0110\" prob=\"1\"/></order_list>",
             "<order_list prob=\"0.1\"><order name=\"1100\" prob=\"2\"/><order name=\"0101\" "
             "prob=\"2\"/></order_list>",
             "cfg\\e1.xml: order_template \"pairs\": its clients' first wish is always one of "
             "\"0101\", \"1100\": at least 3"},
            {"one wish weighing more than all others", "data", "cfg\\e2.xml",
             "<order name=\"0100\" prob=\"1\" />", "<order name=\"0100\" prob=\"12\" />",
             "cfg\\e2.xml: order_template \"early\": \"0100\" is the first wish of 57 % of its "
             "clients: no wish may come first for more than half"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, true);
    }
}

// A career day or survival café without its level fails the check; a data set whose levels are
// still being made can have it noted instead, and every other rule still fails it.
// An upgrade offer finds an entry of its kind left for its café whatever the player chose before,
// and the name box's caret and selection stand out from its field: each case breaks one.
TEST_F(SampleValidation, EachUpgradeOfferAndEntryColourRuleFailsOnDataThatBreaksIt) {
    // Offers are weighed against the catalogue in cfg.xml. Lowering the boss's max_level from 3 to
    // 2 takes one functional upgrade away, and the fault appears at day 40, once earlier offers
    // have used up the others. Asking for "vis" fails at once, since the catalogue has no visual
    // upgrade. The colour rows use a highlight with alpha 0x60, which is 96 of 255 and so lets
    // most of the field show through, and selected letters close to the highlight's shade. The
    // last rows make visible what the game itself has to show later.
    const Case cases[] = {
            {"a catalogue that café 3's upgrade day can find empty", "data", "cfg\\cfg.xml",
             "object=\"boss\" min_level=\"1\" max_level=\"3\"",
             "object=\"boss\" min_level=\"1\" max_level=\"2\"",
             "cfg\\l40.xml: level: offers a functional upgrade, but café 3 has none left when the "
             "earlier offers took \""},
            {"a career day offering a kind the catalogue has none of", "data", "cfg\\l2.xml",
             "upgrade=\"func\"", "upgrade=\"vis\"",
             "cfg\\l2.xml: level: offers a visual upgrade, but café 1 has none left in the "
             "catalogue, so the upgrade screen shows nothing to choose"},
            {"a survival stage offering a kind the catalogue has none of", "data", "cfg\\e1.xml",
             "<stage num=\"2\" upgrade=\"func\"/>", "<stage num=\"2\" upgrade=\"vis\"/>",
             "cfg\\e1.xml: stages/stage \"2\": offers a visual upgrade, but café 1 has none left "
             "in the catalogue"},
            {"a faint highlight on the name box's light field", "data", "cfg\\ui.xml",
             "hilite_color=\"0xFF9E2F45\"", "hilite_color=\"0x60F2C14E\"",
             "cfg\\ui.xml: element \"main_menu/create_profile/entername_text\": its highlight "
             "colour 0x60F2C14E stands out from its field \"edit_field\" by 1.0"},
            {"selected letters in the highlight's own berry", "data", "cfg\\ui.xml",
             "color=\"0xFF4A3426\" hcolor=\"0xFFFFFFFF\"",
             "color=\"0xFF4A3426\" hcolor=\"0xFFC2455A\"",
             "cfg\\ui.xml: element \"main_menu/create_profile/entername_text\": its selected "
             "text (hover colour 0xFFC2455A) stands out from the highlight by 1."},
            {"an upgrade tray declared shown", "data", "cfg\\ui.xml",
             "name=\"upgrade_tray1\" x=\"130\" y=\"355\" width=\"120\" height=\"100\" "
             "visible=\"false\"",
             "name=\"upgrade_tray1\" x=\"130\" y=\"355\" width=\"120\" height=\"100\" "
             "visible=\"true\"",
             "cfg\\ui.xml: element \"upgrade_menu/upgrade_tray1\": must start hidden: the "
             "screen shows the trays of the upgrades it offers"},
            {"the HUD's upgrade button declared shown", "data", "cfg\\ui.xml",
             "label=\"lbl_upgrade\" justify=\"0\" valign=\"0\" visible=\"false\"",
             "label=\"lbl_upgrade\" justify=\"0\" valign=\"0\" visible=\"true\"",
             "cfg\\ui.xml: element \"hud/left_survival_part/upgrade_btn\": must start hidden: "
             "the game shows the survival upgrade button when a stage brings an upgrade"},
            {"the HUD's upgrade button's back declared shown", "data", "cfg\\ui.xml",
             "name=\"upgrade_back\" x=\"60\" y=\"8\" width=\"120\" height=\"36\" "
             "visible=\"false\"",
             "name=\"upgrade_back\" x=\"60\" y=\"8\" width=\"120\" height=\"36\"",
             "cfg\\ui.xml: element \"hud/left_survival_part/upgrade_back\": must start "
             "hidden"},
    };
    // The colour rows match the measured contrast only up to its first digits ("by 1.0", "by 1."),
    // so a small change of the field's picture does not break them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, true);
    }
}

// The contrast the entry rule measures is WCAG 2.1's: 21:1 for black on white, 1:1 for a colour on
// itself, and a colour with alpha is seen blended over what lies under it.
TEST(EntryColours, ContrastAndBlendMeasureWhatThePlayerSees) {
    // The formula adds 0.05 to both luminances before dividing: (1 + 0.05) / (0 + 0.05) = 21, the
    // highest ratio there is.
    EXPECT_DOUBLE_EQ(ContrastRatio(0xFFFFFF, 0x000000), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0x9E2F45, 0x9E2F45), 1.0);
    // Grey 0x77 has a relative luminance of about 0.184, so the ratio is 1.05 / 0.234 = 4.48. It
    // checks the gamma step, which black, white and equal colours would not show.
    EXPECT_NEAR(ContrastRatio(0x777777, 0xFFFFFF), 4.48, 0.01);
    // The top byte is the alpha. 0xFF gives the upper colour unchanged and 0x00 the lower one; the
    // result has no alpha byte, hence 0x123456 and not 0xFF123456.
    EXPECT_EQ(EntryRules::Blend(0xFF123456, 0xABCDEF), 0x123456u);
    EXPECT_EQ(EntryRules::Blend(0x00123456, 0xABCDEF), 0xABCDEFu);
    // Half cover: alpha 0x80 is 128 of 255, and 255 * 128 / 255 = 128, so white over black gives
    // 0x80 in each channel.
    EXPECT_EQ(EntryRules::Blend(0x80FFFFFF, 0x000000), 0x808080u);
}

// The same incomplete set is checked by two validators, one strict and one that notes missing
// levels, so only the setting can explain the different outcomes.
TEST_F(SampleValidation, AMissingLevelFailsUnlessNoted) {
    SampleFiles changed;
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        for (const auto& [name, bytes] : files_->Archive(archive)) {
            // Leaves out one career day and one survival café, since the setting has to cover both
            // kinds of level. All other members are carried over, so nothing else is missing.
            if (name != "cfg\\l2.xml" && name != "cfg\\e1.xml") {
                changed.Put(archive, name, bytes);
            }
        }
    }
    const std::string day = "cfg\\l2.xml: document: missing: the career day cannot be played";
    const std::string cafe = "cfg\\e1.xml: document: missing: the survival café cannot be played";
    SampleValidator strict;
    EXPECT_FALSE(strict.Check(changed));
    EXPECT_NE(Joined(strict.Problems()).find(day), std::string::npos) << Joined(strict.Problems());
    EXPECT_NE(Joined(strict.Problems()).find(cafe), std::string::npos);

    SampleValidator noting;
    // Has to be set before Check. The missing day then moves from Problems to Notes, and Check
    // passes: the gap is still told, but it no longer fails the data.
    noting.SetMissingLevelsNoted(true);
    EXPECT_TRUE(noting.Check(changed)) << Joined(noting.Problems());
    EXPECT_NE(Joined(noting.Notes()).find(day), std::string::npos) << Joined(noting.Notes());

    // A level that is there but damaged is a problem either way.
    changed.Put("data", "cfg\\l2.xml", toolstest::DocumentBytes("<level doc=\"cfg\\scene.xml\">"));
    // The day's document is now present, but its <level> element is never closed. The tolerance
    // covers absence alone, so this fails although the setting is still on; cfg\e1.xml is still
    // missing and still only noted.
    EXPECT_FALSE(noting.Check(changed));
    EXPECT_NE(Joined(noting.Problems()).find("cfg\\l2.xml: document: not well-formed XML"),
              std::string::npos)
            << Joined(noting.Problems());
}

TEST_F(SampleValidation, EachBrokenDocumentIsNamedWithItsElement) {
    // The survival upgrade button's back and the button, as the sample writes them.
    const std::string upgradeBack =
            "<element type=\"qctext\" name=\"upgrade_back\" x=\"60\" y=\"8\" width=\"120\" "
            "height=\"36\" visible=\"false\" mousevisible=\"false\">"
            "<texture id=\"normal\" texture=\"btns_disabled\"/></element>";
    // Written out in full, since the swap below needs the exact text of both elements. If the
    // sample's button gains or loses an attribute, the search finds nothing and the case says so.
    const std::string upgradeButton =
            "<element type=\"qcbutton\" name=\"upgrade_btn\" x=\"60\" y=\"8\" width=\"120\" "
            "height=\"36\" label=\"lbl_upgrade\" justify=\"0\" valign=\"0\" visible=\"false\" "
            "snd_click=\"click\" snd_hover=\"hover\">"
            "<texture id=\"normal\" texture=\"btns_normal\"/>"
            "<texture id=\"over\" texture=\"btns_over\"/>"
            "<texture id=\"down\" texture=\"btns_down\"/>"
            "<texture id=\"disabled\" texture=\"btns_disabled\"/>"
            "<textattr id=\"normal\" font=\"button\" color=\"0xFFFFFFFF\" hcolor=\"0xFFFFF3C0\" "
            "dcolor=\"0xFFB0B0B0\"/>"
            "<textattr id=\"shadow\" font=\"button\" color=\"0x80301808\"/></element>";
    // Siblings are drawn in document order. With the back first, the button lies on top; with the
    // button first, the back covers it. Both strings hold the same elements, so the order is the
    // only thing the case changes.
    const std::string backFirst = upgradeBack + upgradeButton;
    const std::string buttonFirst = upgradeButton + upgradeBack;
    // The career table's page: its paper over the whole page, then its heading.
    const std::string careerPaper =
            "<element type=\"qctext\" name=\"paper\" x=\"0\" y=\"0\" width=\"366\" "
            "height=\"565\" visible=\"true\" mousevisible=\"false\"><texture id=\"normal\" "
            "texture=\"book\" u=\"0\" v=\"0\" width=\"366\" height=\"565\"/></element>";
    const std::string careerHeading =
            "<element type=\"qctext\" name=\"heading\" x=\"36\" y=\"40\" width=\"300\" "
            "height=\"44\" visible=\"true\" justify=\"0\" label=\"lbl_career\">"
            "<textattr id=\"normal\" font=\"title\" color=\"0xFFC2455A\"/></element>";
    const std::string paperFirst = careerPaper + careerHeading;
    // The same kind of swap for the career table. With the heading ahead of the paper, the paper
    // is drawn over it, and the page counts as having no heading although the element is still
    // there.
    const std::string headingFirst = careerHeading + careerPaper;
    // Has no rule label, unlike the fixture's Case that it hides; the searched and the expected
    // text in the failure message tell the rows apart. Some rows point into the strings built
    // above, which live until the test ends.
    struct Case {
        const char* archive;
        const char* document;
        const char* find;
        const char* replace;
        const char* expected;
    };
    // Some rows turn on numbers. The room's order2 point moves from x 799, the last column of the
    // 800 wide scene, to 800. Lifting the status bubble's offset from -120 to -246 raises its top
    // by 126, to y 2, under the HUD's bar that reaches down to 56. A book spread is two pages of
    // 366, so 732 wide, and at y 35 its height of 565 ends exactly at the screen's 600. Moving
    // only life_2 to x 72 parts it from the other life pictures, which must share one place.
    const Case cases[] = {
            {"data", "cfg\\scene.xml", "start_point=\"start\"", "start_point=\"nowhere\"",
             "cfg\\scene.xml: object \"boss\": start_point \"nowhere\" is no point of the walk "
             "graph"},
            {"data", "cfg\\scene.xml", "<part name=\"held_items\" offs_x=\"-40\" offs_y=\"-116\"/>",
             "",
             "cfg\\scene.xml: object \"boss\": needs one part \"boss\" and four parts "
             "\"held_items\""},
            {"data", "cfg\\scene.xml", " p2=\"trash_bin\"", " p2=\"start\"",
             "cfg\\scene.xml: object \"trash_bin\": no walk-graph edge reaches its pick point"},
            {"data", "cfg\\scene.xml", "<point name=\"client_sit_place01\"",
             "<point name=\"sit_spot\"",
             "cfg\\scene.xml: object \"client_sit_place01\": the walk graph has no point of its "
             "name"},
            {"data", "cfg\\scene.xml", "name=\"client_place03\"", "name=\"client_spot03\"",
             "cfg\\scene.xml: object \"client03\": has no place \"client_place03\""},
            {"data", "cfg\\scene.xml", "<part name=\"cleaning\"", "<part name=\"sweeping\"",
             "cfg\\scene.xml: object \"table01\": needs parts \"soiling_table01\", "
             "\"soiling_floor01\" and \"cleaning\""},
            {"data", "cfg\\scene.xml", "<part name=\"worker_table\"", "<part name=\"worker_tabel\"",
             "cfg\\scene.xml: object \"table01\": part \"worker_tabel\" has no animation set "
             "\"anm\\worker_tabel.anm\""},
            {"data", "cfg\\scene.xml", "class=\"trash_bin\"", "class=\"bin\"",
             "cfg\\scene.xml: object \"trash_bin\": class \"bin\" is not a scene class"},
            {"data", "cfg\\l2.xml", "event=\"student\"", "event=\"pirate\"",
             "cfg\\l2.xml: event \"pirate\": client type has no cfg\\cfg.xml clients/client "
             "record"},
            {"data", "cfg\\l3.xml", "<param name=\"0110\"/>", "<param name=\"coffee\"/>",
             "cfg\\l3.xml: order \"coffee\": is not a product mask, \"sit\" or \"super\""},
            {"data", "cfg\\l1.xml", "skin=\"cook\"", "skin=\"chef\"",
             "cfg\\l1.xml: object \"worker03\": skin \"chef\" has no cfg\\cfg.xml workers/worker "
             "record"},
            {"data", "cfg\\l1.xml", "<object name=\"tray\"/>", "",
             "cfg\\l1.xml: object \"tray\": has no settings in the level, so it would stay hidden"},
            {"data", "cfg\\e1.xml", "order_template=\"pairs\"", "order_template=\"triples\"",
             "cfg\\e1.xml: events_queue stage 2: order_template \"triples\" is not defined"},
            {"data", "cfg\\cfg.xml", "name=\"boss\" move_speed=\"260\"",
             "name=\"boss\" move_speed=\"0\"",
             "cfg\\cfg.xml: perses/pers \"boss\": move_speed must be above 0"},
            {"data", "cfg\\cfg.xml", "path=\"music\\level2.ogg\"", "path=\"music\\level9.ogg\"",
             "cfg\\cfg.xml: music stream \"level2\": names the file \"music\\level9.ogg\", which "
             "no "
             "archive holds"},
            {"data", "cfg\\ui.xml", "name=\"apply\"", "name=\"accept\"",
             "cfg\\ui.xml: dialog \"options\": needs the child \"apply\""},
            {"data", "cfg\\ui.xml", "label=\"lbl_quit\"", "label=\"lbl_leave\"",
             "cfg\\ui.xml: element \"main_menu/main_menu_dlg/right_page/quit\": label "
             "\"lbl_leave\" is "
             "no text of cfg\\loc.xml"},
            {"data", "cfg\\effect.xml", "timer_id=\"blink\"/>", "timer_id=\"blinking\"/>",
             "cfg\\effect.xml: effect \"hp_blink\" message \"on_blink_hp\": timer \"blinking\" is "
             "not "
             "one of the effect's timers"},
            {"data", "cfg\\effect.xml", "function=\"DlgShow\"", "function=\"DlgReset\"",
             "cfg\\effect.xml: effect \"dlg_fade_in\" message \"onshow\": timer \"in\" never "
             "shows the owner (no DlgShow or EffectItemShow)"},
            {"data", "cfg\\ui.xml",
             "name=\"minigame\" x=\"0\" y=\"0\" width=\"570\" height=\"600\" "
             "mousevisible=\"false\" visible=\"true\"",
             "name=\"minigame\" x=\"0\" y=\"0\" width=\"570\" height=\"600\" "
             "mousevisible=\"false\" visible=\"false\"",
             "cfg\\ui.xml: dialog \"minigame\": must be visible: it shows with the HUD"},
            {"data", "cfg\\l1.xml", "<param name=\"0011\"/>", "<param name=\"0100\"/>",
             "cfg\\l1.xml: time_point at 12: the tutorial's client 2 must order \"0011\", not "
             "\"0100\""},
            {"data", "cfg\\effect.xml", "function=\"DlgScaleUpRecoil\"",
             "function=\"DlgScaleUpEaseOut\"",
             "cfg\\effect.xml: effect \"dlg_pop\" message \"onshow\": timer \"in\" leaves the "
             "owner at scale 2 (DlgScaleUpEaseOut)"},
            {"data", "cfg\\effect.xml", "function=\"EffectItemHide\"", "function=\"EffectFadeOne\"",
             "cfg\\effect.xml: effect \"client_leave\" message \"onhide\": timer \"leave\" "
             "never hides the owner (no DlgHide, EffectItemHide or WindowFadeOut)"},
            {"data", "cfg\\scene.xml", "order2_x=\"799\" order2_y=\"0\"",
             "order2_x=\"800\" order2_y=\"0\"",
             "cfg\\scene.xml: object \"room\": part \"cafe_room\" has its order2 point (800, 0) "
             "outside the 800 x 600 scene"},
            {"data", "cfg\\ui.xml",
             "name=\"freeze\" x=\"0\" y=\"0\" width=\"800\" height=\"600\" "
             "mousevisible=\"false\"",
             "name=\"freeze\" x=\"0\" y=\"0\" width=\"800\" height=\"600\"",
             "cfg\\ui.xml: element \"hud/freeze\": covers the scene and takes the mouse"},
            {"data", "cfg\\ui.xml",
             "name=\"goal_splash\" x=\"200\" y=\"270\" width=\"400\" height=\"60\" "
             "visible=\"false\" mousevisible=\"false\"",
             "name=\"goal_splash\" x=\"200\" y=\"270\" width=\"400\" height=\"60\" "
             "visible=\"false\"",
             "cfg\\ui.xml: element \"hud/goal_splash\": is shown over the café while it plays "
             "and takes the mouse"},
            {"data", "cfg\\ui.xml", backFirst.c_str(), buttonFirst.c_str(),
             "cfg\\ui.xml: element \"hud/left_survival_part/upgrade_back\": comes after "
             "\"upgrade_btn\""},
            {"data", "cfg\\ui.xml",
             "name=\"left_part\" x=\"0\" y=\"0\" width=\"300\" height=\"56\" visible=\"false\"",
             "name=\"left_part\" x=\"0\" y=\"0\" width=\"300\" height=\"56\" visible=\"true\"",
             "cfg\\ui.xml: element \"hud/left_part\": must start hidden"},
            {"data", "cfg\\ui.xml",
             "name=\"expert_text\" x=\"10\" y=\"16\" width=\"80\" height=\"24\" "
             "visible=\"false\"",
             "name=\"expert_text\" x=\"10\" y=\"16\" width=\"80\" height=\"24\" "
             "visible=\"true\"",
             "cfg\\ui.xml: element \"hud/right_part/expert_text\": must start hidden: the "
             "game shows the expert row once a career day's goal is reached"},
            {"data", "cfg\\ui.xml",
             "name=\"life_3\" x=\"0\" y=\"0\" width=\"96\" height=\"32\" "
             "visible=\"false\"",
             "name=\"life_3\" x=\"0\" y=\"0\" width=\"96\" height=\"32\" visible=\"true\"",
             "cfg\\ui.xml: element \"hud/survival_life/life_3\": must start hidden"},
            {"data", "cfg\\ui.xml", "name=\"life_2\" x=\"0\"", "name=\"life_2\" x=\"72\"",
             "cfg\\ui.xml: element \"hud/survival_life\": its life_0 to life_3 lie at "
             "different places"},
            {"data", "cfg\\scene.xml", "<part name=\"status_bubble\" offs_x=\"36\" offs_y=\"-120\"",
             "<part name=\"status_bubble\" offs_x=\"36\" offs_y=\"-246\"",
             "cfg\\scene.xml: object \"status_bubble_worker03\": part \"status_bubble\" starts "
             "at y 2, under the HUD's bar (y 0 to 56), which covers it while the café plays"},
            {"data", "cfg\\ui.xml", "<texture id=\"hud_upgrade_01\"",
             "<texture id=\"hud_upgrade_x1\"",
             "cfg\\ui.xml: textures \"hud_upgrade_00\", ...: the survival stage clock has fewer "
             "than two frames"},
            {"data", "cfg\\ui.xml", "label=\"lbl_survival\"><textattr id=\"normal\" font=\"title\"",
             "><textattr id=\"normal\" font=\"title\"",
             "cfg\\ui.xml: element \"hiscores/hiscores_dlg/right_page\": has no heading"},
            {"data", "cfg\\ui.xml", paperFirst.c_str(), headingFirst.c_str(),
             "cfg\\ui.xml: element \"hiscores/hiscores_dlg/left_page\": has no heading (a text "
             "with a label, after the page's own picture)"},
            {"data", "cfg\\ui.xml", "color=\"0xFFC2455A\" dcolor=\"0xFF4A3426\"",
             "color=\"0xFFC2455A\"",
             "cfg\\ui.xml: element \"hiscores/hiscores_dlg/left_page/line00\": its disabled "
             "colour is its normal colour, so the player's own names do not stand out"},
            {"data", "cfg\\e1.xml", "<object name=\"room\" anim=\"idle\"/>",
             "<object name=\"room\"/>",
             "cfg\\e1.xml: object \"room\": is a plain item without \"anim\", so its parts never "
             "show"},
            {"data", "cfg\\ui.xml", "label=\"hud_goal_value\"", "label=\"%normal%\"",
             "cfg\\ui.xml: element \"hud/right_part/goal_value\": label \"%normal%\" is no "
             "text of cfg\\loc.xml"},
            {"data", "cfg\\scene.xml", "offs_x=\"590\" offs_y=\"285\"",
             "offs_x=\"555\" offs_y=\"250\"",
             "cfg\\scene.xml: object \"client_place02\": its boss spot (555, 250) lies on the "
             "click region of \"table04\", so the boss stands in front of it"},
            {"data", "cfg\\ui.xml",
             "name=\"career_dlg\" x=\"34\" y=\"35\" width=\"732\" height=\"565\"",
             "name=\"career_dlg\" x=\"20\" y=\"40\" width=\"760\" height=\"520\"",
             "cfg\\ui.xml: element \"career_menu/career_dlg\": a book spread must be 732 x 565 "
             "with pages at 0 0 366 x 565 and 366 0 366 x 565, where a page turn leaves them"},
            {"data", "cfg\\ui.xml",
             "name=\"escape_dlg\" x=\"34\" y=\"35\" width=\"732\" height=\"565\" "
             "visible=\"true\">",
             "name=\"escape_dlg\" x=\"34\" y=\"35\" width=\"732\" height=\"565\" "
             "visible=\"true\"><texture id=\"normal\" texture=\"book\"/>",
             "cfg\\ui.xml: element \"escape_menu/escape_dlg\": a book spread draws its paper on "
             "its two pages: a picture of its own covers the spread it turns in over"},
            {"data", "cfg\\ui.xml",
             "name=\"f_pages\" x=\"0\" y=\"35\" width=\"214\" height=\"565\" "
             "visible=\"false\"><texture id=\"normal\" texture=\"pages_f\"/>",
             "name=\"f_pages\" x=\"0\" y=\"35\" width=\"214\" height=\"565\" "
             "visible=\"false\">",
             "cfg\\ui.xml: element \"career_menu/f_pages\": the turning sheet needs a "
             "\"normal\" texture, or it never shows"},
            {"data", "cfg\\ui.xml",
             "name=\"comix05\" x=\"34\" y=\"35\" width=\"732\" height=\"565\" "
             "visible=\"false\"><element type=\"qcdialog\" name=\"left_page\"",
             "name=\"comix05\" x=\"34\" y=\"35\" width=\"732\" height=\"565\" "
             "visible=\"false\"><element type=\"qcdialog\" name=\"picture\"",
             "cfg\\ui.xml: element \"career_menu/comix/comix05\": a comic page turns in as a "
             "book spread and needs a \"left_page\" and a \"right_page\""},
            {"loc", "cfg\\loc.xml", "id=\"app_title\"", "id=\"app_name\"",
             "cfg\\loc.xml: loc \"app_title\": missing"},
            {"data", "cfg\\scene.xml", "</root>", "<root>",
             "cfg\\scene.xml: document: not well-formed XML"},
    };
    for (const Case& c : cases) {
        // Every occurrence changes.
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, true);
    }
}

// The screens' layout rules: each case breaks one rule on one screen of the built data.
TEST_F(SampleValidation, EachLayoutRuleFailsOnAScreenThatBreaksIt) {
    // The career book's fourth achievement and its back, as the sample writes them.
    const std::string achievementBack =
            "<element type=\"qctext\" name=\"ach_4_bg\" x=\"210\" y=\"0\" width=\"32\" "
            "height=\"32\" visible=\"true\"><texture id=\"normal\" texture=\"star_grey\"/>"
            "</element>";
    // These strings, like those of the previous test, repeat the sample's text exactly, so that
    // the pair can be found and swapped as one piece.
    const std::string achievement =
            "<element type=\"qctext\" name=\"ach_4\" x=\"210\" y=\"0\" width=\"32\" "
            "height=\"32\" visible=\"true\"><texture id=\"normal\" texture=\"star\"/>"
            "</element>";
    // The back is the grey star and the achievement the bright one, at the same place and size.
    // Drawn second, the grey star would hide the bright one completely.
    const std::string backFirst = achievementBack + achievement;
    const std::string backAfter = achievement + achievementBack;
    // The options box is 420 x 300. Its "apply" button is 36 high, so at y 280 it ends at 316,
    // outside the box. Moved to x 500, the box itself ends at 920 on an 800 wide screen. With the
    // 240 high "panel" picture, the button at y 250 lies below the paper. "cancel" at x 100 falls
    // into "apply", which spans x 40 to 160. The slider widened to 240 leaves its 220 wide back
    // picture 20 short. A text row adds words until the briefing's line needs five lines.
    const Case cases[] = {
            {"a back beneath what it backs", "data", "cfg\\ui.xml", backFirst.c_str(),
             backAfter.c_str(),
             "cfg\\ui.xml: element \"career_menu/career_dlg/right_page/achievment_bg/ach_4_bg\": "
             "comes after \"ach_4\", which it backs, so it is drawn over it and hides it"},
            {"inside the parent", "data", "cfg\\ui.xml", "name=\"apply\" x=\"40\" y=\"250\"",
             "name=\"apply\" x=\"40\" y=\"280\"",
             "cfg\\ui.xml: element \"options/apply\": lies outside its parent (40 280 120 x 36 "
             "in 0 0 420 x 300)"},
            {"inside the screen", "data", "cfg\\ui.xml", "name=\"options\" x=\"200\"",
             "name=\"options\" x=\"500\"",
             "cfg\\ui.xml: element \"options\": lies outside the screen (500 150 420 x 300)"},
            {"on its parent's picture", "data", "cfg\\ui.xml",
             "<texture id=\"normal\" texture=\"panel_options\"/>",
             "<texture id=\"normal\" texture=\"panel\"/>",
             "cfg\\ui.xml: element \"options/apply\": lies beyond its parent's picture "
             "\"panel\" (420 x 240)"},
            {"text fits its box", "data", "cfg\\ui.xml",
             "name=\"cafe1_text\" x=\"86\" y=\"97\" width=\"220\" height=\"60\"",
             "name=\"cafe1_text\" x=\"86\" y=\"97\" width=\"220\" height=\"30\"",
             "cfg\\ui.xml: element \"survival_menu/survival_dlg/left_page/cafe1_text\": its "
             "text \"Tovina Cafe is chosen: press Play to open it.\" takes "},
            {"each text a variable is filled with fits", "loc", "cfg\\loc.xml",
             "text=\"Each unhappy guest takes a star; with no star left, the next one ends the "
             "game.\"",
             "text=\"Each unhappy guest takes a star; with no star left, the next one ends the "
             "game. Keep every guest smiling: serve quickly, wash every table before it gets dirty "
             "and fill the bonus row with coins, sponges and hearts.\"",
             "cfg\\ui.xml: element \"briefing_dialog/settings_text\": its text \"Each unhappy "
             "guest takes a star; with no star left, the next one ends the game. Keep every guest "
             "smiling: serve quickly, wash every table before it gets dirty and fill the bonus row "
             "with coins, sponges and hearts.\" takes 5 lines"},
            {"a word fits its box", "data", "cfg\\ui.xml",
             "name=\"cafe1_text\" x=\"86\" y=\"97\" width=\"220\"",
             "name=\"cafe1_text\" x=\"86\" y=\"97\" width=\"40\"",
             "cfg\\ui.xml: element \"survival_menu/survival_dlg/left_page/cafe1_text\": a word "
             "of its text"},
            {"picture fits its widget", "data", "cfg\\ui.xml", "texture=\"cafe_1_small\"",
             "texture=\"cafe_1\"",
             "cfg\\ui.xml: element \"survival_menu/survival_dlg/left_page/cafe1_small_photo\" "
             "texture \"normal\": its picture \"cafe_1\" (240 x 180) is larger than the widget "
             "(60 x 45)"},
            {"a back covers its widget", "data", "cfg\\ui.xml",
             "name=\"sndvol_slider\" x=\"150\" y=\"170\" width=\"220\" height=\"24\" "
             "visible=\"true\" mz_x=\"0\" mz_y=\"0\" mz_width=\"220\" mz_height=\"24\" "
             "mz_dz1=\"10\" mz_dz2=\"10\"><element type=\"qctext\" name=\"back\" x=\"0\" "
             "y=\"7\" width=\"220\"",
             "name=\"sndvol_slider\" x=\"150\" y=\"170\" width=\"240\" height=\"24\" "
             "visible=\"true\" mz_x=\"0\" mz_y=\"0\" mz_width=\"240\" mz_height=\"24\" "
             "mz_dz1=\"10\" mz_dz2=\"10\"><element type=\"qctext\" name=\"back\" x=\"0\" "
             "y=\"7\" width=\"240\"",
             "cfg\\ui.xml: element \"options/sndvol_slider/back\" texture \"normal\": its "
             "picture \"slider_back\" (220 x 10) is smaller than the back (240 x 10), so a strip "
             "of what it backs shows in another shade"},
            {"clickables do not overlap", "data", "cfg\\ui.xml",
             "name=\"cancel\" x=\"260\" y=\"250\"", "name=\"cancel\" x=\"100\" y=\"250\"",
             "cfg\\ui.xml: element \"options/cancel\": overlaps the clickable \"options/apply\" "
             "of the same screen"},
            {"variables set in every mode", "loc", "cfg\\loc.xml",
             "Reach it to open stage %nextstage%", "Next stage: %expert% points",
             "cfg\\ui.xml: element \"briefing_dialog text mn04_endless_expert\": uses the text "
             "variable \"expert\", which the board of \"briefing_dialog\" does not set in "
             "survival"},
            {"a chain bonus's text past the picture's right edge as it grows", "data",
             "cfg\\scene.xml", "<part name=\"bonus\" offs_x=\"-250\" offs_y=\"-50\"",
             "<part name=\"bonus\" offs_x=\"-100\" offs_y=\"-50\"",
             "cfg\\scene.xml: object \"client02\": its \"bonus\" popup's text box (590 200 "
             "239 x 35 at its largest) runs past the 800 x 600 picture"},
            {"a chain bonus's text over a guest's bubble", "data", "cfg\\scene.xml",
             "<part name=\"bonus\" offs_x=\"-250\" offs_y=\"-50\"",
             "<part name=\"bonus\" offs_x=\"-150\" offs_y=\"-140\"",
             "cfg\\scene.xml: object \"client02\": its \"bonus\" popup's text box (540 110 "
             "239 x 35 at its largest) covers the bubble \"status_bubble_client02\""},
            {"a seated guest's chain bonus over its own bubble", "data", "cfg\\scene.xml",
             "<part name=\"bonus\" offs_x=\"-280\" offs_y=\"-110\"",
             "<part name=\"bonus\" offs_x=\"-30\" offs_y=\"-170\"",
             "cfg\\scene.xml: object \"client_sit01\": its \"bonus\" popup's text box (270 "
             "350 239 x 35 at its largest) covers the bubble \"status_bubble_client_sit01\""},
            {"a chain ending at a worker, its text over the worker's bubble", "data",
             "cfg\\scene.xml", "<part name=\"bonus\" offs_x=\"-120\" offs_y=\"-43\"",
             "<part name=\"bonus\" offs_x=\"-60\" offs_y=\"-120\"",
             "cfg\\scene.xml: object \"worker01\": its \"bonus\" popup's text box (125 128 "
             "239 x 35 at its largest) covers the bubble \"status_bubble_worker01\" (223 130 64 "
             "x 55)"},
            {"a chain bonus's text under the tutorial's hint panel on the first day", "data",
             "cfg\\scene_tutorial.xml", "<part name=\"bonus\" offs_x=\"-250\" offs_y=\"-105\"",
             "<part name=\"bonus\" offs_x=\"-250\" offs_y=\"-85\"",
             "cfg\\scene_tutorial.xml: object \"client04\": its \"bonus\" popup's text box (440 "
             "425 239 x 35 at its largest) lies under the tutorial's panel \"hud/tutorial1\" "
             "(365 445 230 x 150), which cuts it on the tutorial's day"},
            {"variables set by the screen's board", "loc", "cfg\\loc.xml", "Money: $%score%",
             "Money: $%money%",
             "cfg\\ui.xml: element \"career_menu/career_dlg/right_page/day_score\": uses the "
             "text variable \"money\", which the board of \"career_menu\" does not set"},
            {"the restart box's variables set by the play board", "loc", "cfg\\loc.xml",
             "Restart %played%?", "Restart %selectedday%?",
             "cfg\\ui.xml: element \"dialogbox_2button text db01_text1_restlvl\": uses the text "
             "variable \"selectedday\", which the board of \"dialogbox_2button\" does not set in "
             "restlvl"},
            {"the book's result splash over the day's line", "data", "cfg\\ui.xml",
             "name=\"fail_splash\" x=\"430\" y=\"152\"", "name=\"fail_splash\" x=\"430\" y=\"262\"",
             "cfg\\ui.xml: element \"career_menu/fail_splash\": rests over the text "
             "\"career_menu/career_dlg/right_page/brief_debrief\" (430 282 300 x 70) of its "
             "board (the splash's box: 430 262 300 x 60)"},
            {"the HUD's splash over a hint page's text", "data", "cfg\\ui.xml",
             "name=\"goal_splash\" x=\"200\" y=\"270\"", "name=\"goal_splash\" x=\"200\" y=\"420\"",
             "cfg\\ui.xml: element \"hud/goal_splash\": rests over the text "
             "\"hud/tutorial1/hint_text\""},
    };
    // The popup rows move a box 239 x 35 at its largest. For client02, offset -100 puts its left
    // edge at 590, so it ends at 829, past 800; the sample's -250 gives 440 and 679. For worker01
    // the changed box covers y 128 to 163 and meets the bubble that starts at 130; with the
    // sample's offsets it starts at y 205, below the bubble's end at 185. For client04 the box
    // ends at 460, inside the tutorial panel that starts at 445; the sample's offset ends it at
    // 440.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Only the first occurrence changes here. Pieces such as a part's offsets may stand at
        // several objects, and the expected text names the single object or element that is hit.
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, false);
    }
}

// The tutorial's script holds back every object of the first day's café that a click can reach:
// a café with one it never names is refused, as café 1's whole room (with the coffee machine and
// the seated table) would be.
TEST_F(SampleValidation, TheFirstDaysCafeHoldsOnlyObjectsItsTutorialControls) {
    // Both rows bring in an object that takes clicks and is unknown to the tutorial's script. The
    // first changes only which scene the level names, so the fault is reported in cfg\scene.xml, a
    // document that was not touched. The second adds a whole object with its click region and the
    // boss's standing point, placed ahead of the trash bin; the replacement repeats the bin's
    // opening text, so the bin itself stays as it was.
    const Case cases[] = {
            {"café 1's whole room on the first day", "data", "cfg\\l1.xml",
             "doc=\"cfg\\scene_tutorial.xml\"", "doc=\"cfg\\scene.xml\"",
             "cfg\\scene.xml: object \"coffeemachine\": takes clicks on the first day, but the "
             "tutorial's script never holds it back: a click on it out of turn runs the step that "
             "awaits a click, and the tutorial then waits for ever"},
            {"a clickable thing added to the tutorial's café", "data", "cfg\\scene_tutorial.xml",
             "<object class=\"trash_bin\" name=\"trash_bin\"",
             "<object class=\"pickable\" name=\"cash_desk\" pos_x=\"32\" pos_y=\"560\" "
             "rgn=\"32 560 88 560 88 590 32 590\"><point owner=\"boss\" direction=\"l\" "
             "offs_x=\"128\" offs_y=\"544\"/></object>"
             "<object class=\"trash_bin\" name=\"trash_bin\"",
             "cfg\\scene_tutorial.xml: object \"cash_desk\": takes clicks on the first day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, false);
    }
}

// The first day's tutorial calls table01's product ready at the first product any worker finishes
// after the work starts: the day's work times make it the first by half a second whatever speed
// upgrades are bought, after the delay in which the tutorial awaits no event, and before the baker
// can break down. Each case breaks one of them on the day's overrides (the first drops them, as
// the data stood before them).
TEST_F(SampleValidation, TheFirstDaysWorkTimesMakeTheCakeTheFirstProductInEveryCase) {
    // The speed upgrade cuts a work time to 0.7 of itself. The baker needs 5 s without it, so
    // every other product must take at least 5.5 s even with it. A juice of 8 s gives 5.6 and
    // passes; 7.5 s gives 5.25 and fails. The cake in turn must outlast the 3 s in which the
    // tutorial awaits no event, by the same half second: 5 s gives 3.5, just enough, while 4 s
    // gives 2.8. The last row starts the baker with so little stamina that one product uses it up.
    const Case cases[] = {
            {"the café's own work times", "data", "cfg\\l1.xml", "override_workers",
             "unread_overrides",
             "cfg\\l1.xml: object \"worker04\": the juicer's product (3 s, 2.1 s with the speed "
             "upgrade) can be finished before the baker's product at \"table01\" (5 s, 3.5 s with "
             "the speed upgrade), which the hint \"tutorial8\" then calls ready: it must take at "
             "least 5.5 s in every case"},
            {"a juice only just slower than the cake", "data", "cfg\\l1.xml",
             "<worker name=\"juicer\" work_time=\"8\"/>",
             "<worker name=\"juicer\" work_time=\"7.5\"/>",
             "cfg\\l1.xml: object \"worker04\": the juicer's product (7.5 s, 5.25 s with"},
            {"a cake within the delay that loses its event", "data", "cfg\\l1.xml",
             "<worker name=\"baker\" work_time=\"5\"/>", "<worker name=\"baker\" work_time=\"4\"/>",
             "cfg\\l1.xml: object \"worker01\": the baker's product at \"table01\" (4 s, 2.8 s "
             "with the speed upgrade) can be finished within the 3 s after the work starts in "
             "which the tutorial awaits no event, so its event is lost and the hint "
             "\"tutorial8\" never comes: it must take at least 3.5 s"},
            {"a baker who breaks down first", "data", "cfg\\l1.xml",
             "<worker name=\"baker\" work_time=\"5\"/>",
             "<worker name=\"baker\" work_time=\"5\" worker_start_stamina=\"12\"/>",
             "cfg\\l1.xml: object \"worker01\": the baker's product at \"table01\" (5 s, 3.5 s "
             "with the speed upgrade) takes the baker's tidiness from 12 to 0: the worker breaks "
             "down before the product the hint \"tutorial8\" calls ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Every occurrence changes, which the first row needs: a name that stands in both an
        // opening and a closing tag has to change in both, or the level would be refused as
        // malformed XML instead.
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, true);
    }
}

// The tutorial's panels show on the first day only: a chain bonus's text where they would lie is
// refused in the first day's scene and left alone in a scene only later days play.
TEST_F(SampleValidation, TheTutorialsPanelsAreJudgedOnTheFirstDayOnly) {
    // The same move of 20 down is refused for cfg\scene_tutorial.xml in the layout cases above,
    // where it brings the popup's lower edge from y 440 to 460, past the panel's top at 445.
    const char* const clear = "<part name=\"bonus\" offs_x=\"-250\" offs_y=\"-105\"";
    const char* const underPanel = "<part name=\"bonus\" offs_x=\"-250\" offs_y=\"-85\"";
    SampleFiles changed = *files_;
    // The changed scene is one that the first day does not play, so the panel is never on screen
    // together with this popup.
    const Bytes* bytes = changed.Find("cfg\\scene2.xml");
    ASSERT_NE(bytes, nullptr);
    std::string text = toolstest::DocumentText(*bytes);
    const size_t at = text.find(clear);
    ASSERT_NE(at, std::string::npos) << "cfg\\scene2.xml has no " << clear;
    text.replace(at, std::string(clear).size(), underPanel);
    changed.Put("data", "cfg\\scene2.xml", toolstest::DocumentBytes(text));
    SampleValidator validator;
    // Expects a pass, unlike the table tests. It guards against a rule that is too wide: one that
    // judged the panels in all scenes would still satisfy the layout cases but would refuse good
    // data here.
    EXPECT_TRUE(validator.Check(changed)) << Joined(validator.Problems());
}

// The words the player reads: one word for one thing, and a day's words name the guests and
// products its level brings, paired as the level pairs them. Each case breaks a text or the
// level it speaks of.
TEST_F(SampleValidation, EachWordRuleFailsOnTextsThatBreakIt) {
    // A text is judged together with the level it speaks of, so either side can be the one that
    // breaks. In the second row cfg\l6.xml brings a gent instead of its student, and the unchanged
    // briefing that names "students" is reported. Pairing is stricter than mere presence: "Take
    // the juice to the lady" is refused because no lady of the first day wants juice. Other rows
    // hold each thing to one word: the bucket is no "cloth", a guest is no "client", and the bonus
    // row is no "top row".
    const Case cases[] = {
            {"a briefing pairing a guest with a product it never wants", "loc", "cfg\\loc.xml",
             "Click a guest, then fetch what the bubble shows.", "Take the juice to the lady.",
             "cfg\\loc.xml: loc \"breif_text_l01\": its sentence \"Take the juice to the lady\" "
             "pairs guests and products as cfg\\l1.xml does not: no lady wants juice"},
            {"a briefing naming guests the day does not bring", "data", "cfg\\l6.xml",
             "event=\"student\"", "event=\"gent\"",
             "cfg\\loc.xml: loc \"breif_text_l06\": names \"students\", but cfg\\l6.xml brings "
             "no student among its guests"},
            {"a briefing naming a product no guest of the day wants", "loc", "cfg\\loc.xml",
             "Click a guest, then fetch what the bubble shows.",
             "Coffee comes from the coffee machine at once.",
             "cfg\\loc.xml: loc \"breif_text_l01\": names \"coffee\", but no guest of "
             "cfg\\l1.xml wants coffee"},
            {"the wash stand's bucket called a cloth", "loc", "cfg\\loc.xml", "to fetch a bucket.",
             "to fetch a cloth.",
             "cfg\\loc.xml: loc \"tutorial11\": calls the bucket \"cloth\", but the texts call "
             "it \"bucket\""},
            {"a guest called a client", "loc", "cfg\\loc.xml", "Click a guest to see the order",
             "Click a client to see the order",
             "cfg\\loc.xml: loc \"lbl_welcome\": calls the guest \"client\""},
            {"a box of both modes naming a day", "loc", "cfg\\loc.xml",
             "The game in progress is lost.", "The day in progress is lost.",
             "cfg\\loc.xml: loc \"db01_text2_exitmenu\": speaks of a \"day\", but the escape "
             "menu asks it in a career day and in a survival run alike"},
            {"the bonus row's help without an item the row brings", "loc", "cfg\\loc.xml",
             " and the lightning bolt only leaves a trail behind the boss", "",
             "cfg\\loc.xml: loc \"lbl_help4\": explains the bonus row but not the lightning "
             "bolt, which the row of cfg\\l1.xml brings"},
            {"the bonus row called the top row", "loc", "cfg\\loc.xml", "heart in the bonus row",
             "heart in the top row",
             "cfg\\loc.xml: loc \"tutorial23\": calls the bonus row \"top row\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The expected text gives the id of the loc entry where the word stands, so a rule that
        // noticed the fault but blamed another text would not pass.
        ExpectFaultNamed(c.archive, c.document, c.find, c.replace, c.expected, true);
    }
}

// A survival café's guests are those of its stages, each wanting the orders of the template it
// names: every guest of each survival café wants something, and together they want every product.
TEST_F(SampleValidation, ASurvivalCafesGuestsWantTheOrdersOfTheirTemplates) {
    for (const char* file : {"cfg\\e1.xml", "cfg\\e2.xml", "cfg\\e3.xml"}) {
        SCOPED_TRACE(file);
        pugi::xml_document level;
        const Bytes* bytes = files_->Find(file);
        ASSERT_NE(bytes, nullptr);
        // The temporary UTF-8 string lives until the end of this statement, which is enough
        // because load_string parses its own copy. The document has to stay alive while the wishes
        // are read from its nodes.
        ASSERT_TRUE(level.load_string(toolstest::DocumentText(*bytes).c_str()));
        const std::map<std::string, unsigned> wishes =
                WordRules::GuestWishes(level.document_element());
        EXPECT_GE(wishes.size(), 2u);
        // A guest's products are a mask of four bits, joined here with OR: guests wanting 0x3 and
        // 0xC, for instance, make 0xF together. A product that no guest of the café wants leaves
        // its bit clear, and the final comparison fails.
        unsigned all = 0;
        for (const auto& [guest, products] : wishes) {
            // A zero mask would mean a guest whose stage leads to no order at all, for example
            // through a template that was not resolved.
            EXPECT_NE(products, 0u) << guest;
            all |= products;
        }
        EXPECT_EQ(all, 0xFu) << "cake, coffee, sandwich and juice";
    }
}

// A font that shows a player's name must hold every letter a name may have: a font descriptor
// without one letter fails the screens that use it for a name.
TEST_F(SampleValidation, AFontShowingNamesThatLacksALetterFails) {
    struct Case {
        const char* what;
        const char* font;      // the descriptor that loses a letter
        std::u16string letter; // the letter taken out
        const char* expected;
    };
    // One row for each kind of place that shows a name: the list of profiles, the greeting and the
    // entry box, each with its own font. The letters are spread over the range, from U+00C0 to its
    // last one, U+017F, so a check that stopped early would miss the third row.
    const Case cases[] = {
            {"the profile list", "fonts\\text.txt", u"\u0141",
             "cfg\\ui.xml: element \"main_menu/select_profile/left_page/list\": its font \"text\" "
             "lacks 1 of the letters a player's name may hold (first U+0141 \"\u0141\")"},
            {"the player's name on the menu page", "fonts\\name.txt", u"\u00c0",
             "cfg\\ui.xml: element \"main_menu/main_menu_dlg/left_page/greeting\": its font "
             "\"name\" lacks 1 of the letters"},
            {"the name entry", "fonts\\title.txt", u"\u017f",
             "cfg\\ui.xml: element \"main_menu/create_profile/entername_text\": its font "
             "\"title\" lacks 1 of the letters a player's name may hold (first U+017F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleFiles changed = *files_;
        const Bytes* bytes = changed.Find(c.font);
        ASSERT_NE(bytes, nullptr);
        // The descriptor is 16-bit text: the letter's quoted entry becomes a second space, so
        // the lists keep their length and every other letter its place.
        std::u16string text(bytes->size() / 2, u' ');
        // Decodes from byte 0, unlike DocumentText, which skips the first two bytes. Whatever
        // stands at the start of the descriptor is thus kept and written back unchanged. The pairs
        // are low byte first: 0x41 0x01 gives U+0141.
        for (size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
        }
        // Searched with its quotes, so only an entry of the character list matches and not the
        // same letter inside other text.
        const std::u16string entry = u"'" + c.letter + u"'";
        const size_t at = text.find(entry);
        ASSERT_NE(at, std::u16string::npos);
        // Three units are replaced by three. Removing the entry instead would shift the later
        // letters against their widths and picture places, and the font would be wrong in more
        // ways than the one letter under test.
        text.replace(at, entry.size(), u"' '");
        Bytes out;
        // The reverse of the loop above: U+0141 goes out as 0x41, 0x01.
        for (char16_t unit : text) {
            out.push_back(static_cast<uint8_t>(unit & 0xFF));
            out.push_back(static_cast<uint8_t>(unit >> 8));
        }
        changed.Put("loc", c.font, out);
        SampleValidator validator;
        EXPECT_FALSE(validator.Check(changed));
        const std::string all = Joined(validator.Problems());
        // The first and third rows also expect the count, "lacks 1", and the code of the first
        // missing letter, so a check that lost further letters on the way would be noticed.
        EXPECT_NE(all.find(c.expected), std::string::npos)
                << "expected: " << c.expected << "\nfound:\n"
                << all;
    }
}

// A comic page's caption is measured in the picture: cream letters with a thin outline straight
// on the light floor (as the pages were once painted) fail; the same words on their dark band
// pass on the same floor.
TEST_F(SampleValidation, ACaptionThatDoesNotStandOutFromItsPictureFails) {
    const std::string caption = "Your very own cafe opens its doors.";
    const std::string page = "images\\ui\\comic_01.png";
    struct Case {
        const char* how;
        bool band;
        bool passes;
    };
    // The two pictures share size, floor colour, words and letter colour. Only the way the letters
    // are painted differs, so the outcome depends on what surrounds them.
    const Case cases[] = {
            {"outlined letters on the floor", false, false},
            {"letters on their band", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Canvas canvas(640, 420);
        canvas.SetColour(Hex(0xEFE2CB)); // café 1's light tiles
        cairo_paint(canvas.cr());
        if (c.band) {
            PaintCaption(canvas, caption);
        } else {
            // Centres the words at x 320 of 640 and places them at y 420 * 0.9 = 378, with a
            // letter size of 420 / 22, about 19 pixels. The dark band of the other branch is
            // missing, so the cream letters meet the light floor directly.
            canvas.OutlinedText(caption, 320, 420 * 0.9, 420 / 22.0, Hex(CAPTION_TEXT_COLOUR), true,
                                "DejaVu Serif", true);
        }
        Bytes png = canvas.Png();
        // The new picture replaces a page of the built data, so it must also say which café it
        // shows; without that, the passing case could fail on a café rule. The caption's words go
        // in as well, since the validator has to know which text to look for in the pixels.
        AddPngText(png, PNG_CAFE_KEY, "1");
        AddPngText(png, PNG_CAPTION_KEY, caption);
        SampleFiles changed = *files_;
        changed.Put("data", page, png);
        SampleValidator validator;
        EXPECT_EQ(validator.Check(changed), c.passes) << Joined(validator.Problems());
        if (!c.passes) {
            // The text ends at "by 1.", so any contrast from 1 up to just below 2 is accepted. The
            // exact figure depends on how the letters are rasterised.
            EXPECT_NE(Joined(validator.Problems())
                              .find(page + ": caption \"" + caption +
                                    "\": its letters stand out from the picture around them by 1."),
                      std::string::npos)
                    << Joined(validator.Problems());
        }
    }
}

// The counterpart of the layout case where the 240 x 180 picture "cafe_1" is refused in a 60 x 45
// widget. The same swap is made here with cut="true" added, and the check must pass. The attribute
// is how the data says that showing only a part of a larger picture is intended.
TEST_F(SampleValidation, APictureMeantToBeCutIsSaidSoInTheData) {
    SampleFiles changed = *files_;
    std::string text = toolstest::DocumentText(*changed.Find("cfg\\ui.xml"));
    const std::string find = "texture=\"cafe_1_small\"";
    const size_t at = text.find(find);
    ASSERT_NE(at, std::string::npos);
    // Only the first use is changed; the other uses of the small picture, if there are any, keep
    // it and remain valid.
    text.replace(at, find.size(), "texture=\"cafe_1\" cut=\"true\"");
    changed.Put("data", "cfg\\ui.xml", toolstest::DocumentBytes(text));
    SampleValidator validator;
    EXPECT_TRUE(validator.Check(changed)) << Joined(validator.Problems());
}

TEST_F(SampleValidation, MissingOrDamagedFilesAreNamed) {
    struct Case {
        const char* archive;
        const char* member;
        // Empty means that the member is dropped from its archive; anything else becomes its whole
        // new content.
        std::string bytes;
        const char* expected;
    };
    // The damaged files are an animation set of four bytes and an effect document written as plain
    // 8-bit text. "<effects/>" would be sound XML, so that row fails on its encoding alone. The
    // dropped files are reported by whoever names them: the missing picture at anm\trash_bin.anm,
    // the missing sound at its entry in cfg\cfg.xml. That is why those expected texts begin with
    // another file than the member of the row.
    const Case cases[] = {
            {"data", "anm\\client_money.anm", "ANM!", "anm\\client_money.anm: animation set:"},
            {"data", "images\\anm\\trash_bin.png", "",
             "anm\\trash_bin.anm: animation image: names the file \"images\\anm\\trash_bin.png\", "
             "which no archive holds"},
            {"data", "cfg\\effect.xml", "<effects/>",
             "cfg\\effect.xml: document: not UTF-16 little-endian text with a byte-order mark"},
            {"mod", "sounds\\client_positiv.ogg", "",
             "cfg\\cfg.xml: sound \"client_positiv\": names the file "
             "\"sounds\\client_positiv.ogg\", which no archive holds"},
    };
    for (const Case& c : cases) {
        // Starts empty and is filled from the built data, so a member is dropped simply by not
        // copying it.
        SampleFiles changed;
        for (const std::string& archive : SampleFiles::ArchiveNames()) {
            for (const auto& [name, bytes] : files_->Archive(archive)) {
                if (archive == c.archive && name == c.member && c.bytes.empty()) {
                    continue;
                }
                changed.Put(archive, name, bytes);
            }
        }
        if (!c.bytes.empty()) {
            // Stored as given, without the UTF-16 conversion the other tests use, since the raw
            // bytes are the fault itself. It comes after the copy loop, so it takes the place of
            // the good member copied there.
            changed.Put(c.archive, c.member, c.bytes);
        }
        SampleValidator validator;
        EXPECT_FALSE(validator.Check(changed)) << c.member;
        std::string all = Joined(validator.Problems());
        EXPECT_NE(all.find(c.expected), std::string::npos)
                << c.member << "\nexpected: " << c.expected << "\nfound:\n"
                << all;
    }
}

} // namespace
