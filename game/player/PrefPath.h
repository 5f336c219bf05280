#pragma once
// Where "pref.dat" lives: the user's application-data folder, then a company folder and a product
// folder made on the way ("…/Qeldar Games/Tovina/pref.dat"). Without an application-data folder
// (no home folder, or a path too long for its buffer) there is no path: the player data is never
// kept in another place. A company or product folder that is there already is taken only when it
// is the user's own and no other user can write it. Paths are built the Windows way, with '\'
// between the parts; the disk layer maps them (DiskPath.h).

#include <string>

// The per-user application-data folder through the shell folder library (SHGetFolderPathA of
// "shfolder.dll", looked up at run time, with the create flag); false when the library, its entry
// point or the call fails.
bool GetUserAppDataPath(std::string& path);

// Builds the full path and makes the two folders (a folder of the user's own that exists already
// is fine); false, with the path left empty and the reason in *reason, when there is no
// application-data folder or a folder cannot be made or is not the user's own.
bool BuildPrefFilePath(std::string& path, const char* companyFolder, const char* productFolder,
                       const char* fileName, std::string* reason = nullptr);
