// The application's registry settings: what a run leaves behind and what the next run reads.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Registry.h"
#include "tests/support/TestEnv.h"

namespace {

using Dovra::DovraAppBase;

class SettingsApp : public DovraAppBase {
public:
    explicit SettingsApp(const char* key) {
        productName = "SettingsProbe";
        registryKey = key;
    }
};

TEST(AppSettings, SavedLevelsModeAndMuteComeBackInTheNextRun) {
    {
        SettingsApp first("Tests\\SettingsRoundTrip");
        first.LoadSettings();
        first.musicLevel = 0.999; // saved truncated to 99
        first.effectsLevel = 0.4;
        first.windowedMode = true;
        first.preferredX = -1;
        first.preferredY = 37;
        first.MuteSound(false); // the user's mute is kept
        first.MuteSound(true);  // a focus-loss mute is not
        first.SaveSettings();
    }
    SettingsApp next("Tests\\SettingsRoundTrip");
    next.LoadSettings();
    next.MarkRunInProgress();
    EXPECT_DOUBLE_EQ(next.musicLevel, 0.99);
    EXPECT_DOUBLE_EQ(next.effectsLevel, 0.4);
    EXPECT_TRUE(next.windowedMode);
    EXPECT_EQ(next.preferredX, -1);
    EXPECT_EQ(next.preferredY, 37);
    EXPECT_EQ(next.muteCount, 1);
    EXPECT_TRUE(next.lastRunEndedCleanly);

    int inProgress = -1;
    ASSERT_TRUE(next.RegistryReadInteger("InProgress", inProgress));
    EXPECT_EQ(inProgress, 1); // a run in progress until it saves
}

TEST(AppSettings, ARunThatNeverSavedIsNoticedByTheNext) {
    // The first run is still going (it would have saved on its way out); a start now sees it as
    // a run that did not end cleanly.
    SettingsApp running("Tests\\SettingsUnclean");
    running.LoadSettings();
    running.MarkRunInProgress();
    SettingsApp next("Tests\\SettingsUnclean");
    next.LoadSettings();
    EXPECT_FALSE(next.lastRunEndedCleanly);
}

TEST(AppSettings, AnEmptyKeyTouchesNothingAndKeepsTheDefaults) {
    namespace fs = std::filesystem;
    std::string config = tovina::test::ScratchDir() + "/config";
    auto countFiles = [&config]() {
        int n = 0;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(config, ignored);
             it != fs::recursive_directory_iterator(); ++it) {
            n += it->is_regular_file() ? 1 : 0;
        }
        return n;
    };
    int before = countFiles();
    SettingsApp app("");
    app.LoadSettings();
    app.musicLevel = 0.1;
    app.SaveSettings();
    EXPECT_FALSE(
            app.RegistryWrite("MusicVolume", 4, reinterpret_cast<const uint8_t*>("\1\0\0\0"), 4));
    int value = 0;
    EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", value));
    EXPECT_EQ(countFiles(), before);

    SettingsApp fresh("");
    fresh.LoadSettings();
    EXPECT_DOUBLE_EQ(fresh.musicLevel, 0.85);
    EXPECT_FALSE(fresh.windowedMode);
}

TEST(AppSettings, ASubKeyValueLandsBesideTheMainValues) {
    SettingsApp app("Tests\\SettingsSubKey");
    app.StoreRegistryString("Test3D\\RuntimeError", "lost device");
    uint32_t type = 0;
    uint8_t data[64] = {};
    uint32_t size = sizeof data;
    ASSERT_TRUE(app.RegistryReadValue("Test3D\\RuntimeError", &type, data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "lost device");
    int number = 0;
    EXPECT_FALSE(app.RegistryReadInteger("RuntimeError", number)); // not in the main key
}

} // namespace

