#pragma once
// The game's two keyed message boxes and the layer that blocks input below them. They are built
// once on the loading thread and join the widget manager with the boards, before them, on the main
// thread.
//
// Running a box: its texts, button labels and icon come from names built from the key
// ("db01_text1_<key>", "db01_text2_<key>", "db01_btnyes_<key>", "db01_btnno_<key>" in the text
// table, "db01_icon_<key>" in the image registry); the blocker and the box are raised and shown,
// the box takes the focus, and the application's main loop runs nested until the box is answered
// and has faded out (its modal layer gone with it; a hide that never ends is cut short after two
// seconds), leaves the widget tree or the application shuts down. The focus then goes back and
// the blocker hides. A key without texts gives empty texts; a key without an icon picture shows
// no icon. A second line too long for the box has the paths in it shortened in their middle, so
// what it says after them shows ("/home/ana/.../Tovina/pref.dat, which is not there"); the
// reasons given to the Tell functions stay whole for the log.

#include <climits>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"

class EngineServices;
class QCDialog;
class QCBoard_Confirm2;
class QCBoard_Confirm1;

// The answer of a box that was not answered.
constexpr int AnswerPending = INT_MAX;

extern QCBoard_Confirm2* ConfirmBox2Instance;
extern QCBoard_Confirm1* ConfirmBox1Instance;
extern QCDialog* InputBlockerDialog;

// Builds the two boxes and the blocker (full screen, hidden) and returns them in the order they
// join the widget manager.
std::vector<QCDialog*> CreateMessageBoxes(EngineServices* engine, const XmlNode& root);

// 1 for yes, 0 for no, AnswerPending when the run ended without an answer.
int RunConfirmBox(const std::string& key);
// 1 when the button was pressed, else AnswerPending.
int RunMessageBox(const std::string& key);

// Tells the player that progress cannot be saved this run: the one-button box "nosave", whose
// texts name the folder ("%savefolder%") and the system's reason with the folder it concerns,
// named once ("%savereason%": the reason as it is when it begins with the path it concerns,
// else "<folder>: <reason>"; the reason alone when there is no folder).
int TellPlayerDataNotKept(const std::string& folder, const std::string& reason);
// The reason of TellPlayerDataNotKept's "%savereason%".
std::string SaveProblemText(const std::string& folder, const std::string& reason);
// Tells the player that the settings cannot be kept this run: the one-button box "nosettings",
// whose texts give the reason, which names what it concerns ("%settingsreason%": "<key
// folder>/@values is a link another user made").
int TellSettingsNotKept(const std::string& reason);
// Tells the player that neither progress nor settings can be kept, for one reason: the one-button
// box "nosaveorsettings", with the texts of TellPlayerDataNotKept.
int TellNothingKept(const std::string& folder, const std::string& reason);

// Tells the player that progress is kept in a folder other than the one their home folder would
// give, because $HOME may not be used: the one-button box "elsewhere", whose texts may name the
// home folder refused ("%homefolder%"), why ("%homereason%", which names the folder it concerns:
// "/tmp/h can be written by other users") and the folder the progress is kept in
// ("%savefolder%").
int TellSavedElsewhere(const std::string& home, const std::string& reason,
                       const std::string& folder);

// Tells the player that the saved progress was damaged: the one-button box "damaged", whose texts
// name the copy of the damaged file ("%damagedcopy%").
int TellPlayerDataDamaged(const std::string& copy);
