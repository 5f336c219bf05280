#pragma once
// The registry, kept as files. Each key is a folder under $XDG_CONFIG_HOME/tovina-registry/<root>/
// (one folder per key name component, so sub-keys such as "Test3D" stay apart from their parent),
// and the key's values live in the file "@values" inside its folder. Values keep their type and
// their bytes exactly; each change rewrites the file atomically (temporary file, then rename), under
// a file lock so that two processes never interleave. A process that keeps the lock (a stopped
// copy) is waited for once a run, about a second: until the lock is had again, changes only look
// at it and are refused at once. On a file system that offers no locks the changes are saved
// without one, said once in the log. Key and value names compare without regard to
// ASCII case, as on Windows. The registry's folder is taken only when it is the user's own and no
// other user can write it (else every key gives ERROR_ACCESS_DENIED); without a home folder there
// is none. Opening a key removes the temporary files of writers that were killed halfway. A values
// file that is there but cannot be read (a mode the player may not read, a link that is not
// followed, a FIFO or a folder in its place) holds no values for a look and is never written
// over: every look and change of that key gives ERROR_ACCESS_DENIED.
//
// Results are Windows error codes (ERROR_SUCCESS = 0). A value that cannot be stored makes
// RegSetValueExA fail (ERROR_CANTWRITE or ERROR_ACCESS_DENIED); callers report that as a failed write.

#include <string>

#include "platform/win32/Types.h"

namespace win32 {

using REGSAM = DWORD;
using PHKEY = HKEY*;
struct SECURITY_ATTRIBUTES;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The largest value kept (larger ones are refused with ERROR_INVALID_PARAMETER).
constexpr DWORD REG_MAX_VALUE_SIZE = 1u << 20;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, SECURITY_ATTRIBUTES* security, PHKEY result,
                     LPDWORD disposition);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// With data null, only the type and the size are reported. A buffer too small gives ERROR_MORE_DATA
// and the size needed.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a key that has no sub-keys (with its values).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG RegCloseKey(HKEY key);

// Why the settings cannot be kept, handed over once: the first reason since the last call (the
// reason the log's "the settings cannot be kept" names, once for each reason: the registry's
// folder refused, a values file that cannot be read ("<file> cannot be read (access denied)"), a
// link in its place that is not followed, a folder there, a file where a key's folder belongs
// ("<path> is not a folder"), a key's folder or lock file that cannot be made or a values file
// that cannot be written, as on a read-only file system or a full disk, naming the folder where it
// failed and the player's link that leads there), or empty when there was none. The game tells the
// player with it.
std::string TakeSettingsRefusal();

// The program closes (true: its last saves of the settings are under way) or runs (false, as
// when it starts). The log's line for a refusal says what the program does then: it closes
// without saving the settings; it runs with the default settings (a look that could not read
// them) or with the settings it starts with (a change refused).
void SetSettingsClosing(bool closing);

// The folder that holds the root keys ($XDG_CONFIG_HOME, else ~/.config, + "/tovina-registry").
std::string RegistryFolder();

} // namespace win32
