/*
 * Builds a UI document as text, constructs the menu boards from it on a game without a window, and
 * gives tests the means to drive them. Small string helpers nest into pages, pages into boards and
 * boards into one root, which StartGame writes to a scratch file and parses. SetUp prepares only
 * the player data, so a test calls StartGame itself, then AddPlayBoard if it needs the play board,
 * and after that moves things on with Click and Tick. The game, the parsed document and the board
 * pointers are shared through the fixture, and a second StartGame replaces them.
 */
#include "tests/game/screens/MenuTestKit.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/media/ImageRegistry.h"
#include "engine/scene/SceneXml.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/MemoryImage.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace gametest {

// One global for all tests in the program, overwritten by each question; SetUp empties it so that
// a key left by an earlier test is not taken for a new one.
std::string LastQuestion;

int AnswerYes(const std::string& key) {
    LastQuestion = key;
    return 1;
}

// StartGame installs AnswerYes on the menu and the career board, so a test of a refusal has to
// assign this one after StartGame.
int AnswerNo(const std::string& key) {
    LastQuestion = key;
    return 0;
}

namespace {

// Turns each char into one UTF-16 unit without decoding, so the text must be ASCII; a character of
// several UTF-8 bytes would fall apart into several units.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The format must hold exactly one int conversion: "day_button_%02d" with 3 gives "day_button_03".
// Results longer than 31 characters would be cut.
std::string Num(const char* format, int n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// One element; `inner` empty makes it self-closing.
std::string El(const std::string& type, const std::string& name, const std::string& attributes,
               const std::string& inner = "") {
    // The strings go in as they are, with no XML escaping, so quotes, ampersands or angle brackets
    // in a name or attribute value would break the document.
    std::string head = "<element type=\"" + type + "\" name=\"" + name + "\" " + attributes;
    return inner.empty() ? head + "/>" : head + ">" + inner + "</element>";
}

const std::string kShown = "visible=\"true\" width=\"20\" height=\"20\"";
// 366 is half of the 732 that the two-page dialogs are wide. Left and right pages share this
// string, so both start at x 0.
const std::string kPage = "visible=\"true\" x=\"0\" y=\"0\" width=\"366\" height=\"565\"";

std::string Button(const std::string& name) { return El("qcbutton", name, kShown); }
std::string Text(const std::string& name) { return El("qctext", name, kShown); }
std::string BookParts() { return Text("f_pages") + Text("f_cover"); }

// Both career dialogs come from here: "career_dlg" with its buttons and briefing text,
// "career_dlg_fake" with only the pictures and texts they have in common.
std::string CareerPage(const std::string& name, bool withButtons) {
    std::string left = withButtons ? Button("back_button") : "";
    left += Text("photo_cafe") +
            El("qctext", "day_mark", "visible=\"true\" width=\"10\" height=\"10\"");
    for (int n = 1; n <= 24; ++n) {
        if (withButtons) {
            // The day buttons stand side by side without overlapping: button 1 begins at x 20,
            // button 2 at x 40, each 20 wide.
            left += El("qcbutton", Num("day_button_%02d", n),
                       "visible=\"true\" x=\"" + std::to_string(20 * n) +
                               "\" y=\"100\" width=\"20\" height=\"20\"");
        }
        left += Text(Num("goal_%02d", n)) + Text(Num("expert_%02d", n)) +
                Text(Num("day_text_%02d", n));
    }
    std::string right =
            withButtons ? Button("next_button") + Button("play_button") + Text("brief_debrief")
                        : "";
    right += Text("photo_briefing") + Text("photo_goal") + Text("photo_expert") +
             Text("photo_star") + Text("ach_prize");
    std::string achievements;
    for (int n = 1; n <= 4; ++n) {
        achievements += Text(Num("ach_%01d", n)) + Text(Num("ach_%01d_bg", n));
    }
    right += El("qcdialog", "achievment_bg", kShown, achievements);
    return El("qcdialog", name, "width=\"732\" height=\"565\"",
              El("qcdialog", "left_page", kPage, left) +
                      El("qcdialog", "right_page", kPage, right));
}

// An empty side gets a text named "blank", because El would otherwise write the page as a
// self-closing element with no child at all.
std::string TwoPages(const std::string& name, const std::string& left, const std::string& right) {
    return El("qcdialog", name, "width=\"732\" height=\"565\"",
              El("qcdialog", "left_page", kPage, left.empty() ? Text("blank") : left) +
                      El("qcdialog", "right_page", kPage, right.empty() ? Text("blank") : right));
}

} // namespace

std::u16string MenuUiDocument(int helpPages) {
    std::string doc = "<root>";
    const std::string board = "x=\"0\" y=\"0\" width=\"800\" height=\"600\"";

    // "create" occurs twice, on the left page of "select_profile" and in "create_profile", so a
    // search for it has to begin at the dialog that is meant.
    doc += El("qcdialog", "main_menu", board,
              TwoPages("main_menu_dlg", "",
                       Button("career") + Button("survival") + Button("scores") +
                               Button("settings") + Button("help") + Button("quit")) +
                      Button("profile_open") + Button("profile_close") +
                      TwoPages("select_profile",
                               Button("create") + Button("select") + Button("delete") +
                                       El("qclist", "list",
                                          "visible=\"true\" width=\"200\" height=\"200\""),
                               "") +
                      El("qcdialog", "create_profile", "width=\"300\" height=\"100\"",
                         Button("cancel") + Button("create") +
                                 El("qcedit", "entername_text", kShown)) +
                      BookParts());

    // The comic is a book inside the career board: it has its own "next_button", "f_pages" and
    // "f_cover" besides those of the board around it.
    std::string comic = Button("next_button") + BookParts();
    for (const char* page : {"comix00a", "comix00b", "comix00c", "comix05", "comix15", "comix25",
                             "comix35", "comix45", "comix60"}) {
        comic += TwoPages(page, "", "");
    }
    std::string careerBoard = CareerPage("career_dlg", true) + CareerPage("career_dlg_fake", false);
    for (int c = 1; c <= 3; ++c) {
        careerBoard += Button(Num("cafe%d_button", c)) + Text(Num("cafe%d_text_big", c));
    }
    careerBoard += Button("reset_button") + Button("current_day") +
                   El("qcdialog", "comix", board, comic) + Text("expert_splash") +
                   Text("goal_splash") + Text("fail_splash") + BookParts();
    doc += El("qcdialog", "career_menu", board, careerBoard);

    std::string left;
    std::string right = Button("cancel_button") + Button("play_button");
    for (int c = 1; c <= 3; ++c) {
        left += Button(Num("cafe%d_button", c)) + Text(Num("cafe%d_text", c)) +
                Button(Num("cafe%d_small_photo", c));
        right += Text(Num("cafe%d_photo", c)) + Text(Num("cafe%d_head", c)) +
                 Text(Num("cafe%d_desc", c));
    }
    doc += El("qcdialog", "survival_menu", board,
              TwoPages("survival_dlg", left, right) + BookParts());

    std::string helpChildren = Button("prev_btn") + Button("next_btn") + Button("close");
    // With the default of 3 this gives "page_1" to "page_3"; with 0 the help board keeps its
    // buttons but has no pages.
    for (int p = 1; p <= helpPages; ++p) {
        helpChildren += TwoPages(Num("page_%d", p), "", "");
    }
    doc += El("qcdialog", "help", board, helpChildren + BookParts());

    std::string careerRows;
    std::string survivalRows;
    // The first digit tells the tables apart and the second is the row: row 7 gives "line07" on
    // the left career page and "line17" on the right survival page.
    for (int row = 0; row < 10; ++row) {
        careerRows += Text(Num("line0%d", row)) + Text(Num("score0%d", row));
        survivalRows += Text(Num("line1%d", row)) + Text(Num("score1%d", row));
    }
    doc += El("qcdialog", "hiscores", board,
              Button("close") + TwoPages("hiscores_dlg", careerRows, survivalRows) + BookParts());

    doc += El("qcdialog", "escape_menu", board,
              TwoPages("escape_dlg", "", Button("resume")) + BookParts());
    doc += "</root>";
    return Wide(doc);
}

std::u16string SampleUiDocument() {
    std::ifstream in(tovina::test::SourcePath("data/sample/data/cfg/ui.xml"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty string here, not an error.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The document is plain ASCII; every byte is one UTF-16 unit.
    return std::u16string(text.begin(), text.end());
}

void MenuTest::SetUp() {
    PlayerData::SetUp();
    LastQuestion.clear();
}

// The game goes first, while the document its boards were built from and the texts its prefs point
// to still exist. The base class comes last because it holds those texts. The board pointers must
// not be used after this.
void MenuTest::TearDown() {
    game.reset();
    ui.reset();
    FreeEffectDefinitions();
    PlayerData::TearDown();
}

void MenuTest::StartGame(bool loadPrefs, const std::u16string& document) {
    // One engine at a time: the engine's globals belong to the newest one.
    game.reset();
    // The reset above cannot be left to this assignment, which would construct the new game before
    // destroying the old one.
    game = std::make_unique<MenuGame>();
    // The path and the texts have to be in place before Load, which works on that file. Without
    // loading, the prefs stay as the game constructed them.
    game->prefs.SetFilePath(path);
    game->prefs.texts = texts.get();
    if (loadPrefs) {
        game->prefs.Load();
    }
    game->locTable->Load(enginetest::WriteXml("menus/loc.xml",
                                              u"<root><loc id=\"breif_qq\" text=\"Today\"/>"
                                              u"<loc id=\"breif_l3\" text=\"Day three\"/>"
                                              u"<loc id=\"breif_l20\" text=\"Day twenty\"/></root>")
                                 .c_str());
    // Replaces reading picture files: whatever path it is given, it returns a 4 by 4 grey image.
    // The 16 pixels of the vector must match that size.
    game->imageRegistry->loader = [](const std::string&) {
        auto image = std::make_unique<Dovra::MemoryImage>();
        std::vector<uint32_t> pixels(16, 0xFF808080u);
        image->SetPixels(pixels.data(), 4, 4, true);
        return std::unique_ptr<Dovra::Image>(std::move(image));
    };
    const std::string imageFile = enginetest::ScratchFile("menus/image.img");
    enginetest::WriteBytes(imageFile, "image");
    for (const char* id : {"pages_f", "pages_b", "briefing_00", "briefing_qq", "briefing_03",
                           "cafe_01", "cafe_1", "cafe_2", "cafe_3"}) {
        game->imageRegistry->Register(id, imageFile);
    }

    ui = XmlOpenFile(enginetest::WriteXml("menus/ui.xml", document).c_str());
    // A failed ASSERT leaves only this function, not the test that called it, so the boards would
    // then not have been built.
    ASSERT_TRUE(ui != nullptr);
    XmlNode root = ui->selectSingleNode(u"root");
    // The document's own picture ids (registered before the boards are built, as the game does),
    // each a picture of the loader.
    const XmlNodeList pictures = root.selectNodes(u"texture");
    // Serves the sample document. The generated one has no texture elements, so there the loop
    // does nothing.
    for (long i = 0; i < pictures.length(); ++i) {
        game->imageRegistry->Register(SceneAttrText(pictures.item(i), u"id"), imageFile);
    }
    // The fixture's pointers are second names for the boards the game also points to; nothing in
    // the fixture deletes them.
    menu = game->mainMenuBoard = new QCBoard_MainMenu(game.get(), root);
    help = game->helpBoard = new QCBoard_Help(game.get(), root);
    scores = game->hiScoresBoard = new QCBoard_HiScores(game.get(), root);
    career = game->careerBoard = new QCBoard_Career(game.get(), root);
    survival = game->survivalBoard = new QCBoard_Survival(game.get(), root);
    menu->askConfirm = AnswerYes;
    career->askConfirm = AnswerYes;
    escapeMenu = new QCDialog(nullptr, game.get());
    escapeMenu->LoadNamed(root, "escape_menu");
    for (QCDialog* board :
         std::initializer_list<QCDialog*>{menu, help, scores, career, survival, escapeMenu}) {
        game->widgetManager->AddChild(board);
    }
}

// Needs a finished StartGame, since it reads the kept document again and hands over the escape
// menu that was loaded there.
void MenuTest::AddPlayBoard() {
    XmlNode root = ui->selectSingleNode(u"root");
    game->gameBoard = new QCBoard_Game3(root);
    game->widgetManager->AddChild(game->gameBoard);
    game->gameBoard->escapeMenu = escapeMenu;
}

// Calls the handler of the button's parent directly instead of sending a mouse event, so this
// function does not look at whether the button is visible or disabled. A button whose parent is
// not a dialog fails the test.
void MenuTest::Click(QCButton* button) {
    ASSERT_TRUE(button != nullptr);
    auto* dialog = dynamic_cast<QCDialog*>(button->ParentWidget());
    ASSERT_TRUE(dialog != nullptr);
    dialog->OnButtonClicked(button->Id());
}

void MenuTest::Tick(int updates) {
    for (int i = 0; i < updates; ++i) {
        game->widgetManager->Tick();
    }
}

void MenuTest::AddProfile(const std::u16string& name, int careerDay) {
    game->prefs.AddProfile(name, [careerDay](ProfileRecord& p) { p.careerDay = careerDay; });
}

const std::u16string& MenuTest::TextVar(const std::string& name) {
    return game->textVariables->Get(name);
}

} // namespace gametest
