#include "game/app/QCEngine3.h"

#include "engine/base/LocTable.h"
#include "engine/base/XmlAccess.h"
#include "framework/core/WidgetManager.h"
#include "game/app/ClientClasses.h"
#include "game/app/StaffClasses.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "game/effects/EffectFuncs.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_LoadScreen.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Menu.h"
#include "game/screens/QCBoard_Options.h"
#include "game/screens/QCBoard_Splash.h"
#include "game/screens/QCBoard_Survival.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/UserFolders.h"

QCEngine3* EngineGameInstance = nullptr;

GameServices* GetGameServices() { return EngineGameInstance; }

QCEngine3::QCEngine3(win32::HINSTANCE instance) : QCEngine(instance) {
    productName = "Tovina Cafe";
    windowTitle.clear();
    productVersion = "1.0";
    registryKey = "Qeldar Games\\Tovina Cafe";
    // The effect definitions find the game's functions by name while they load.
    RegisterCafeEffectFunctions();
    RegisterClientClasses();
    RegisterStaffClasses();
    // Kept until the player can be told: the first failure may come before any board exists.
    prefs.SetKeepFailureHook([this](const std::string& folder, const std::string& reason) {
        keepFailure_ = KeepFailure{true, folder, reason};
    });
    prefs.SetDamagedHook([this](const std::string& copy) {
        damagedCopy_ = DamagedCopy{true, copy};
    });
    // Progress kept away from a HOME that may not be used (in the home folder the user database
    // names): the player is told where it goes, wherever that lies, below the refused HOME too
    // (HOME=/home for /home/player). A data folder named by XDG_DATA_HOME never depended on HOME.
    // A refusal left by an earlier game of this process (its last save of the settings) is not
    // this run's.
    win32::TakeSettingsRefusal();
    std::string home;
    std::string why;
    if (!prefs.FilePath().empty() && win32::DataHomeFollowsHome() &&
        win32::HomeRefused(home, why)) {
        savedElsewhere_ = SavedElsewhere{true, home, why, prefs.Folder()};
    }
}

QCEngine3::~QCEngine3() {
    // The loading thread may still be building the boards.
    BlockUntilLoaded();
    // The message boxes go with this game's widgets; a game made after it must not find them.
    ConfirmBox1Instance = nullptr;
    ConfirmBox2Instance = nullptr;
    InputBlockerDialog = nullptr;
    if (gameBoard != nullptr) {
        gameBoard->Shutdown();
    }
    gameBoard = nullptr;
    menuBoard = nullptr;
    mainMenuBoard = nullptr;
    optionsBoard = nullptr;
    helpBoard = nullptr;
    hiScoresBoard = nullptr;
    careerBoard = nullptr;
    survivalBoard = nullptr;
    splashBoard = nullptr;
    loadScreenBoard = nullptr;
    // Built but never joined (the program quit while loading): nobody else would delete them.
    waitingToJoin_.clear();
}

void QCEngine3::Initialize() {
    refreshPacedUpdates = true;
    adopt3DWhenAdvised = true;
    locTable->Load();
    windowTitle = locTable->Get("app_title");
    QCEngine::Initialize();
    if (quitting || quitRequested) {
        return;
    }
    prefs.Load();
}

void QCEngine3::LoadInBackground() {
    QCEngine::LoadInBackground();

    std::unique_ptr<XmlDocument> ui = XmlOpenFile("cfg\\ui.xml");
    XmlNode root = ui ? ui->selectSingleNode(u"root") : XmlNode();

    std::vector<QCDialog*> boxes = CreateMessageBoxes(this, root);
    gameBoard = new QCBoard_Game3(root);
    // The play board's records (persons, workers, clients, chain bonus, upgrades) are read once,
    // before any level can load.
    gameBoard->LoadGameConfig();
    loadScreenBoard = new QCBoard_LoadScreen(this, root);
    menuBoard = new QCBoard_Menu(this, root);
    mainMenuBoard = new QCBoard_MainMenu(this, root);
    optionsBoard = new QCBoard_Options(this, root);
    helpBoard = new QCBoard_Help(this, root);
    hiScoresBoard = new QCBoard_HiScores(this, root);
    careerBoard = new QCBoard_Career(this, root);
    survivalBoard = new QCBoard_Survival(this, root);
    splashBoard = new QCBoard_Splash(this, root);
    gameBoard->scoreTablesScreen = hiScoresBoard;
    gameBoard->survivalChoiceScreen = survivalBoard;

    // The joining order: the message boxes, then the boards from the bottom to the top.
    for (QCDialog* box : boxes) {
        waitingToJoin_.emplace_back(box);
    }
    for (QCDialog* board : std::initializer_list<QCDialog*>{
                 menuBoard, loadScreenBoard, mainMenuBoard, optionsBoard, helpBoard, hiScoresBoard,
                 careerBoard, survivalBoard, gameBoard, splashBoard}) {
        waitingToJoin_.emplace_back(board);
    }
}

