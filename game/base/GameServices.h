#pragma once
// What the game's boards and parts use of the game application beyond the engine's services
// (engine/base/EngineServices.h): the boards it built from "cfg\ui.xml" and the player data. The
// game application (game/app/QCEngine3.h) is the one object of this kind; the rooms of the game
// include this header, never the application's.
// Rules kept here:
// - A board pointer is null until the loading thread has built that board, and again once the
//   application is being destroyed; the widget manager owns the boards once they joined it.
// - The player data lives as long as the application.
// - GetGameServices is the game object that the program runs (null in a program that made none),
//   defined by the game application.

#include "game/player/QCPref.h"

class QCBoard_Game3;
class QCBoard_Menu;
class QCBoard_MainMenu;
class QCBoard_Options;
class QCBoard_Help;
class QCBoard_HiScores;
class QCBoard_Career;
class QCBoard_Survival;
class QCBoard_Splash;
class QCBoard_LoadScreen;

class GameServices {
public:
    QCBoard_Game3* gameBoard = nullptr;
    QCBoard_Menu* menuBoard = nullptr;
    QCBoard_MainMenu* mainMenuBoard = nullptr;
    QCBoard_Options* optionsBoard = nullptr;
    QCBoard_Help* helpBoard = nullptr;
    QCBoard_HiScores* hiScoresBoard = nullptr;
    QCBoard_Career* careerBoard = nullptr;
    QCBoard_Survival* survivalBoard = nullptr;
    QCBoard_Splash* splashBoard = nullptr;
    QCBoard_LoadScreen* loadScreenBoard = nullptr;
    QCPref prefs;

protected:
    ~GameServices() = default;
};

// The game object the program runs, or null.
GameServices* GetGameServices();
