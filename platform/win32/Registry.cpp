#include "platform/win32/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/host/Host.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskLock.h"
#include "platform/win32/FileName.h"
#include "platform/win32/UserFolders.h"

namespace win32 {

namespace {

struct RegKey {
    std::string folder;
};

std::mutex& KeysMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::set<RegKey*>& LiveKeys() {
    static std::set<RegKey*>* keys = new std::set<RegKey*>;
    return *keys;
}

const char* RootName(HKEY key) {
    if (key == HKEY_CURRENT_USER) {
        return "HKEY_CURRENT_USER";
    }
    if (key == HKEY_LOCAL_MACHINE) {
        return "HKEY_LOCAL_MACHINE";
    }
    if (key == HKEY_CLASSES_ROOT) {
        return "HKEY_CLASSES_ROOT";
    }
    if (key == HKEY_USERS) {
        return "HKEY_USERS";
    }
    return nullptr;
}

// Makes the folder and those above it that are missing; empty when it is there, else why not,
// naming the first folder that could not be made ("<folder> cannot be made (read-only file
// system)") or the file that stands where a folder belongs ("<path> is not a folder").
std::string MakeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            continue;
        }
        const std::string folder = path.substr(0, i);
        if (::mkdir(folder.c_str(), 0700) == 0) {
            continue;
        }
        // What stands there tells, not the error alone: some file systems refuse to make a folder
        // that is there for another reason than that it is there.
        const int error = errno;
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0) {
            return folder + " cannot be made (" + DiskErrorText(DiskErrorOfErrno(error)) + ")";
        }
        if (!S_ISDIR(info.st_mode) &&
            (i == path.size() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
            return folder + " is not a folder";
        }
    }
    return std::string();
}

// The settings' base folder as the user names it ($XDG_CONFIG_HOME, else the home folder) and the
// folders below it up to the registry's own; false without a home folder (with reason set).
bool RegistryParts(std::string& base, std::string& below, std::string* reason = nullptr) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        base = config;
        below = "tovina-registry";
        return true;
    }
    // Never a shared folder: without a home folder there is no registry.
    base = HomeFolder(reason);
    below = ".config/tovina-registry";
    return !base.empty();
}

// Writes a line to the log, once a run for each `key`: what the line tells, where its wording may
// change from one telling to the next.
void TellOnce(const std::string& key, const std::string& line) {
    static std::mutex* lock = new std::mutex;
    static std::set<std::string>* told = new std::set<std::string>;
    std::lock_guard<std::mutex> guard(*lock);
    if (told->insert(key).second) {
        OutputDebugStringA(line.c_str());
    }
}

// Once a run for each text.
void TellOnce(const std::string& line) { TellOnce(line, line); }

// The first reason the settings were refused since the game last took one (TakeSettingsRefusal);
// the flag lets a look find none without taking the mutex.
std::mutex& RefusalMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::string& PendingRefusal() {
    static std::string* reason = new std::string;
    return *reason;
}

std::atomic<bool> refusalPending{false};

// Whether the program closes: its last saves of the settings are under way (SetSettingsClosing).
std::atomic<bool> settingsClosing{false};

// What met a refusal: a look at the values, which then give the defaults, or a change of them.
enum class Met { Reading, Changing };

// Tells the log, once for each reason, that the settings are not kept and what the program does
// then, and keeps the reason for the game to tell the player.
void TellSettingsRefused(const std::string& problem, Met met = Met::Changing) {
    const char* then = settingsClosing.load() ? "the game closes without saving them"
                       : met == Met::Reading  ? "the game runs with the default settings"
                                              : "the game runs with the settings it starts with";
    TellOnce(problem, "warning: the settings cannot be kept (" + problem + "); " + then + "\n");
    std::lock_guard<std::mutex> guard(RefusalMutex());
    if (!refusalPending.load()) {
        PendingRefusal() = problem;
        refusalPending.store(true);
    }
}

