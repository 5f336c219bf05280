// The user's own folders and the files kept in them: the home folder without $HOME, folders
// another user owns or may write, links planted where a temporary file is about to be made, and
// temporary files that killed writers left behind.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/DiskFiles.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/UserFolders.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// A user id of nobody here, to own folders of "another user".
constexpr uid_t kOtherUid = 65534;

std::string Fresh(const std::string& name) {
    const fs::path folder = fs::path(tovina::test::ScratchDir()) / "userfolders" / name;
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    return folder.string();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Sets or unsets an environment variable for the life of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvOverride() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

std::string PasswordHome() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(UserFolders, WithoutHomeTheFoldersComeFromTheUserDatabaseNeverTmp) {
    const std::string home = PasswordHome();
    if (home.empty() || home[0] != '/') {
        GTEST_SKIP() << "the user database names no home folder for this user";
    }
    EnvOverride data("XDG_DATA_HOME", nullptr);
    EnvOverride config("XDG_CONFIG_HOME", nullptr);
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        EnvOverride unset("HOME", value);
        EXPECT_EQ(win32::HomeFolder(), home);
        // Only the names are asked for: nothing is made in the real home folder.
        EXPECT_EQ(win32::DataHomeFolder(), home + "/.local/share");
        EXPECT_EQ(win32::RegistryFolder(), home + "/.config/tovina-registry");
    }
}

TEST(UserFolders, AFolderIsTakenOnlyWhenItIsTheUsersOwnAndClosedToOthers) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make; // false: the case cannot be set up here
        bool savesAccepted;                           // OwnFolder::NotWritableByOthers
        bool runtimeAccepted;                         // OwnFolder::Private
        const char* reason;
    };
    const std::vector<Case> cases = {
            {"missing (made now)", [](const std::string&) { return true; }, true, true, ""},
            {"the user's, readable by others",
             [](const std::string& p) {
                 return ::mkdir(p.c_str(), 0755) == 0 && ::chmod(p.c_str(), 0755) == 0;
             },
             true, false, "open to other users"},
            {"writable by everyone",
             [](const std::string& p) {
                 return ::mkdir(p.c_str(), 0700) == 0 && ::chmod(p.c_str(), 01777) == 0;
             },
             false, false, "other users"},
            {"a link to a folder of the user's",
             [](const std::string& p) {
                 ::mkdir((p + "-real").c_str(), 0700);
                 return ::symlink((p + "-real").c_str(), p.c_str()) == 0;
             },
             false, false, "not a folder"},
            {"a file",
             [](const std::string& p) {
                 WriteText(p, "x");
                 return true;
             },
             false, false, "not a folder"},
            {"another user's",
             [](const std::string& p) {
                 return ::mkdir(p.c_str(), 0700) == 0 &&
                        ::chown(p.c_str(), kOtherUid, kOtherUid) == 0;
             },
             false, false, "belongs to another user"},
    };
    for (const Case& c : cases) {
        for (const win32::OwnFolder kind :
             {win32::OwnFolder::NotWritableByOthers, win32::OwnFolder::Private}) {
            const bool saves = kind == win32::OwnFolder::NotWritableByOthers;
            SCOPED_TRACE(std::string(c.what) + (saves ? ", for saves" : ", for run-time files"));
            const std::string path = Fresh("folder");
            fs::remove_all(path + "-real");
            if (!c.make(path)) {
                continue; // chown needs root: the row is skipped where it cannot be set up
            }
            const std::string problem = win32::MakeOwnFolder(path, kind);
            const bool accepted = saves ? c.savesAccepted : c.runtimeAccepted;
            if (accepted) {
                EXPECT_EQ(problem, "");
            } else {
                EXPECT_NE(problem.find(path), std::string::npos) << problem;
                EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
            }
        }
    }
    // A folder made here is closed to others.
    const std::string made = Fresh("made");
    ASSERT_EQ(win32::MakeOwnFolder(made, win32::OwnFolder::Private), "");
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(UserFolders, ALinkPlantedForTheTemporaryFileIsNeverFollowed) {
    const std::string folder = Fresh("planted");
    fs::create_directories(folder);
    const std::string victim = folder + "/victim";
    WriteText(victim, "the player's own file");
    const std::string target = folder + "/pref.dat";
    const std::string data = "new contents";
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());

    // The fixed temporary name of a file only this program writes.
    ASSERT_EQ(::symlink(victim.c_str(), (target + ".tmp").c_str()), 0);
    ASSERT_EQ(win32::ReplaceFileContents(target, bytes, data.size()), win32::ERROR_SUCCESS);
    // The fresh names of a file several processes write: links on the next names in line.
    const std::string values = folder + "/@values";
    for (int n = 0; n < 40; ++n) {
        const std::string name =
                values + ".tmp." + std::to_string(getpid()) + "." + std::to_string(n);
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
    }
    ASSERT_EQ(win32::ReplaceFileAtomically(values, bytes, data.size()), win32::ERROR_SUCCESS);

    EXPECT_EQ(ReadText(victim), "the player's own file");
    for (const std::string& written : {target, values}) {
        EXPECT_EQ(ReadText(written), data);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << written;
    }
}

