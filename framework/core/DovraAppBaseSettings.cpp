// Registry settings under HKCU "SOFTWARE\" + registryKey. An empty key turns every registry
// operation into a failing no-op, so every default stays.

#include "framework/core/DovraAppBase.h"

#include <cstring>

#include "framework/base/StringHelpers.h"
#include "platform/win32/Registry.h"

namespace Dovra {

namespace {

// "SOFTWARE\" + key, and a value name's sub-key part (before its last '\') appended to it.
void SplitValueName(const std::string& registryKey, const std::string& valueName, std::string& key,
                    std::string& name) {
    // With registryKey "Maker\Game" and valueName "Scores\Best", key becomes
    // "SOFTWARE\Maker\Game\Scores" and name becomes "Best". Only the last backslash splits, so
    // "A\B\C" adds "A\B" to the key and leaves "C" as the name.
    key = "SOFTWARE\\" + StripTrailingSeparator(registryKey);
    size_t slash = valueName.rfind('\\');
    if (slash == std::string::npos) {
        name = valueName;
    } else {
        key += '\\';
        key.append(valueName, 0, slash);
        name = valueName.substr(slash + 1);
    }
}

} // namespace

// The recorded way to write: the outcome passes through diagnostics, while StoreRegistryValue does
// the actual storing. An empty registryKey returns before diagnostics is called, so it leaves no
// synced outcome.
bool DovraAppBase::RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* data,
                                 uint32_t size) {
    if (registryKey.empty()) {
        return false;
    }
    // Playback replays the recorded outcome and leaves the registry alone.
    if (playingDemo) {
        return diagnostics->DemoSyncRegistryWrite(false);
    }
    return diagnostics->DemoSyncRegistryWrite(StoreRegistryValue(valueName, type, data, size));
}

bool DovraAppBase::StoreRegistryValue(const std::string& valueName, uint32_t type,
                                      const uint8_t* data, uint32_t size) {
    // Checked again because MarkRunInProgress calls this method directly, without going through
    // RegistryWrite.
    if (registryKey.empty()) {
        return false;
    }
    std::string key;
    std::string name;
    SplitValueName(registryKey, valueName, key, name);
    win32::HKEY handle = nullptr;
    // A writable array, because the class parameter of RegCreateKeyExA is a non-const string.
    char keyClass[] = "Key";
    // The key is created, along with any missing parents, only when opening it fails; the method
    // gives up only when both fail. Past this point the handle is open and must be closed.
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, key.c_str(), 0, win32::KEY_WRITE, &handle) !=
                win32::ERROR_SUCCESS &&
        win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, key.c_str(), 0, keyClass,
                               win32::REG_OPTION_NON_VOLATILE, win32::KEY_ALL_ACCESS, nullptr,
                               &handle, nullptr) != win32::ERROR_SUCCESS) {
        return false;
    }
    // A value the store could not keep is a failed write, not a silent one.
    bool stored = win32::RegSetValueExA(handle, name.c_str(), 0, type, data, size) ==
                  win32::ERROR_SUCCESS;
    win32::RegCloseKey(handle);
    return stored;
}

void DovraAppBase::StoreRegistryString(const std::string& valueName, const std::string& text) {
    RegistryWrite(valueName, win32::REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint32_t>(text.size()));
}

// The four bytes are copied unchanged, so negative values survive: -1 is stored as 0xFFFFFFFF and
// RegistryReadInteger copies it back as -1.
void DovraAppBase::RegistryWriteInteger(const std::string& valueName, int value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    RegistryWrite(valueName, win32::REG_DWORD, bytes, 4);
}

void DovraAppBase::RegistryWriteBoolean(const std::string& valueName, bool value) {
    RegistryWriteInteger(valueName, value ? 1 : 0);
}

// On entry size holds the capacity of data, and after a successful read the number of bytes
// delivered. Once registryKey is known to be set, each exit reports to diagnostics, failures
// included, so that a recording and its playback make matching calls.
bool DovraAppBase::RegistryReadRaw(const std::string& valueName, uint32_t* type, uint8_t* data,
                                   uint32_t* size, win32::HKEY rootKey) {
    if (registryKey.empty()) {
        return false;
    }
    // Playback hands back the recorded value and reads nothing.
    if (playingDemo) {
        return diagnostics->DemoSyncRegistryRead(false, type, data, size);
    }
    std::string key;
    std::string name;
    SplitValueName(registryKey, valueName, key, name);
    win32::HKEY handle = nullptr;
    if (win32::RegOpenKeyExA(rootKey, key.c_str(), 0, win32::KEY_READ, &handle) !=
        win32::ERROR_SUCCESS) {
        return diagnostics->DemoSyncRegistryRead(false, type, data, size);
    }
    bool ok = win32::RegQueryValueExA(handle, name.c_str(), nullptr, type, data, size) ==
              win32::ERROR_SUCCESS;
    win32::RegCloseKey(handle);
    return diagnostics->DemoSyncRegistryRead(ok, type, data, size);
}

bool DovraAppBase::RegistryReadValue(const std::string& valueName, uint32_t* type, uint8_t* data,
                                     uint32_t* size) {
    return RegistryReadRaw(valueName, type, data, size, win32::HKEY_CURRENT_USER);
}

