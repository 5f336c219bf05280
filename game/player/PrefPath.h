#pragma once
// Where "pref.dat" lives: the user's application-data folder, then a company folder and a product
// folder made on the way ("…/Qeldar Games/Tovina/pref.dat"). Without an application-data folder
// (no home folder, or a path too long for its buffer) there is no path: the player data is never
// kept in another place. Every folder of the path, from the root, is walked by the rules of
// win32::MakeOwnFolderPath: the folders above the application-data folder belong to root or the
// user, the application-data folder and the two folders below it are the user's own, no other user
// can write any of them, and a link on the way is followed only when the user or root made it.
// The path built is the one the walk went along, with '/' between the parts, as the disk has it.

#include <string>

// The per-user application-data folder through the shell folder library (SHGetFolderPathA of
// "shfolder.dll", looked up at run time, with the create flag); false when the library, its entry
// point or the call fails.
bool GetUserAppDataPath(std::string& path);

// Builds the full path and makes the two folders (a folder of the user's own that exists already
// is fine); false, with the path left empty and the reason in *reason, when there is no
// application-data folder or a folder of the path cannot be made or may not be used.
bool BuildPrefFilePath(std::string& path, const char* companyFolder, const char* productFolder,
                       const char* fileName, std::string* reason = nullptr);
