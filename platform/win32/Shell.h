#pragma once
// The shell: opening a web address, and the application-data folders.
//
// ShellExecuteA opens only http, https and mailto addresses, with "xdg-open" started through
// posix_spawn (an argument vector, never a shell); anything else is refused as a failed launch.
// On the headless host nothing is started: the address is recorded (LaunchedUrls) and the launch
// succeeds, unless a test named an opener program with SetUrlOpener.
//
// Every application-data folder (the user's, the local and the common one) is $XDG_DATA_HOME, or
// ~/.local/share when that is not set to an absolute path (the home folder as HomeFolder gives it,
// never a shared folder). It is never handed out unchecked: asked with the create flag, the folder
// is made and its whole path walked (MakeDataHomeFolder); without it the part that exists is
// walked (CheckDataHomeFolder). The path handed back is the one the walk went along.

#include <string>
#include <vector>

#include "platform/win32/Types.h"
#include "platform/win32/Window.h" // the SW_ show commands

namespace win32 {

// ShellExecute's results: above 32 is success.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int show);

// Whether ShellExecuteA would open this address (scheme and characters).
bool IsLaunchableUrl(const std::string& url);

// Test controls: the program started in place of xdg-open (empty: the default), and the addresses
// accepted so far.
void SetUrlOpener(const std::string& program);
std::vector<std::string> LaunchedUrls();

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int CSIDL_FLAG_MASK = 0xFF00;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Fills path (MAX_PATH characters) with the folder, without a trailing separator. CSIDL_PERSONAL is
// the home folder. E_FAIL, with path empty, when there is no such folder or its path does not fit,
// or when the data folder may not be used (with CSIDL_FLAG_CREATE also when it cannot be made).
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// The data folder itself, as named; empty (with reason set) when there is no home folder.
std::string DataHomeFolder(std::string* reason = nullptr);

// True when the application-data folder is the home folder's (~/.local/share: $XDG_DATA_HOME is
// not set to an absolute path), so that which home folder is used decides where it is.
bool DataHomeFollowsHome();

// Makes the data folder and walks its whole path (MakeOwnFolderPath, UserFolders.h): below the
// home folder ".local" and ".local/share" are the user's own too. Empty with folder set to the
// path the walk went along; else the reason, with folder naming the data folder as it would be.
std::string MakeDataHomeFolder(std::string& folder);

// As MakeDataHomeFolder without making anything: the part of the path that exists is walked, and
// folder is the path the walk went along followed by the missing names.
std::string CheckDataHomeFolder(std::string& folder);

} // namespace win32
