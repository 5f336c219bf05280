#include "game/player/PrefPath.h"

#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskPath.h"
#include "platform/win32/Library.h"
#include "platform/win32/Shell.h"
#include "platform/win32/UserFolders.h"

namespace {

// Makes the folder name in folder (checked already, by the path its check went along) or takes the
// one there, when it is a folder of the user's own that no other user can write, or a link the
// user made to one (another user's folder could read the saves, a link another user planted could
// take them elsewhere); folder becomes the path the check went along. False with the reason
// otherwise.
bool MakeFolder(std::string& folder, const char* name, std::string& reason) {
    const std::string made = folder + "/" + name;
    if (!win32::CreateDirectoryA(made.c_str(), nullptr) &&
        win32::GetLastError() != win32::ERROR_ALREADY_EXISTS) {
        reason = made + " cannot be made (" + win32::DiskErrorText(win32::GetLastError()) + ")";
        return false;
    }
    // The name as the disk has it (a folder there already may differ in letter case).
    const std::string mapped = win32::MapDiskPath(made);
    std::string real;
    reason = win32::MakeOwnFolderPath(folder, mapped.substr(mapped.find_last_of('/') + 1),
                                      win32::OwnFolder::NotWritableByOthers, false, real);
    folder = real;
    return reason.empty();
}

} // namespace

bool GetUserAppDataPath(std::string& path) {
    using FolderPathProc = win32::HRESULT (*)(win32::HWND, int, win32::HANDLE, win32::DWORD, char*);
    win32::HMODULE library = win32::LoadLibraryA("shfolder.dll");
    if (!library) {
        return false;
    }
    auto proc =
            reinterpret_cast<FolderPathProc>(win32::GetProcAddress(library, "SHGetFolderPathA"));
    bool found = false;
    if (proc) {
        char folder[win32::MAX_PATH] = {};
        found = proc(nullptr, win32::CSIDL_APPDATA | win32::CSIDL_FLAG_CREATE, nullptr,
                     win32::SHGFP_TYPE_DEFAULT, folder) >= 0 &&
                folder[0] != '\0';
        if (found) {
            path = folder;
        }
    }
    win32::FreeLibrary(library);
    return found;
}

bool BuildPrefFilePath(std::string& path, const char* companyFolder, const char* productFolder,
                       const char* fileName, std::string* reason) {
    std::string why;
    std::string appData;
    // Without the application-data folder (no home folder, a folder of its path that may not be
    // used, or a path too long to be named) there is no place for the player data: never the root
    // of the file system or any other place.
    bool made = GetUserAppDataPath(appData);
    if (!made) {
        // Looked at again for the reason. A folder that passes this time (it changed since) is
        // taken; only a path that does not fit is said to be too long.
        std::string named;
        why = win32::MakeDataHomeFolder(named);
        if (why.empty() && named.size() >= win32::MAX_PATH) {
            why = "the application-data folder's path is longer than " +
                  std::to_string(win32::MAX_PATH - 1) + " characters";
        } else if (why.empty()) {
            appData = named;
            made = true;
        }
    }
    // Every folder of the path checked from the root without following a link, and used by the
    // real path the check went along; each folder is made in the folder just checked.
    std::string folder;
    if (made) {
        why = win32::MakeOwnFolderPath(win32::MapDiskPath(appData), "",
                                       win32::OwnFolder::NotWritableByOthers, false, folder);
        made = why.empty();
    }
    for (const char* name : {companyFolder, productFolder}) {
        if (!made) {
            break;
        }
        made = MakeFolder(folder, name, why);
    }
    if (!made) {
        path.clear();
        if (reason != nullptr) {
            *reason = why;
        }
        return false;
    }
    // The path the check went along, as the disk has it.
    path = folder + "/" + fileName;
    return true;
}
