#include "game/player/PrefPath.h"

#include "framework/base/StringHelpers.h"
#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskPath.h"
#include "platform/win32/Library.h"
#include "platform/win32/Shell.h"
#include "platform/win32/UserFolders.h"

namespace {

// Makes one folder or takes the one there, when it is the user's own and no other user can write
// it (another user's folder could read the saves or plant a link for them to follow). False with
// the reason otherwise.
bool MakeFolder(const std::string& path, std::string& reason) {
    if (!win32::CreateDirectoryA(path.c_str(), nullptr) &&
        win32::GetLastError() != win32::ERROR_ALREADY_EXISTS) {
        reason = "the folder cannot be made (" + win32::DiskErrorText(win32::GetLastError()) + ")";
        return false;
    }
    reason = win32::CheckOwnFolder(win32::MapDiskPath(path), win32::OwnFolder::NotWritableByOthers);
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
    std::string built;
    // Without the application-data folder (no home folder, or a path too long to be named) there
    // is no place for the player data: never the root of the file system or any other place.
    bool made = GetUserAppDataPath(built);
    if (!made) {
        why = "the application-data folder cannot be had (no home folder, or its path is longer "
              "than " +
              std::to_string(win32::MAX_PATH - 1) + " characters)";
    }
    if (made) {
        built += Dovra::FormatText("\\%s\\", companyFolder);
        made = MakeFolder(built, why);
    }
    if (made) {
        built += Dovra::FormatText("%s\\", productFolder);
        made = MakeFolder(built, why);
    }
    if (!made) {
        path.clear();
        if (reason != nullptr) {
            *reason = why;
        }
        return false;
    }
    path = built + fileName;
    return true;
}
