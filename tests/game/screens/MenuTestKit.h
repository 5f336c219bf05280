#pragma once
// The menu boards on a game object that is never initialised (no window, no threads): a UI
// document with every child the boards capture, the boards built from it and joined to the widget
// manager in the game's order, the player data on this test's own pref.dat, images of one colour
// for the registry ids the boards look up, and clicks handed to the board a button reports to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/widgets/QCButton.h"
#include "game/app/QCEngine3.h"
#include "tests/game/player/PlayerDataFixture.h"

class QCBoard_MainMenu;
class QCBoard_Career;
class QCBoard_Survival;
class QCBoard_Help;
class QCBoard_HiScores;

namespace gametest {

class MenuGame : public QCEngine3 {
public:
    MenuGame() { windowedMode = true; }
};

// The UI document of the menu tests; `helpPages` help pages ("page_1" ...).
std::u16string MenuUiDocument(int helpPages = 3);
// The sample café's own UI document ("data/sample/data/cfg/ui.xml").
std::u16string SampleUiDocument();

class MenuTest : public PlayerData {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the game on this test's pref.dat (loading it first unless told not to) and the boards
    // from the UI document.
    void StartGame(bool loadPrefs = true, const std::u16string& ui = MenuUiDocument());
    // Adds the play board (joined to the widget manager, shut down with the game) with the escape
    // menu of the document.
    void AddPlayBoard();
    // Hands a click of the button to the dialog it reports to.
    static void Click(QCButton* button);
    void Tick(int updates = 1);
    // A stored profile with the given career day, made current.
    void AddProfile(const std::u16string& name, int careerDay = 1);
    const std::u16string& TextVar(const std::string& name);

    std::unique_ptr<MenuGame> game;
    std::unique_ptr<XmlDocument> ui;
    QCBoard_MainMenu* menu = nullptr;
    QCBoard_Career* career = nullptr;
    QCBoard_Survival* survival = nullptr;
    QCBoard_Help* help = nullptr;
    QCBoard_HiScores* scores = nullptr;
    // A dialog of "escape_menu", the play board's escape menu once AddPlayBoard ran.
    QCDialog* escapeMenu = nullptr;
};

// The confirmation answers the boards get in these tests.
int AnswerYes(const std::string& key);
int AnswerNo(const std::string& key);
// The key of the last question asked through AnswerYes or AnswerNo.
extern std::string LastQuestion;

} // namespace gametest