namespace {

namespace fs = std::filesystem;

// The settings file of a key under "Tests\".
std::string ValuesFile(const std::string& keyName) {
    return win32::RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Tests/" + keyName + "/@values";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The settings file's values as name -> (type, hex bytes), in file order.
std::vector<std::pair<std::string, std::string>> FileValues(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return out;
}

// A double word as the settings file holds it: type 4, four bytes low first.
std::string Dword(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "4\t%02X%02X%02X%02X", v & 255, (v >> 8) & 255,
                  (v >> 16) & 255, v >> 24);
    return text;
}

TEST(AppSettings, SaveWritesEachValueAsADoubleWordInItsOrder) {
    struct Case {
        const char* what;
        std::function<void(SettingsApp&)> setup;
        std::vector<uint32_t> expected; // in the order of the names below
    };
    const std::vector<std::string> names = {"MusicVolume",   "SfxVolume",  "Muted",
                                            "ScreenMode",    "PreferredX", "PreferredY",
                                            "CustomCursors", "InProgress", "WaitForVSync"};
    const std::vector<Case> cases = {
            {"defaults", [](SettingsApp&) {}, {85, 85, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0}},
            {"levels truncate to hundredths, windowed is 0, positions keep their sign",
             [](SettingsApp& a) {
                 a.musicLevel = 0.999;
                 a.effectsLevel = 0.5;
                 a.windowedMode = true;
                 a.preferredX = 120;
                 a.preferredY = -37;
             },
             {99, 50, 0, 0, 120, static_cast<uint32_t>(-37), 0, 0, 0}},
            {"a user's mute is kept, options are 1",
             [](SettingsApp& a) {
                 a.MuteSound(false);
                 a.MuteSound(true);
                 a.UseCustomCursors(true);
                 a.waitForVSync = true;
             },
             {85, 85, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 1}},
            {"a mute that only comes from losing the focus is not",
             [](SettingsApp& a) { a.MuteSound(true); },
             {85, 85, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = "SaveOrder" + std::to_string(n++);
        SettingsApp app(("Tests\\" + key).c_str());
        c.setup(app);
        app.SaveSettings();
        std::vector<std::pair<std::string, std::string>> expected;
        for (size_t i = 0; i < names.size(); ++i)
            expected.emplace_back(names[i], Dword(c.expected[i]));
        EXPECT_EQ(FileValues(ValuesFile(key)), expected);
    }
}

TEST(AppSettings, LoadTakesEachValueFromTheFileAndMarksTheRunInProgress) {
    // A settings file as a user might have left it, with a value of the wrong type.
    WriteFile(ValuesFile("LoadAll"),
              "MusicVolume\t" + Dword(40) + "\n" +
                      "SfxVolume\t1\t383500\n" + // text "85": not a number
                      "Muted\t" + Dword(2) + "\n" + "ScreenMode\t" + Dword(7) + "\n" +
                      "PreferredX\t" + Dword(static_cast<uint32_t>(-32)) + "\n" + "PreferredY\t" +
                      Dword(300) + "\n" + "CustomCursors\t" + Dword(1) + "\n" + "WaitForVSync\t" +
                      Dword(5) + "\n" + "InProgress\t" + Dword(1) + "\n");
    SettingsApp app("Tests\\LoadAll");
    app.effectsLevel = 0.3;
    app.LoadSettings();
    app.MarkRunInProgress();
    EXPECT_DOUBLE_EQ(app.musicLevel, 0.40);
    EXPECT_DOUBLE_EQ(app.effectsLevel, 0.3); // the text value counts as missing
    EXPECT_EQ(app.muteCount, 2);
    EXPECT_FALSE(app.windowedMode); // any number but 0 is full screen
    EXPECT_EQ(app.preferredX, -32);
    EXPECT_EQ(app.preferredY, 300);
    EXPECT_TRUE(app.customCursorsEnabled);
    EXPECT_TRUE(app.waitForVSync);
    EXPECT_FALSE(app.lastRunEndedCleanly);
    int inProgress = 0;
    ASSERT_TRUE(app.RegistryReadInteger("InProgress", inProgress));
    EXPECT_EQ(inProgress, 1);

    // ScreenMode 0 is windowed play.
    WriteFile(ValuesFile("LoadWindowed"), "ScreenMode\t" + Dword(0) + "\n");
    SettingsApp windowed("Tests\\LoadWindowed");
    windowed.LoadSettings();
    EXPECT_TRUE(windowed.windowedMode);
}

TEST(AppSettings, LoadingOnlyReadsAndOnlyARealRunIsMarkedInProgress) {
    // A run that ended cleanly left its settings; a new start loads them without writing, and
    // marks its own run only when it is a real run: no screen saver, no demo's playback.
    struct Case {
        const char* what;
        std::function<void(SettingsApp&)> setup;
        bool marked;
    };
    const std::vector<Case> cases = {
            {"a run", [](SettingsApp&) {}, true},
            {"a screen saver", [](SettingsApp& a) { a.screenSaverMode = true; }, false},
            {"a demo's playback", [](SettingsApp& a) { a.playingDemo = true; }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = "Marked" + std::to_string(n++);
        const std::string path = ValuesFile(key);
        const std::string clean = "MusicVolume\t" + Dword(40) + "\nInProgress\t" + Dword(0) + "\n";
        WriteFile(path, clean);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        SettingsApp app(("Tests\\" + key).c_str());
        c.setup(app);
        app.LoadSettings();
        EXPECT_TRUE(app.lastRunEndedCleanly);
        struct stat loaded {};
        ASSERT_EQ(::stat(path.c_str(), &loaded), 0);
        EXPECT_EQ(loaded.st_ino, before.st_ino) << "loading rewrote the settings";
        EXPECT_EQ(ReadFile(path), clean);
        app.MarkRunInProgress();
        if (c.marked) {
            EXPECT_NE(ReadFile(path).find("InProgress\t" + Dword(1)), std::string::npos);
        } else {
            EXPECT_EQ(ReadFile(path), clean);
        }
    }
}

TEST(AppSettings, StringTableKeyMovesEverySettingBeforeTheFirstRead) {
    WriteFile(ValuesFile("Moved"), "MusicVolume\t" + Dword(12) + "\n");
    SettingsApp app("Tests\\Original");
    app.SetString("RegistryKey", u"Tests\\Moved");
    app.LoadSettings();
    EXPECT_DOUBLE_EQ(app.musicLevel, 0.12);
    app.SaveSettings();
    EXPECT_FALSE(fs::exists(ValuesFile("Original")));
    EXPECT_EQ(FileValues(ValuesFile("Moved")).size(), 9u);
}

TEST(AppSettings, SubKeyValuesLiveInTheirOwnFile) {
    SettingsApp app("Tests\\SubKeyFile");
    app.SaveSettings();
    app.StoreRegistryString("Test3D\\RuntimeError", "device lost");
    const std::string sub =
            win32::RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Tests/SubKeyFile/Test3D/@values";
    EXPECT_EQ(FileValues(sub), (std::vector<std::pair<std::string, std::string>>{
                                       {"RuntimeError", "1\t646576696365206C6F7374"}}));
    for (const auto& [name, value] : FileValues(ValuesFile("SubKeyFile")))
        EXPECT_NE(name, "RuntimeError");
}

// The members a run saved, distinct from every default.
void SetDistinctValues(SettingsApp& app) {
    app.musicLevel = 0.4;
    app.effectsLevel = 0.3;
    app.MuteSound(false);
    app.windowedMode = true;
    app.preferredX = 123;
    app.preferredY = 456;
    app.UseCustomCursors(true);
    app.waitForVSync = true;
}

// Which saved members a fresh run read back (by value name), each either exactly as saved or
// at its default; anything else is a wrong value.
std::vector<std::string> ReadBack(const char* key, bool& anyWrong) {
    SettingsApp app(key);
    app.screenSaverMode = true; // reads only: the run is not marked in progress
    app.LoadSettings();
    static const SettingsApp defaults("");
    std::vector<std::string> read;
    auto check = [&](const char* name, bool saved, bool fresh) {
        if (saved) read.push_back(name);
        if (!saved && !fresh) anyWrong = true;
    };
    check("MusicVolume", app.musicLevel == 0.4, app.musicLevel == defaults.musicLevel);
    check("SfxVolume", app.effectsLevel == 0.3, app.effectsLevel == defaults.effectsLevel);
    check("Muted", app.muteCount == 1, app.muteCount == 0);
    check("ScreenMode", app.windowedMode, !app.windowedMode);
    check("PreferredX", app.preferredX == 123, app.preferredX == -1);
    check("PreferredY", app.preferredY == 456, app.preferredY == -1);
    check("CustomCursors", app.customCursorsEnabled, !app.customCursorsEnabled);
    check("WaitForVSync", app.waitForVSync, !app.waitForVSync);
    app.registryKey.clear(); // this run leaves without saving
    return read;
}

TEST(AppSettings, AFileCutShortIsReadAsFarAsItIsWhole) {
    {
        SettingsApp app("Tests\\CutShort");
        SetDistinctValues(app);
        app.SaveSettings();
    }
    const std::string path = ValuesFile("CutShort");
    const std::string whole = ReadFile(path);
    // Cuts in every line: at its start, inside the name, at each tab, inside the bytes, before
    // and after its line feed. The values whose lines are complete come back, the rest keep their
    // defaults, and none comes back wrong.
    std::vector<size_t> cuts;
    for (size_t start = 0; start < whole.size();) {
        const size_t tab1 = whole.find('\t', start);
        const size_t tab2 = whole.find('\t', tab1 + 1);
        const size_t end = whole.find('\n', start);
        for (size_t cut : {start, start + 1, tab1, tab1 + 1, tab2 + 1, tab2 + 3, end - 1, end})
            if (cut < end && whole[start] != '#') cuts.push_back(cut);
        start = end + 1;
    }
    cuts.push_back(whole.size());
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const std::string part = whole.substr(0, cut);
        WriteFile(path, part);
        std::vector<std::string> complete;
        for (const auto& [name, value] : FileValues(path)) {
            const std::string line = name + "\t" + value + "\n";
            if (part.find(line) != std::string::npos && name != "InProgress")
                complete.push_back(name);
        }
        bool wrong = false;
        EXPECT_EQ(ReadBack("Tests\\CutShort", wrong), complete);
        EXPECT_FALSE(wrong);
    }
}

TEST(AppSettings, AFileDamagedByHandKeepsEveryOtherValue) {
    const std::string path = ValuesFile("ByHand");
    WriteFile(path, "# edited\r\n"
                    "MusicVolume\t" +
                            Dword(40) + "\r\n" +     // Windows line ends
                            "SfxVolume\t4\t1E00\n" + // two bytes: not a double word
                            "this line makes no sense\n" + "Muted\t4\tXYZW0000\n" + // not hex
                            "ScreenMode\tfour\t00000000\n" + // no type number
                            "PreferredX\t" + Dword(123) + "\n" + "DemoJumpTime\t" + Dword(77) +
                            "\n"); // somebody else's value
    SettingsApp app("Tests\\ByHand");
    app.LoadSettings();
    EXPECT_DOUBLE_EQ(app.musicLevel, 0.40);
    EXPECT_DOUBLE_EQ(app.effectsLevel, 0.85);
    EXPECT_EQ(app.muteCount, 0);
    EXPECT_FALSE(app.windowedMode);
    EXPECT_EQ(app.preferredX, 123);
    app.SaveSettings();

    // Saving rewrites the damaged values and loses nothing else.
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("this line makes no sense\n"), std::string::npos);
    EXPECT_NE(text.find("DemoJumpTime\t" + Dword(77) + "\n"), std::string::npos);
    EXPECT_NE(text.find("SfxVolume\t" + Dword(85) + "\n"), std::string::npos);
    SettingsApp next("Tests\\ByHand");
    next.LoadSettings();
    EXPECT_DOUBLE_EQ(next.musicLevel, 0.40);
    EXPECT_EQ(next.preferredX, 123);
    int jump = 0;
    EXPECT_TRUE(next.RegistryReadInteger("DemoJumpTime", jump));
    EXPECT_EQ(jump, 77);
}

TEST(AppSettings, WritesFailWhenTheSettingsFolderCannotBeWritten) {
    // The settings folder's place is taken by a file: nothing can be made there, not even as root.
    const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string blocked = tovina::test::ScratchDir() + "/blocked-config";
    WriteFile(blocked, "a file where a folder should be");
    ::setenv("XDG_CONFIG_HOME", (blocked + "/inside").c_str(), 1);
    {
        SettingsApp app("Tests\\Blocked");
        app.LoadSettings();
        EXPECT_TRUE(app.lastRunEndedCleanly);
        const uint8_t one[4] = {1, 0, 0, 0};
        EXPECT_FALSE(app.RegistryWrite("MusicVolume", win32::REG_DWORD, one, 4));
        app.SaveSettings(); // fails quietly
        int value = 0;
        EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", value));
    }
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);

    // A key folder that exists but refuses writes (only meaningful without root's rights).
    SettingsApp app("Tests\\ReadOnly");
    app.SaveSettings();
    const std::string folder = fs::path(ValuesFile("ReadOnly")).parent_path().string();
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0500);
        const uint8_t two[4] = {2, 0, 0, 0};
        EXPECT_FALSE(app.RegistryWrite("MusicVolume", win32::REG_DWORD, two, 4));
        ::chmod(folder.c_str(), 0700);
    }
    // A store that fails under the write.
    host::Headless()->FailOperation("RegSetValueExA", 1);
    const uint8_t three[4] = {3, 0, 0, 0};
    EXPECT_FALSE(app.RegistryWrite("MusicVolume", win32::REG_DWORD, three, 4));
    int kept = 0;
    ASSERT_TRUE(app.RegistryReadInteger("MusicVolume", kept));
    EXPECT_EQ(kept, 85);
}

} // namespace