// The folder of an open or predefined key: ERROR_INVALID_HANDLE for a handle that is neither,
// ERROR_ACCESS_DENIED when the registry's folder cannot be had or a folder of its path is not this
// user's own or may be written by another user (who could read or plant the settings there).
LONG KeyFolder(HKEY key, std::string& folder) {
    if (const char* root = RootName(key)) {
        std::string base;
        std::string below;
        std::string checked;
        std::string problem;
        if (!RegistryParts(base, below, &problem) ||
            !(problem =
                      MakeOwnFolderPath(base, below, OwnFolder::NotWritableByOthers, true, checked))
                     .empty()) {
            TellSettingsRefused(problem);
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        }
        folder = checked + "/" + root;
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    std::lock_guard<std::mutex> lock(KeysMutex());
    RegKey* open = reinterpret_cast<RegKey*>(key);
    if (LiveKeys().count(open) == 0) {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    folder = open->folder;
    return static_cast<LONG>(ERROR_SUCCESS);
}

HKEY NewKey(const std::string& folder) {
    auto* key = new RegKey{folder};
    std::lock_guard<std::mutex> lock(KeysMutex());
    LiveKeys().insert(key);
    return reinterpret_cast<HKEY>(key);
}

unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitKeyPath(const char* subKey) {
    std::vector<std::string> parts;
    if (subKey == nullptr) {
        return parts;
    }
    std::string part;
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            part += *p;
        }
    }
    return parts;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of a key component below parent: an existing folder whose decoded name matches without
// regard to case, else the encoded name.
std::string ChildFolder(const std::string& parent, const std::string& component) {
    if (DIR* dir = ::opendir(parent.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string decoded;
            std::string raw = entry->d_name;
            if (raw != "." && raw != ".." && raw[0] != '@' &&
                DecodeFileName(entry->d_name, decoded) && SameNoCase(decoded, component) &&
                IsDirectory(parent + "/" + entry->d_name)) {
                std::string found = parent + "/" + entry->d_name;
                ::closedir(dir);
                return found;
            }
        }
        ::closedir(dir);
    }
    return parent + "/" + EncodeFileName(component);
}

// --- The values file ---

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
    std::string raw; // a line that could not be read: kept as it is when the file is rewritten
};

const char* const header = "# registry key values: name, type, bytes in hex";