// value is written only on success, so a caller may preset a default. A value of another type is
// refused, and one longer than four bytes fails in the query because the buffer is too small.
bool DovraAppBase::RegistryReadInteger(const std::string& valueName, int& value) {
    uint32_t type = 0;
    uint8_t bytes[4] = {};
    uint32_t size = 4;
    if (!RegistryReadValue(valueName, &type, bytes, &size) || type != win32::REG_DWORD) {
        return false;
    }
    std::memcpy(&value, bytes, 4);
    return true;
}

// Any nonzero number reads as true, and a failed read leaves value as it was.
bool DovraAppBase::RegistryReadBoolean(const std::string& valueName, bool& value) {
    int number = 0;
    if (!RegistryReadInteger(valueName, number)) {
        return false;
    }
    value = number != 0;
    return true;
}

void DovraAppBase::RegistryEraseValue(const std::u16string& valueName) {
    // A played-back run leaves the player's settings alone, deletes included.
    if (registryKey.empty() || playingDemo) {
        return;
    }
    std::string key;
    std::string name;
    SplitValueName(registryKey, Narrow(valueName), key, name);
    win32::HKEY handle = nullptr;
    // The key is only opened, not created: if it does not exist, there is nothing to delete.
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, key.c_str(), 0, win32::KEY_WRITE, &handle) ==
        win32::ERROR_SUCCESS) {
        win32::RegDeleteValueA(handle, name.c_str());
        win32::RegCloseKey(handle);
    }
}

void DovraAppBase::LoadSettings() {
    settingsLoaded = true;
    // This has to come before the reads, since each of them builds its path from registryKey. The
    // current key serves as the default when the string table has no entry.
    registryKey = Narrow(GetString("RegistryKey", Widen(registryKey)));
    if (registryKey.empty()) {
        return;
    }
    int value = 0;
    // Levels are stored as whole percentages, so 85 becomes 0.85. The fields are assigned directly
    // rather than through the setters, so nothing is sent to the sound objects here.
    if (RegistryReadInteger("MusicVolume", value)) {
        musicLevel = value / 100.0;
    }
    if (RegistryReadInteger("SfxVolume", value)) {
        effectsLevel = value / 100.0;
    }
    // autoMuteCount is left alone, so a restored mute counts as one the user made and is saved
    // again as such until it is lifted.
    if (RegistryReadInteger("Muted", value)) {
        muteCount = value;
    }
    if (RegistryReadInteger("ScreenMode", value)) {
        windowedMode = value == 0;
    }
    if (RegistryReadInteger("PreferredX", value)) {
        preferredX = value;
    }
    if (RegistryReadInteger("PreferredY", value)) {
        preferredY = value;
    }
    if (RegistryReadInteger("CustomCursors", value)) {
        UseCustomCursors(value != 0);
    }
    bool flag = false;
    if (RegistryReadBoolean("WaitForVSync", flag)) {
        waitForVSync = flag;
    }
    // MarkRunInProgress stores 1 and SaveSettings stores 0, so a 1 found here means the last run
    // was marked but did not get its settings saved. It must be read before this run sets its own
    // mark.
    if (RegistryReadInteger("InProgress", value)) {
        lastRunEndedCleanly = value == 0;
    }
    // Only read here: the mark that this run is in progress waits until the run knows it is the
    // one copy that runs, and that it is no playback (MarkRunInProgress).
}

void DovraAppBase::MarkRunInProgress() {
    if (screenSaverMode || playingDemo) {
        return;
    }
    const int one = 1;
    uint8_t bytes[4];
    std::memcpy(bytes, &one, 4);
    // Stored directly, not through RegistryWrite, which would sync the outcome with diagnostics.
    // Playback returns early above and would have no matching call.
    StoreRegistryValue("InProgress", win32::REG_DWORD, bytes, 4);
}

// Writes the values LoadSettings reads, in the same encodings, so the two must change together.
// Everything goes through RegistryWrite, so playback leaves the registry as it is.
void DovraAppBase::SaveSettings() {
    // The cast drops the fraction: a level of 0.857 is stored as 85.
    RegistryWriteInteger("MusicVolume", static_cast<int>(musicLevel * 100));
    RegistryWriteInteger("SfxVolume", static_cast<int>(effectsLevel * 100));
    // Only mutes that were not automatic are remembered. Two mutes of which one is automatic give
    // 2 - 1 = 1 and store 1; a lone automatic mute gives 0 and stores 0, so the next run does not
    // start silent.
    RegistryWriteInteger("Muted", muteCount - autoMuteCount > 0 ? 1 : 0);
    RegistryWriteInteger("ScreenMode", windowedMode ? 0 : 1);
    RegistryWriteInteger("PreferredX", preferredX);
    RegistryWriteInteger("PreferredY", preferredY);
    RegistryWriteInteger("CustomCursors", customCursorsEnabled ? 1 : 0);
    // Takes back the mark set by MarkRunInProgress, so the next LoadSettings sees a clean end.
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", waitForVSync);
}

} // namespace Dovra