pid_t DeadProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(UserFolders, TemporaryFilesOfWritersThatAreGoneAreRemovedWhenTheKeyIsOpened) {
    fs::remove_all(win32::RegistryFolder());
    win32::HKEY key = nullptr;
    ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "Software\\Stale", 0, nullptr, 0,
                                     win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    win32::DWORD value = 7;
    ASSERT_EQ(win32::RegSetValueExA(key, "Kept", 0, win32::REG_DWORD,
                                    reinterpret_cast<win32::BYTE*>(&value), 4),
              0);
    win32::RegCloseKey(key);
    const std::string folder = win32::RegistryFolder() + "/HKEY_CURRENT_USER/Software/Stale";
    const std::string dead = std::to_string(DeadProcess());
    const std::string live = std::to_string(getpid());
    const std::vector<std::string> stale = {"@values.tmp." + dead + ".0",
                                            "@values.tmp." + dead + ".17"};
    const std::vector<std::string> kept = {"@values.tmp." + live + ".3",
                                           "@values.tmp.x" + dead + ".1",
                                           "other.tmp." + dead + ".1", "@values.tmp." + dead};
    for (const auto& name : stale) WriteText(folder + "/" + name, "half a write");
    for (const auto& name : kept) WriteText(folder + "/" + name, "not ours to remove");

    ASSERT_EQ(win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, "Software\\Stale", 0, win32::KEY_READ,
                                   &key),
              0);
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    win32::DWORD type = 0;
    win32::DWORD size = 4;
    value = 0;
    EXPECT_EQ(win32::RegQueryValueExA(key, "Kept", nullptr, &type,
                                      reinterpret_cast<win32::BYTE*>(&value), &size),
              0);
    EXPECT_EQ(value, 7u);
    win32::RegCloseKey(key);
}

TEST(UserFolders, SettingsAreNeverKeptInAFolderAnotherUserOwns) {
    const std::string config = Fresh("config");
    fs::create_directories(config + "/tovina-registry");
    if (::chown((config + "/tovina-registry").c_str(), kOtherUid, kOtherUid) != 0) {
        GTEST_SKIP() << "cannot give a folder to another user here (not root)";
    }
    EnvOverride place("XDG_CONFIG_HOME", config.c_str());
    win32::HKEY key = nullptr;
    EXPECT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "Software\\Theirs", 0, nullptr, 0,
                                     win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              static_cast<win32::LONG>(win32::ERROR_ACCESS_DENIED));
    win32::DWORD value = 1;
    EXPECT_NE(win32::RegSetValueExA(win32::HKEY_CURRENT_USER, "Planted", 0, win32::REG_DWORD,
                                    reinterpret_cast<win32::BYTE*>(&value), 4),
              0);
    EXPECT_TRUE(fs::is_empty(config + "/tovina-registry"));
}

} // namespace