// Reads the key's values (none when it has no values file). A values file that is there but cannot
// be read (the player may not read it, a link that is not followed, anything but a regular file)
// is told, as met by a look or a change, and gives ERROR_ACCESS_DENIED: nothing may then be
// written over it, lest the settings kept there be lost.
LONG ReadValues(const std::string& folder, std::vector<Value>& values, Met met) {
    values.clear();
    const std::string path = folder + "/@values";
    std::vector<uint8_t> bytes;
    std::string why;
    // A link in the file's place is read through only when it is the player's own, as the writes
    // go (ReadWholeFileAt); anything but a regular file is opened without blocking and refused,
    // so a FIFO there cannot hang the start.
    const DWORD result = ReadWholeFileAt(path, bytes, std::numeric_limits<size_t>::max(), &why);
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND) {
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    if (result != ERROR_SUCCESS) {
        TellSettingsRefused(
                why.empty() ? path + " cannot be read (" + DiskErrorText(result) + ")" : why, met);
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    std::string line;
    // terminated: the line ended in a line feed. The writer ends every line with one, so a last
    // line without it was cut short (a crash or a full disk) and its value is not trusted.
    auto flush = [&](bool terminated) {
        if (line.empty() || line[0] == '#') {
            line.clear();
            return;
        }
        Value value;
        size_t tab1 = line.find('\t');
        size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
        std::string nameText = tab1 == std::string::npos ? std::string() : line.substr(0, tab1);
        // "@" is the key's default (unnamed) value; a real '@' in a name is always written as %40.
        bool ok = tab2 != std::string::npos &&
                  (nameText == "@" || DecodeFileName(nameText, value.name));
        if (ok) {
            std::string typeText = line.substr(tab1 + 1, tab2 - tab1 - 1);
            char* end = nullptr;
            unsigned long type = std::strtoul(typeText.c_str(), &end, 10);
            ok = !typeText.empty() && end != nullptr && *end == '\0' && type <= 0xFFFFFFFFul;
            value.type = static_cast<DWORD>(type);
            std::string hex = line.substr(tab2 + 1);
            ok = ok && hex.size() % 2 == 0;
            for (size_t i = 0; ok && i < hex.size(); i += 2) {
                int hi = HexDigit(hex[i]);
                int lo = HexDigit(hex[i + 1]);
                ok = hi >= 0 && lo >= 0;
                value.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            // A double word is four bytes; fewer or more means the line was damaged.
            ok = ok && (value.type != REG_DWORD || value.data.size() == 4);
        }
        if (!terminated) {
            // Kept as a comment, so that a rewrite neither loses the text nor revives a part of a
            // value as a whole one.
            value = Value{};
            value.raw = "# cut short: " + line;
        } else if (!ok) {
            value = Value{};
            value.raw = line;
        }
        values.push_back(std::move(value));
        line.clear();
    };
    for (const uint8_t c : bytes) {
        if (c == '\n') {
            flush(true);
        } else if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    flush(false);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG WriteValues(const std::string& folder, const std::vector<Value>& values) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text = std::string(header) + "\n";
    for (const Value& value : values) {
        if (!value.raw.empty()) {
            text += value.raw + "\n";
            continue;
        }
        std::string name = value.name.empty() ? "@" : EncodeFileName(value.name);
        text += name + "\t" + std::to_string(value.type) + "\t";
        for (uint8_t b : value.data) {
            text += hex[b >> 4];
            text += hex[b & 15];
        }
        text += "\n";
    }
    // Written whole or not at all, the folder synced after the rename (ReplaceFileAtomically).
    // The player's own link in the file's place stays, and the file it leads to gets the values.
    std::string why;
    const DWORD result = ReplaceFileAtomically(
            folder + "/@values", reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why);
    if (result == ERROR_SUCCESS) {
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    // The old values stay whole; the player learns why the new ones are not kept (a read-only
    // file system, a full disk), with the folder where the write failed.
    TellSettingsRefused(why.empty() ? folder + ": " + DiskErrorText(result) : why);
    return result == ERROR_ACCESS_DENIED ? static_cast<LONG>(ERROR_ACCESS_DENIED)
                                         : static_cast<LONG>(ERROR_CANTWRITE);
}

bool NameMatches(const Value& value, const std::string& name) {
    return value.raw.empty() && SameNoCase(value.name, name);
}

// How this run's attempts on each key's lock file wait (LockWaits), by the lock file's path.
std::mutex& KeyLockWaitsMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::map<std::string, LockWaits>& KeyLockWaits() {
    static std::map<std::string, LockWaits>* waits = new std::map<std::string, LockWaits>;
    return *waits;
}

// Takes the key's lock file for one read-change-write of its values. A holder that keeps it (a
// stopped copy) is waited for once a run, about a second; until the lock is had again, later
// attempts only look. True when the values may be written: the lock is held, or the file system
// offers no locks, so that nothing could hold it (said once in the log).
bool TakeKeyLock(DiskLock& lock, const std::string& folder) {
    const std::string path = folder + "/@lock";
    int waitMs = DiskLock::DEFAULT_WAIT_MS;
    {
        std::lock_guard<std::mutex> guard(KeyLockWaitsMutex());
        waitMs = KeyLockWaits()[path].NextWaitMs();
    }
    // Not under the mutex: a wait for one key's lock keeps no other key waiting.
    const DWORD result = lock.Acquire(path, waitMs);
    {
        std::lock_guard<std::mutex> guard(KeyLockWaitsMutex());
        KeyLockWaits()[path].Note(result);
    }
    if (result == ERROR_NOT_SUPPORTED) {
        TellOnce("warning: the file system of " + RegistryFolder() +
                 " offers no locks: the settings are saved without their lock, so a second "
                 "copy saving them at the same moment cannot be kept out\n");
        return true;
    }
    if (!lock.Refusal().empty()) {
        TellOnce("warning: the settings' lock in " + folder + " cannot be used (" + lock.Refusal() +
                 "): the settings are not saved\n");
    }
    if (result == ERROR_LOCK_VIOLATION) {
        TellOnce("warning: the settings' lock in " + RegistryFolder() +
                 " is held by another process that does not let go of it (a stopped copy of "
                 "the program?): the settings are not saved until it does\n");
    } else if (result != ERROR_SUCCESS && lock.Refusal().empty()) {
        // The lock file cannot be opened at all (a read-only file system): nothing is kept.
        TellSettingsRefused(folder + ": " + DiskErrorText(result));
    }
    return result == ERROR_SUCCESS;
}

std::string ValueName(LPCSTR name) { return name == nullptr ? std::string() : std::string(name); }

} // namespace

void SetSettingsClosing(bool closing) { settingsClosing.store(closing); }

std::string TakeSettingsRefusal() {
    if (!refusalPending.load()) {
        return std::string();
    }
    std::lock_guard<std::mutex> guard(RefusalMutex());
    refusalPending.store(false);
    std::string reason;
    reason.swap(PendingRefusal());
    return reason;
}

std::string RegistryFolder() {
    std::string base;
    std::string below;
    return RegistryParts(base, below) ? base + "/" + below : std::string();
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (result == nullptr) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    *result = nullptr;
    std::string folder;
    if (const LONG error = KeyFolder(key, folder); error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    for (const std::string& part : SplitKeyPath(subKey)) {
        folder = ChildFolder(folder, part);
    }
    if (!IsDirectory(folder)) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    // What a process killed halfway through a write left behind goes when the key is next used.
    RemoveStaleTemporaries(folder + "/@values");
    *result = NewKey(folder);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*,
                     PHKEY result, LPDWORD disposition) {
    if (result == nullptr) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    *result = nullptr;
    std::string folder;
    if (const LONG error = KeyFolder(key, folder); error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    for (const std::string& part : SplitKeyPath(subKey)) {
        folder = ChildFolder(folder, part);
    }
    bool existed = IsDirectory(folder);
    if (!existed) {
        if (const std::string why = MakeFolders(folder); !IsDirectory(folder)) {
            if (!why.empty()) {
                TellSettingsRefused(why);
            }
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        }
    }
    if (existed) {
        RemoveStaleTemporaries(folder + "/@values");
    }
    if (disposition != nullptr) {
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *result = NewKey(folder);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    std::string folder;
    if (const LONG error = KeyFolder(key, folder); error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    if ((data == nullptr && size != 0) || size > REG_MAX_VALUE_SIZE) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    if (host::ShouldFail("RegSetValueExA")) {
        return static_cast<LONG>(ERROR_CANTWRITE);
    }
    if (RootName(key) != nullptr) {
        if (const std::string why = MakeFolders(folder); !why.empty()) {
            TellSettingsRefused(why);
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        }
    }
    DiskLock lock;
    if (!TakeKeyLock(lock, folder)) {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    std::vector<Value> values;
    if (const LONG error = ReadValues(folder, values, Met::Changing);
        error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    std::string name = ValueName(valueName);
    Value* slot = nullptr;
    for (Value& value : values) {
        if (NameMatches(value, name)) {
            slot = &value;
            break;
        }
    }
    if (slot == nullptr) {
        values.emplace_back();
        slot = &values.back();
        slot->name = name;
    }
    slot->type = type;
    slot->data.assign(data, data + size);
    return WriteValues(folder, values);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    std::string folder;
    if (const LONG error = KeyFolder(key, folder); error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    if (data != nullptr && size == nullptr) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    std::vector<Value> values;
    if (const LONG error = ReadValues(folder, values, Met::Reading);
        error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    std::string name = ValueName(valueName);
    for (const Value& value : values) {
        if (!NameMatches(value, name)) {
            continue;
        }
        if (type != nullptr) {
            *type = value.type;
        }
        DWORD needed = static_cast<DWORD>(value.data.size());
        if (data != nullptr && *size < needed) {
            *size = needed;
            return static_cast<LONG>(ERROR_MORE_DATA);
        }
        if (data != nullptr && needed > 0) {
            std::memcpy(data, value.data.data(), needed);
        }
        if (size != nullptr) {
            *size = needed;
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    std::string folder;
    if (const LONG error = KeyFolder(key, folder); error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    if (!IsDirectory(folder)) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    DiskLock lock;
    if (!TakeKeyLock(lock, folder)) {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    std::vector<Value> values;
    if (const LONG error = ReadValues(folder, values, Met::Changing);
        error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    std::string name = ValueName(valueName);
    for (size_t i = 0; i < values.size(); ++i) {
        if (NameMatches(values[i], name)) {
            values.erase(values.begin() + static_cast<long>(i));
            return WriteValues(folder, values);
        }
    }
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    std::string folder;
    if (const LONG error = KeyFolder(key, folder); error != static_cast<LONG>(ERROR_SUCCESS)) {
        return error;
    }
    std::vector<std::string> parts = SplitKeyPath(subKey);
    if (parts.empty()) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    for (const std::string& part : parts) {
        folder = ChildFolder(folder, part);
    }
    if (!IsDirectory(folder)) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    std::vector<std::string> files;
    bool hasSubKeys = false;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (IsDirectory(folder + "/" + name)) {
            hasSubKeys = true;
        } else {
            files.push_back(name);
        }
    }
    ::closedir(dir);
    if (hasSubKeys) {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    for (const std::string& name : files) {
        ::unlink((folder + "/" + name).c_str());
    }
    return ::rmdir(folder.c_str()) == 0 ? static_cast<LONG>(ERROR_SUCCESS)
                                        : static_cast<LONG>(ERROR_ACCESS_DENIED);
}

LONG RegCloseKey(HKEY key) {
    if (RootName(key) != nullptr) {
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    RegKey* open = reinterpret_cast<RegKey*>(key);
    {
        std::lock_guard<std::mutex> lock(KeysMutex());
        if (LiveKeys().erase(open) == 0) {
            return static_cast<LONG>(ERROR_INVALID_HANDLE);
        }
    }
    delete open;
    return static_cast<LONG>(ERROR_SUCCESS);
}

} // namespace win32
