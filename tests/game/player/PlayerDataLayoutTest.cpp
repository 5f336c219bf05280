// Where a player's progress and settings end up, for homes as players have them: each layout is
// built by the test and played by a child that runs as a real player without root (a user and a
// private group of its own; where the test is root, setpriv makes it so), with the user database
// answering as the layout says (a group with a second member, the home folder it names), and for
// a sandbox inside a user namespace of its own (unshare -U). The player's own group, links and
// sandbox keep the progress; another user's group member, link or folder never choose where it
// goes, and the player is told.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/player/QCPref.h"
#include "platform/win32/Registry.h"
#include "platform/win32/UserFolders.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestUserDatabase.h"

namespace gametest {
namespace layouts {
namespace {

namespace fs = std::filesystem;

// The player a root test runs the child as, with a private group of the same number, and the
// user who plants links.
constexpr uid_t kPlayerAsRoot = 4242;
constexpr uid_t kOtherUser = 65534;
constexpr uid_t kSecondMember = 4343;

std::vector<uid_t> ParseMembers(const char* text) {
    std::vector<uid_t> members;
    std::stringstream in(text != nullptr ? text : "");
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) {
            members.push_back(static_cast<uid_t>(std::stoul(item)));
        }
    }
    return members;
}

// As the player of a layout: loads and saves the player data, writes a setting, and prints what
// happened (what the player was told, where the files went, the user-id map it ran with).
TEST(PlayerDataLayoutChild, PlayAsThePlayer) {
    const char* home = std::getenv("TOVINA_LAYOUT_HOME");
    if (home == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataLayout tests";
    }
    setenv("HOME", home, 1);
    if (const char* data = std::getenv("TOVINA_LAYOUT_DATA")) {
        setenv("XDG_DATA_HOME", data, 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    unsetenv("XDG_CONFIG_HOME");
    // The player's entry: its private group (with the members the layout gives) and the home
    // folder the layout names.
    tovina::test::TestUserDatabase database(::getgid(),
                                            ParseMembers(std::getenv("TOVINA_LAYOUT_MEMBERS")),
                                            std::getenv("TOVINA_LAYOUT_DATABASE_HOME"));

    QCPref prefs;
    std::string told;
    prefs.SetKeepFailureHook(
            [&](const std::string& folder, const std::string& why) { told = folder + ": " + why; });
    prefs.Load();
    const bool saved = prefs.Save();
    win32::HKEY key = nullptr;
    win32::LONG settings =
            win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "Software\\Qeldar Games\\Tovina Cafe",
                                   0, nullptr, 0, win32::KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (settings == 0) {
        win32::DWORD windowed = 0;
        settings = win32::RegSetValueExA(key, "ScreenMode", 0, win32::REG_DWORD,
                                         reinterpret_cast<win32::BYTE*>(&windowed), 4);
        win32::RegCloseKey(key);
    }
    std::string map = tovina::test::ReadFile("/proc/self/uid_map");
    map = map.substr(0, map.find('\n'));
    std::printf("uid=%u\nsaved=%d\npath=%s\ntold=%s\nsettings=%ld\nuid_map=%s\n",
                static_cast<unsigned>(::getuid()), saved ? 1 : 0, prefs.FilePath().c_str(),
                told.c_str(), static_cast<long>(settings), map.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

// A layout below its top folder: the player's home, the home the user database names, the
// child's environment and the members of the player's group.
struct Scene {
    std::string top;
    std::string home;
    std::string databaseHome;
    uid_t player = 0;
    gid_t group = 0;
    std::vector<std::string> env;
    std::vector<uid_t> members;
    bool sandbox = false;

    // A folder of `owner` (the player unless named) with that mode; the folders missing above it
    // are made too, the owner's, 0700.
    bool Folder(const std::string& below, mode_t mode, int owner = -1) const {
        const uid_t uid = owner < 0 ? player : static_cast<uid_t>(owner);
        const gid_t gid = owner < 0 ? group : static_cast<gid_t>(owner);
        std::string path = top;
        for (size_t at = 1; at != std::string::npos && at <= below.size();) {
            const size_t end = below.find('/', at);
            path = top + below.substr(0, end);
            const bool leaf = end == std::string::npos;
            if (::mkdir(path.c_str(), 0700) == 0 || leaf) {
                if (::chown(path.c_str(), uid, gid) != 0 ||
                    ::chmod(path.c_str(), leaf ? mode : 0700) != 0) {
                    return false;
                }
            }
            at = leaf ? std::string::npos : end + 1;
        }
        return true;
    }
    // A link at `below` to target (absolute when it starts with '/', else as written), made by
    // `owner` (the player unless named); false when it cannot be given to that user here.
    bool Link(const std::string& target, const std::string& below, int owner = -1) const {
        const std::string path = top + below;
        const std::string to = target[0] == '/' ? top + target : target;
        const uid_t uid = owner < 0 ? player : static_cast<uid_t>(owner);
        const gid_t gid = owner < 0 ? group : static_cast<gid_t>(owner);
        return ::symlink(to.c_str(), path.c_str()) == 0 && ::lchown(path.c_str(), uid, gid) == 0;
    }
};

struct Layout {
    const char* what;
    std::function<bool(Scene&)> make; // false: the layout cannot be built here
    const char* saves;                // the folder pref.dat ends in, below top; "" refused
    const char* settings;             // the folder the settings end in, below top; "" refused
    std::vector<std::string> told;    // what the output says ("{top}" stands for the top folder)
};

// Every file of that name below the folder, links not followed, without the children's scratch.
std::vector<std::string> FilesNamed(const std::string& top, const std::string& name) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(top, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "tmp" && it->path().parent_path() == top) {
            it.disable_recursion_pending();
        } else if (it->path().filename() == name && it->is_regular_file()) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

std::string Replaced(std::string text, const std::string& top) {
    for (size_t at; (at = text.find("{top}")) != std::string::npos;) {
        text.replace(at, 5, top);
    }
    return text;
}

bool Runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(PlayerDataLayout, EveryHomeAPlayerHasKeepsTheirProgressAndNoOtherUserChoosesWhere) {
    const bool root = ::geteuid() == 0;
    if (root && !Runs("setpriv --reuid=" + std::to_string(kPlayerAsRoot) +
                      " --regid=" + std::to_string(kPlayerAsRoot) + " --clear-groups true")) {
        GTEST_SKIP() << "setpriv cannot run a command as another user here";
    }
    const std::string asPlayer = root ? "setpriv --reuid=" + std::to_string(kPlayerAsRoot) +
                                                 " --regid=" + std::to_string(kPlayerAsRoot) +
                                                 " --clear-groups "
                                      : "";
    const bool sandboxes = Runs(asPlayer + "unshare -U --map-current-user true");
    // The children pass through this test's scratch folder (0700) to the layouts.
    ::chmod(tovina::test::ScratchDir().c_str(), 0711);

    const std::vector<Layout> layouts = {
            {"~/.local 775, made by a program under umask 002",
             [](Scene& s) { return s.Folder("/home/.local", 0775); },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"~/.local/share 775",
             [](Scene& s) {
                 return s.Folder("/home/.local", 0700) && s.Folder("/home/.local/share", 0775);
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"HOME 775 with the player's private group",
             [](Scene& s) { return s.Folder("/home", 0775); },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"~/.config 775",
             [](Scene& s) { return s.Folder("/home/.config", 0775); },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"~/.local/share a link to a 700 folder of the player's on another disk",
             [](Scene& s) {
                 return s.Folder("/disk", 0755, 0) && s.Folder("/disk/share", 0700) &&
                        s.Folder("/home/.local", 0700) &&
                        s.Link("/disk/share", "/home/.local/share");
             },
             "/disk/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"\"Qeldar Games\" a link into ~/games",
             [](Scene& s) {
                 return s.Folder("/home/.local/share", 0700) &&
                        s.Folder("/home/games/cafe", 0700) &&
                        s.Link("../../games/cafe", "/home/.local/share/Qeldar Games");
             },
             "/home/games/cafe/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"XDG_DATA_HOME a link the player made in a shared sticky folder (as /tmp)",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, 0) && s.Folder("/home/Saves", 0700) &&
                        s.Link("/home/Saves", "/shared/pd");
             },
             "/home/Saves/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"XDG_DATA_HOME a link another user planted in a shared sticky folder (as "
             "/tmp/pd-<uid>)",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, 0) && s.Folder("/home/Public", 0755) &&
                        s.Link("/home/Public", "/shared/pd", kOtherUser);
             },
             "",
             "/home/.config/tovina-registry",
             {"told={top}/shared/pd", "/shared/pd is a link another user made"}},
            {"a link another user planted in a shared sticky data folder",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared");
                 return s.Folder("/shared", 01777) && s.Folder("/theirs", 0777, kOtherUser) &&
                        s.Link("/theirs", "/shared/Qeldar Games", kOtherUser);
             },
             "",
             "/home/.config/tovina-registry",
             {"{top}/shared can be written by other users"}},
            {"~/.local and ~/.config 775 with a group of a second member",
             [](Scene& s) {
                 s.members.push_back(kSecondMember);
                 return s.Folder("/home/.local", 0775) && s.Folder("/home/.config", 0775);
             },
             "",
             "",
             {"{top}/home/.local can be written by other users (the group player has other "
              "members)",
              "warning: the settings cannot be kept ({top}/home/.config can be written by other "
              "users"}},
            {"~/.local writable by everyone",
             [](Scene& s) { return s.Folder("/home/.local", 0777); },
             "",
             "/home/.config/tovina-registry",
             {"{top}/home/.local can be written by other users"}},
            {"HOME writable by everyone: the user database's home, and the player told",
             [](Scene& s) { return s.Folder("/home", 0777); },
             "/dbhome/.local/share/Qeldar Games/Tovina",
             "/dbhome/.config/tovina-registry",
             {"warning: HOME ({top}/home) is not used as the home folder ({top}/home can be "
              "written "
              "by other users); the home folder is {top}/dbhome, from the user database"}},
            {"a sandbox: a user namespace, where root's folders belong to the overflow user",
             [](Scene& s) {
                 s.sandbox = true;
                 return true;
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
    };
    int index = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        Scene scene;
        scene.top = tovina::test::ScratchDir() + "/layout" + std::to_string(index++);
        fs::remove_all(scene.top);
        fs::create_directories(scene.top);
        ::chmod(scene.top.c_str(), 0755);
        scene.player = root ? kPlayerAsRoot : ::getuid();
        scene.group = root ? kPlayerAsRoot : ::getgid();
        scene.home = scene.top + "/home";
        scene.databaseHome = scene.top + "/dbhome";
        scene.members = {scene.player};
        ASSERT_TRUE(scene.Folder("/home", 0700) && scene.Folder("/dbhome", 0700) &&
                    scene.Folder("/tmp", 0700));
        if (!layout.make(scene)) {
            std::printf("skipped here (another user's link or folder needs root): %s\n",
                        layout.what);
            continue;
        }
        if (scene.sandbox && !sandboxes) {
            std::printf("skipped here (no user namespaces): %s\n", layout.what);
            continue;
        }
        std::string members;
        for (const uid_t member : scene.members) {
            members += (members.empty() ? "" : ",") + std::to_string(member);
        }
        tovina::test::ChildProgram child;
        std::vector<std::string> command;
        if (root) {
            command = {"setpriv", "--reuid=" + std::to_string(scene.player),
                       "--regid=" + std::to_string(scene.group), "--clear-groups"};
        }
        if (scene.sandbox) {
            command.insert(command.end(), {"unshare", "-U", "--map-current-user"});
        }
        command.push_back(fs::read_symlink("/proc/self/exe").string());
        command.push_back("--gtest_filter=PlayerDataLayoutChild.PlayAsThePlayer");
        // Through env, which finds setpriv and unshare on the PATH.
        child.program = "/usr/bin/env";
        child.args = command;
        child.addEnv = {"TOVINA_LAYOUT_HOME=" + scene.home,
                        "TOVINA_LAYOUT_DATABASE_HOME=" + scene.databaseHome,
                        "TOVINA_LAYOUT_MEMBERS=" + members, "TMPDIR=" + scene.top + "/tmp"};
        child.addEnv.insert(child.addEnv.end(), scene.env.begin(), scene.env.end());
        child.dropEnv = {"TOVINA_LAYOUT_DATA"};
        child.outputPath = scene.top + "/child.txt";
        const int code = tovina::test::WaitForChild(tovina::test::StartChild(child), 60);
        const std::string said = tovina::test::ReadFile(child.outputPath);
        ASSERT_EQ(code, 0) << said;
        ASSERT_NE(said.find("uid=" + std::to_string(scene.player) + "\n"), std::string::npos)
                << "the child ran as the player: " << said;
        if (scene.sandbox) {
            EXPECT_EQ(said.find("uid_map=         0          0 4294967295"), std::string::npos)
                    << "the child ran in a user namespace: " << said;
        }

        const std::vector<std::string> saves = FilesNamed(scene.top, "pref.dat");
        const std::vector<std::string> settings = FilesNamed(scene.top, "@values");
        if (std::string(layout.saves).empty()) {
            EXPECT_TRUE(saves.empty()) << "saved at " << saves.front();
            EXPECT_NE(said.find("saved=0"), std::string::npos) << said;
            EXPECT_EQ(said.find("told=\n"), std::string::npos) << "the player is told: " << said;
        } else {
            const std::string expected = scene.top + layout.saves + "/pref.dat";
            EXPECT_EQ(saves, std::vector<std::string>{expected}) << said;
            EXPECT_NE(said.find("saved=1\npath=" + expected + "\ntold=\n"), std::string::npos)
                    << said;
        }
        if (std::string(layout.settings).empty()) {
            EXPECT_TRUE(settings.empty()) << "settings kept at " << settings.front();
            EXPECT_EQ(said.find("settings=0\n"), std::string::npos) << said;
        } else {
            const std::string expected = scene.top + layout.settings + "/";
            ASSERT_EQ(settings.size(), 1u) << said;
            EXPECT_EQ(settings[0].rfind(expected, 0), 0u) << settings[0];
            EXPECT_NE(said.find("settings=0\n"), std::string::npos) << said;
        }
        for (const std::string& line : layout.told) {
            EXPECT_NE(said.find(Replaced(line, scene.top)), std::string::npos)
                    << Replaced(line, scene.top) << "\nin: " << said;
        }
        std::error_code ignored;
        fs::remove_all(scene.top, ignored);
    }
}

} // namespace
} // namespace layouts
} // namespace gametest