void QCEngine3::OnLoadingFinished() {
    QCEngine::OnLoadingFinished();
    for (std::unique_ptr<QCDialog>& widget : waitingToJoin_) {
        QCDialog* joining = widget.release();
        widgetManager->AddChild(joining);
        // The play board's escape menu is a top-level widget of its own, just above the board;
        // until it joins, the play board owns it.
        if (joining == gameBoard) {
            if (QCDialog* menu = gameBoard->HandOverEscapeMenu()) {
                widgetManager->AddChild(menu);
            }
        }
    }
    waitingToJoin_.clear();
    if (splashBoard != nullptr) {
        splashBoard->Show();
    }
    win32::OutputDebugStringA("The start is complete: the splash shows.\r\n");
}

bool QCEngine3::DoLoopIteration(bool* updated) {
    TellKeepFailure();
    return QCEngine::DoLoopIteration(updated);
}

void QCEngine3::TellKeepFailure() {
    // The settings are refused where the registry meets the refusal (at the start, or at a later
    // save); the first one is kept to be told.
    std::string settingsWhy = win32::TakeSettingsRefusal();
    if (!settingsWhy.empty() && !settingsRefusalNoted_) {
        settingsRefusalNoted_ = true;
        settingsRefused_ = KeepFailure{true, std::string(), settingsWhy};
    }
    // The boxes are made by the loading thread; they are looked at only once it has handed over.
    if ((!keepFailure_.pending && !damagedCopy_.pending && !savedElsewhere_.pending &&
         !settingsRefused_.pending) ||
        quitting || quitRequested || !loadingHandled) {
        return;
    }
    const bool boxesJoined =
            ConfirmBox1Instance != nullptr && ConfirmBox1Instance->manager != nullptr;
    const bool boxRunning = InputBlockerDialog != nullptr && InputBlockerDialog->visible;
    const bool splashShows = splashBoard != nullptr && splashBoard->visible;
    const bool levelLoads = gameBoard != nullptr && gameBoard->IsLoading();
    if (!boxesJoined || boxRunning || splashShows || levelLoads || loadingInProgress) {
        return;
    }
    // The damaged file first: one box at a time, the other at a later step.
    if (damagedCopy_.pending) {
        damagedCopy_.pending = false;
        TellPlayerDataDamaged(damagedCopy_.copy);
        return;
    }
    if (savedElsewhere_.pending) {
        savedElsewhere_.pending = false;
        TellSavedElsewhere(savedElsewhere_.home, savedElsewhere_.reason, savedElsewhere_.folder);
        return;
    }
    if (keepFailure_.pending) {
        keepFailure_.pending = false;
        // One box, not two in a row that say the same: the settings refused for the very reason
        // the progress's box gives.
        if (settingsRefused_.pending &&
            SaveProblemText(keepFailure_.folder, keepFailure_.reason) == settingsRefused_.reason) {
            settingsRefused_.pending = false;
            TellNothingKept(keepFailure_.folder, keepFailure_.reason);
            return;
        }
        TellPlayerDataNotKept(keepFailure_.folder, keepFailure_.reason);
        return;
    }
    if (settingsRefused_.pending) {
        settingsRefused_.pending = false;
        TellSettingsNotKept(settingsRefused_.reason);
    }
}

void QCEngine3::OnLevelLoadingStarted() {
    if (loadScreenBoard == nullptr) {
        return;
    }
    widgetManager->MoveFocusTo(loadScreenBoard);
    widgetManager->RaiseChild(loadScreenBoard);
    loadScreenBoard->Show();
}

void QCEngine3::OnLevelLoadingFinished() {
    if (loadScreenBoard != nullptr) {
        loadScreenBoard->Hide();
    }
}
