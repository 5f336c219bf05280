#pragma once
// Where "pref.dat" lives: the user's application-data folder, then a company folder and a product
// folder made on the way ("…/Qeldar Games/Tovina/pref.dat"). Without an application-data folder
// the path starts at the root of the file system, the counterpart of the drive root. Paths are
// built the Windows way, with '\' between the parts; the disk layer maps them (DiskPath.h).

#include <string>

// The per-user application-data folder through the shell folder library (SHGetFolderPathA of
// "shfolder.dll", looked up at run time, with the create flag); false when the library, its entry
// point or the call fails.
bool GetUserAppDataPath(std::string& path);

// Builds the full path and makes the two folders (a folder that exists already is fine); false,
// with the path left empty, when a folder cannot be made.
bool BuildPrefFilePath(std::string& path, const char* companyFolder, const char* productFolder,
                       const char* fileName);
