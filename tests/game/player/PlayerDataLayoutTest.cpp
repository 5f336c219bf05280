// Where a player's progress and settings end up, for homes as players have them: each layout is
// built by the test and played by a child that runs as a real player without root (a user and a
// private group of its own; where the test is root, setpriv makes it so), with the user database
// answering as the layout says (a group with a second member or of another name, the home folder
// it names), and for a sandbox inside a user namespace of its own (unshare -U, mapping the player
// to itself or, as a rootless container does, to root, or mapping no one as plain unshare -U
// does). The player's own group, links and sandbox keep the progress; another user's group
// member, access-list entry, link, folder or pref.dat never choose where it goes nor are read,
// and the player is told why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/base/MessageBoxes.h"
#include "game/player/QCPref.h"
#include "platform/win32/FileName.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Sync.h"
#include "platform/win32/UserFolders.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreshMount.h"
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
// A second real user ("mate") who plants links and keeps files of their own.
constexpr uid_t kMate = 4243;

// How a user id that a user namespace does not map shows inside it.
uid_t OverflowUid() {
    const std::string text = tovina::test::ReadFile("/proc/sys/kernel/overflowuid");
    return text.empty() ? 65534 : static_cast<uid_t>(std::stoul(text));
}

std::vector<std::string> ParseMembers(const char* text) {
    std::vector<std::string> members;
    std::stringstream in(text != nullptr ? text : "");
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) {
            members.push_back(item);
        }
    }
    return members;
}

// As the player of a layout: loads and saves the player data, writes a setting, and prints what
// happened (what the player was told, in the log and in the boxes' words, where the files went,
// the user-id map it ran with).
TEST(PlayerDataLayoutChild, PlayAsThePlayer) {
    const char* home = std::getenv("TOVINA_LAYOUT_HOME");
    if (home == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataLayout tests";
    }
    if (home[0] == '\0') {
        unsetenv("HOME");
    } else {
        setenv("HOME", home, 1);
    }
    if (const char* machine = std::getenv("TOVINA_LAYOUT_LOCK_ROOT")) {
        setenv("TOVINA_TEST_LOCK_ROOT", machine, 1);
    }
    if (const char* data = std::getenv("TOVINA_LAYOUT_DATA")) {
        setenv("XDG_DATA_HOME", data, 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    unsetenv("XDG_CONFIG_HOME");
    // The player's entry: its primary group (with the name and members the layout gives) and
    // the home folder the layout names.
    const char* groupName = std::getenv("TOVINA_LAYOUT_GROUP_NAME");
    tovina::test::TestUserDatabase database(
            ::getgid(), ParseMembers(std::getenv("TOVINA_LAYOUT_MEMBERS")),
            std::getenv("TOVINA_LAYOUT_DATABASE_HOME"), true,
            groupName != nullptr && groupName[0] != '\0' ? groupName : "player");

    QCPref prefs;
    std::string told;
    // The second line of the "nosave" box the game shows for it.
    std::string box;
    prefs.SetKeepFailureHook([&](const std::string& folder, const std::string& why) {
        told = folder + ": " + why;
        box = SaveProblemText(folder, why) + ".";
    });
    prefs.Load();
    // The profile read: "unknown" (the placeholder) unless a stored file was read.
    const std::u16string profile = prefs.GetProfile().Name();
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
    // The second line of the "nosettings" box the game shows for the settings' refusal.
    const std::string settingsWhy = win32::TakeSettingsRefusal();
    const std::string settingsBox = settingsWhy.empty() ? "" : settingsWhy + ".";
    std::string map = tovina::test::ReadFile("/proc/self/uid_map");
    map = map.substr(0, map.find('\n'));
    std::string locks;
    for (const std::string& folder : win32::UserLockFolders().folders) {
        locks += folder + ";";
    }
    std::printf("uid=%u\nsaved=%d\npath=%s\ntold=%s\nsettings=%ld\nuid_map=%s\nlocks=%s\n"
                "profile=%s\nbox=%s\nsettingsbox=%s\n",
                static_cast<unsigned>(::getuid()), saved ? 1 : 0, prefs.FilePath().c_str(),
                told.c_str(), static_cast<long>(settings), map.c_str(), locks.c_str(),
                std::string(profile.begin(), profile.end()).c_str(), box.c_str(),
                settingsBox.c_str());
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
    int root = -1; // the owner of root's folders: root where the test is root, else the player
    std::vector<std::string> env;
    std::vector<std::string> members; // listed in the entry of the player's group
    std::string groupName = "player";
    std::vector<std::string> sandbox; // the unshare options of a sandbox, none without one
    bool mapsNobody = false;          // a sandbox of plain `unshare -U`, whose map is empty
    std::string cannot;               // why the layout cannot be built here
    std::vector<std::pair<std::string, std::string>> kept; // files left as they were, and bytes
    std::vector<std::string> links;                        // links left as they were
    struct Written {
        std::string path;
        std::string text; // held afterwards
        time_t before;    // its time of change before: a save gives it a later one
    };
    std::vector<Written> rewritten;

    // Whether the child runs in a user namespace of its own.
    bool InNamespace() const { return mapsNobody || !sandbox.empty(); }
    // The player's id as the child sees it: root in a namespace that maps the player to root,
    // the overflow user where the namespace maps no one.
    uid_t PlayerInside() const {
        if (sandbox == std::vector<std::string>{"--map-root-user"}) {
            return 0;
        }
        return mapsNobody ? OverflowUid() : player;
    }

    // A folder of `owner` (the player unless named) with that mode; the folders missing above it
    // are made too, the owner's, 0700.
    bool Folder(const std::string& below, mode_t mode, int owner = -1) {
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
                    return Cannot("a folder of another user's needs root");
                }
            }
            at = leaf ? std::string::npos : end + 1;
        }
        return true;
    }
    // A link at `below` to target (absolute when it starts with '/', else as written), made by
    // `owner` (the player unless named); false when it cannot be given to that user here.
    bool Link(const std::string& target, const std::string& below, int owner = -1) {
        const std::string path = top + below;
        const std::string to = target[0] == '/' ? top + target : target;
        const uid_t uid = owner < 0 ? player : static_cast<uid_t>(owner);
        const gid_t gid = owner < 0 ? group : static_cast<gid_t>(owner);
        if (::symlink(to.c_str(), path.c_str()) == 0 && ::lchown(path.c_str(), uid, gid) == 0) {
            links.push_back(path);
            return true;
        }
        return Cannot("a link of another user's needs root");
    }
    // Gives a folder access-list entries (setfacl -m).
    bool AccessList(const std::string& below, const std::string& entries) {
        const std::string command = "setfacl -m '" + entries + "' '" + top + below + "'";
        return std::system((command + " 2>/dev/null").c_str()) == 0 ||
               Cannot("no access lists here (setfacl missing, or the file system has none)");
    }
    // A pref.dat of `owner`'s (the player unless named) holding a profile of that name.
    bool PrefFile(const std::string& below, const std::u16string& name, int owner = -1,
                  mode_t mode = 0600) {
        const std::string path = top + below;
        {
            QCPref prefs;
            prefs.SetFilePath(path);
            if (!prefs.Load() || !prefs.AddProfile(name) || !prefs.SelectProfile(0) ||
                !prefs.Save()) {
                return Cannot("no pref.dat could be made at " + path);
            }
        }
        std::error_code ignored;
        fs::remove(path + ".lock", ignored);
        const uid_t uid = owner < 0 ? player : static_cast<uid_t>(owner);
        if (::chown(path.c_str(), uid, owner < 0 ? group : uid) != 0 ||
            ::chmod(path.c_str(), mode) != 0) {
            return Cannot("a file of another user's needs root");
        }
        return true;
    }
    // Another user's pref.dat holding a profile of that name, as that user keeps it (0644): a
    // file no child may read, write or replace.
    bool OthersPrefFile(const std::string& below, const std::u16string& name, uid_t owner) {
        if (!PrefFile(below, name, static_cast<int>(owner), 0644)) {
            return false;
        }
        Keep(below);
        return true;
    }
    // A settings file of `owner`'s (the player unless named) holding the value "Synced".
    bool SettingsFile(const std::string& below, int owner = -1) {
        const std::string path = top + below;
        tovina::test::WriteFile(path, "# registry key values: name, type, bytes in hex\n"
                                      "Synced\t4\t01000000\n");
        const uid_t uid = owner < 0 ? player : static_cast<uid_t>(owner);
        return (::chown(path.c_str(), uid, owner < 0 ? group : uid) == 0 &&
                ::chmod(path.c_str(), owner < 0 ? 0600 : 0644) == 0) ||
               Cannot("a file of another user's needs root");
    }
    // A file a save must leave as it is.
    void Keep(const std::string& below) {
        kept.emplace_back(top + below, tovina::test::ReadFile(top + below));
    }
    // A file a save must write, dated back a day so that the write shows, and a text it must
    // hold then.
    void Rewritten(const std::string& below, const std::string& text) {
        const timespec dayAgo{::time(nullptr) - 86400, 0};
        const timespec times[2] = {dayAgo, dayAgo};
        ::utimensat(AT_FDCWD, (top + below).c_str(), times, AT_SYMLINK_NOFOLLOW);
        rewritten.push_back({top + below, text, dayAgo.tv_sec});
    }
    bool Cannot(const std::string& why) {
        cannot = why;
        return false;
    }
};

struct Layout {
    const char* name; // the test's
    const char* what;
    std::function<bool(Scene&)> make; // false: the layout cannot be built here
    const char* saves;                // the folder pref.dat ends in, below top; "" refused
    const char* settings;             // the folder the settings end in, below top; "" refused
    std::vector<std::string> told;    // what the output says ("{top}" stands for the top folder,
                                      // "{uid}" for the player's id)
    std::vector<std::string> untold = {}; // what it never says
    const char* named = nullptr; // the name the game gives pref.dat, below top, where the file
                                 // saved is another (the player's link leads there)
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// Every file of that name below the folder, links not followed, without the children's scratch.
std::vector<std::string> FilesNamed(const std::string& top, const std::string& name) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(top, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "tmp" && it->path().parent_path() == top) {
            it.disable_recursion_pending();
        } else if (it->path().filename() == name &&
                   it->symlink_status().type() == fs::file_type::regular) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

std::string Replaced(std::string text, const Scene& scene) {
    for (size_t at; (at = text.find("{top}")) != std::string::npos;) {
        text.replace(at, 5, scene.top);
    }
    for (size_t at; (at = text.find("{uid}")) != std::string::npos;) {
        text.replace(at, 5, std::to_string(scene.player));
    }
    return text;
}

// The folder of pref.dat and the settings' key folder, below the top.
const std::string kSaves = "/home/.local/share/Qeldar Games/Tovina";
const std::string kKey = "/home/.config/tovina-registry/HKEY_CURRENT_USER/Software/" +
                         win32::EncodeFileName("Qeldar Games") + "/" +
                         win32::EncodeFileName("Tovina Cafe");

// pref.dat and the settings file kept in the player's ~/sync (pref.dat with the profile "synced",
// the settings with the value "Synced"), and links of linkOwner's (the player unless named) in
// their places to prefTo and settingsTo (below the top when they start with '/', else relative).
bool SyncedFiles(Scene& s, const std::string& prefTo, const std::string& settingsTo,
                 int linkOwner = -1) {
    return s.Folder(kSaves, 0700) && s.Folder(kKey, 0700) && s.Folder("/home/sync", 0700) &&
           s.PrefFile("/home/sync/pref.dat", u"synced") && s.SettingsFile("/home/sync/@values") &&
           s.Link(prefTo, kSaves + "/pref.dat", linkOwner) &&
           s.Link(settingsTo, kKey + "/@values", linkOwner);
}

// The synced files as a save must leave them: written anew, holding the profile and the value
// the child saved.
bool WrittenThrough(Scene& s) {
    s.Rewritten("/home/sync/pref.dat", std::string("s\0y\0n\0c\0e\0d\0", 12));
    s.Rewritten("/home/sync/@values", "ScreenMode");
    return true;
}

// The synced files as a refused link must leave them: untouched.
bool Untouched(Scene& s) {
    s.Keep("/home/sync/pref.dat");
    s.Keep("/home/sync/@values");
    return true;
}

const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
            {"LocalWithUmask002",
             "~/.local 775, made by a program under umask 002",
             [](Scene& s) { return s.Folder("/home/.local", 0775); },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"LocalShare775",
             "~/.local/share 775",
             [](Scene& s) {
                 return s.Folder("/home/.local", 0700) && s.Folder("/home/.local/share", 0775);
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"Home775",
             "HOME 775 with the player's private group",
             [](Scene& s) { return s.Folder("/home", 0775); },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"Config775",
             "~/.config 775",
             [](Scene& s) { return s.Folder("/home/.config", 0775); },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"ShareLinkedToAnotherDisk",
             "~/.local/share a link to a 700 folder of the player's on another disk",
             [](Scene& s) {
                 return s.Folder("/disk", 0755, s.root) && s.Folder("/disk/share", 0700) &&
                        s.Folder("/home/.local", 0700) &&
                        s.Link("/disk/share", "/home/.local/share");
             },
             "/disk/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"CompanyFolderLinkedIntoGames",
             "\"Qeldar Games\" a link into ~/games",
             [](Scene& s) {
                 return s.Folder("/home/.local/share", 0700) &&
                        s.Folder("/home/games/cafe", 0700) &&
                        s.Link("../../games/cafe", "/home/.local/share/Qeldar Games");
             },
             "/home/games/cafe/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"DataLinkOfThePlayersInAStickyFolder",
             "XDG_DATA_HOME a link the player made in a shared sticky folder (as /tmp)",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, s.root) && s.Folder("/home/Saves", 0700) &&
                        s.Link("/home/Saves", "/shared/pd");
             },
             "/home/Saves/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"DataLinkPlantedInAStickyFolder",
             "XDG_DATA_HOME a link another user planted in a shared sticky folder (as "
             "/tmp/pd-<uid>)",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, s.root) && s.Folder("/home/Public", 0755) &&
                        s.Link("/home/Public", "/shared/pd", kOtherUser);
             },
             "",
             "/home/.config/tovina-registry",
             {"told={top}/shared/pd", "/shared/pd is a link another user made"}},
            {"RootsLinkInAStickyFolder",
             "XDG_DATA_HOME a link root made in a shared sticky folder (as /tmp): only the "
             "player's own links are followed there",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, s.root) && s.Folder("/home/Saves", 0700) &&
                        s.Link("/home/Saves", "/shared/pd", 0);
             },
             "",
             "/home/.config/tovina-registry",
             {"{top}/shared/pd is a link in a shared folder that the player did not make"}},
            {"LinkPlantedInASharedDataFolder",
             "a link another user planted in a shared sticky data folder",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared");
                 return s.Folder("/shared", 01777) && s.Folder("/theirs", 0777, kOtherUser) &&
                        s.Link("/theirs", "/shared/Qeldar Games", kOtherUser);
             },
             "",
             "/home/.config/tovina-registry",
             {"{top}/shared can be written by other users"}},
            {"GroupWithASecondMember",
             "~/.local and ~/.config 775 with a group of a second member",
             [](Scene& s) {
                 s.members = {"player", "second"};
                 return s.Folder("/home/.local", 0775) && s.Folder("/home/.config", 0775);
             },
             "",
             "",
             {"{top}/home/.local can be written by other users (the group player has other "
              "members)",
              "settingsbox={top}/home/.config can be written by other users (the group player "
              "has other members).\n"}},
            {"SharedPrimaryGroupOfAnotherName",
             "~/.local 775 whose group is a primary group shared under another name (as "
             "\"domain users\" from a directory service that lists no one)",
             [](Scene& s) {
                 s.groupName = "domain users";
                 return s.Folder("/home/.local", 0775);
             },
             "",
             "/home/.config/tovina-registry",
             {"{top}/home/.local can be written by other users (the group domain users is not the "
              "player's own)"}},
            {"AccessListAboveTheDataFolder",
             "a root folder above XDG_DATA_HOME whose access list lets another user write "
             "(drwxrwxr-x+)",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/listed/data");
                 return s.Folder("/listed", 0755, s.root) && s.Folder("/listed/data", 0700) &&
                        s.AccessList("/listed", "u:" + std::to_string(kOtherUser) + ":rwx");
             },
             "",
             "/home/.config/tovina-registry",
             {"{top}/listed can be written by other users (its access list gives user 65534 "
              "access)"}},
            {"AccessListOfThePlayersOwn",
             "~/.local with an access list naming only the player",
             [](Scene& s) {
                 return s.Folder("/home/.local", 0700) &&
                        s.AccessList("/home/.local", "u:" + std::to_string(s.player) + ":rwx");
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"LocalOpenToEveryone",
             "~/.local writable by everyone",
             [](Scene& s) { return s.Folder("/home/.local", 0777); },
             "",
             "/home/.config/tovina-registry",
             {"{top}/home/.local can be written by other users"}},
            {"HomeOpenToEveryone",
             "HOME writable by everyone: the user database's home, and the player told",
             [](Scene& s) { return s.Folder("/home", 0777); },
             "/dbhome/.local/share/Qeldar Games/Tovina",
             "/dbhome/.config/tovina-registry",
             {"warning: HOME ({top}/home) is not used as the home folder ({top}/home can be "
              "written by other users); the home folder is {top}/dbhome, from the user database"}},
            {"HomeOfASharedGroupThatTheUserDatabaseNamesToo",
             "HOME 775 with a shared primary group, the very folder the user database names",
             [](Scene& s) {
                 s.groupName = "domain users";
                 s.databaseHome = s.home;
                 return s.Folder("/home", 0775);
             },
             "",
             "",
             {"told=: {top}/home can be written by other users (the group domain users is not "
              "the player's own)\n",
              // One reason for both, word for word: one box tells it.
              "box={top}/home can be written by other users (the group domain users is not the "
              "player's own).\nsettingsbox={top}/home can be written by other users (the group "
              "domain users is not the player's own).\n"},
             {"from the user database"}},
            {"HomeAStickyFolderWithALastDot",
             "HOME a shared sticky folder named with a last \".\" (as HOME=/tmp/.)",
             [](Scene& s) {
                 s.home = s.top + "/shared/.";
                 return s.Folder("/shared", 01777, s.root);
             },
             "/dbhome/.local/share/Qeldar Games/Tovina",
             "/dbhome/.config/tovina-registry",
             {"warning: HOME ({top}/shared/.) is not used as the home folder ({top}/shared ",
              "the home folder is {top}/dbhome, from the user database"}},
            {"DataFolderThroughALastDotDot",
             "XDG_DATA_HOME a folder of the player's in a shared sticky folder, then \"..\"",
             [](Scene& s) {
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/mine/..");
                 return s.Folder("/shared", 01777, s.root) && s.Folder("/shared/mine", 0700);
             },
             "",
             "/home/.config/tovina-registry",
             {"Tovina: {top}/shared "}},
            {"Sandbox",
             "a sandbox: a user namespace, where root's folders belong to the overflow user",
             [](Scene& s) {
                 s.sandbox = {"--map-current-user"};
                 return true;
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"SandboxWithALinkPlantedInAStickyFolder",
             "a sandbox with XDG_DATA_HOME a link another user planted in a shared sticky folder, "
             "both showing as the overflow user",
             [](Scene& s) {
                 s.sandbox = {"--map-current-user"};
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, s.root) && s.Folder("/home/Public", 0755) &&
                        s.Link("/home/Public", "/shared/pd", kOtherUser);
             },
             "",
             "/home/.config/tovina-registry",
             {"Tovina: {top}/shared belongs to another user"}},
            {"SandboxWithAnotherUsersStickyFolderAboveHome",
             "a sandbox whose HOME lies in another user's sticky folder",
             [](Scene& s) {
                 s.sandbox = {"--map-current-user"};
                 s.home = s.top + "/theirs/home";
                 return s.Folder("/theirs", 01777, kOtherUser) && s.Folder("/theirs/home", 0700);
             },
             "/dbhome/.local/share/Qeldar Games/Tovina",
             "/dbhome/.config/tovina-registry",
             {"warning: HOME ({top}/theirs/home) is not used as the home folder ({top}/theirs "
              "belongs to another user)"}},
            {"RootlessContainer",
             "a rootless container (unshare -U -r: the player is root inside)",
             [](Scene& s) {
                 s.sandbox = {"--map-root-user"};
                 return true;
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {"locks={top}/home/.cache/tovina-"},
             {"-0;"}},
            {"RootlessContainerWithAGroupOfASecondMember",
             "a rootless container, ~/.local and ~/.config 775 with a group of a second member",
             [](Scene& s) {
                 s.sandbox = {"--map-root-user"};
                 s.members = {"player", "second"};
                 return s.Folder("/home/.local", 0775) && s.Folder("/home/.config", 0775);
             },
             "",
             "",
             {"{top}/home/.local can be written by its group, which cannot be known as the "
              "player's private group in a user namespace that maps the player to another id"}},
            {"RootlessContainerWithHome775",
             "a rootless container, HOME 775 with the player's private group: only that group "
             "may write it, but inside the group cannot be known as the player's",
             [](Scene& s) {
                 s.sandbox = {"--map-root-user"};
                 return s.Folder("/home", 0775);
             },
             "/dbhome/.local/share/Qeldar Games/Tovina",
             "/dbhome/.config/tovina-registry",
             {"warning: HOME ({top}/home) is not used as the home folder ({top}/home can be "
              "written by its group, which cannot be known as the player's private group in a "
              "user namespace that maps the player to another id); the home folder is "
              "{top}/dbhome, from the user database"},
             {"written by other users", "is /root, from the user database",
              "/root belongs to another user"}},
            {"RootlessContainerWithoutHome",
             "a rootless container without HOME: the user database's entry of the player's real "
             "id, never root's",
             [](Scene& s) {
                 s.sandbox = {"--map-root-user"};
                 s.home.clear();
                 return true;
             },
             "/dbhome/.local/share/Qeldar Games/Tovina",
             "/dbhome/.config/tovina-registry",
             {},
             {"is /root, from the user database", "/root belongs to another user"}},
            {"RootlessContainerWithHomeAStickyFolderWithALastDot",
             "a rootless container with HOME a shared sticky folder named with a last \".\" (as "
             "HOME=/tmp/.)",
             [](Scene& s) {
                 s.sandbox = {"--map-root-user"};
                 s.home = s.top + "/shared/.";
                 return s.Folder("/shared", 01777, s.root);
             },
             "/dbhome/.local/share/Qeldar Games/Tovina",
             "/dbhome/.config/tovina-registry",
             {"warning: HOME ({top}/shared/.) is not used as the home folder ({top}/shared ",
              "the home folder is {top}/dbhome, from the user database"},
             {"is /root, from the user database", "/root belongs to another user"}},
            {"SandboxWithAnAccessListOfThePlayersOwn",
             "a sandbox mapping the player to itself, ~/.local with an access list naming only "
             "the player: the entry is the player's",
             [](Scene& s) {
                 s.sandbox = {"--map-current-user"};
                 return s.Folder("/home/.local", 0700) &&
                        s.AccessList("/home/.local", "u:" + std::to_string(s.player) + ":rwx");
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"RootlessContainerWithAnAccessListOfThePlayersOwn",
             "a rootless container, ~/.local with an access list naming only the player (root "
             "inside)",
             [](Scene& s) {
                 s.sandbox = {"--map-root-user"};
                 return s.Folder("/home/.local", 0700) &&
                        s.AccessList("/home/.local", "u:" + std::to_string(s.player) + ":rwx");
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {}},
            {"SandboxWithAnAccessListOfAnotherUser",
             "a sandbox mapping the player to itself, ~/.local with an access list letting mate "
             "write: mate's id is outside the map",
             [](Scene& s) {
                 s.sandbox = {"--map-current-user"};
                 return s.Folder("/home/.local", 0700) &&
                        s.AccessList("/home/.local", "u:" + std::to_string(kMate) + ":rwx");
             },
             "",
             "/home/.config/tovina-registry",
             {"{top}/home/.local can be written by a user this user namespace does not map (an "
              "entry of its access list: root's or another user's)"},
             {"4294967295"}},
            {"MapsNobody",
             "plain unshare -U, which maps no user id: an ordinary 0700 home keeps the progress, "
             "and the lock is the home's, named without the id",
             [](Scene& s) {
                 s.mapsNobody = true;
                 return true;
             },
             "/home/.local/share/Qeldar Games/Tovina",
             "/home/.config/tovina-registry",
             {"locks={top}/home/.cache/tovina-"},
             {"/tovina-" + std::to_string(OverflowUid())}},
            {"MapsNobodyWithALinkPlantedInAStickyFolder",
             "plain unshare -U, XDG_DATA_HOME mate's link in a shared sticky folder to the "
             "player's Public",
             [](Scene& s) {
                 s.mapsNobody = true;
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, s.root) && s.Folder("/home/Public", 0755) &&
                        s.Link("/home/Public", "/shared/pd", kMate);
             },
             "",
             "/home/.config/tovina-registry",
             {"told={top}/shared/pd",
              "{top}/shared cannot be told from another user's folder in a user namespace that "
              "maps no user id (every user may write it)"}},
            {"MapsNobodyWithALinkToAnotherUsersSaves",
             "plain unshare -U, XDG_DATA_HOME mate's link in a shared sticky folder to mate's "
             "own 0755 tree holding mate's 0644 pref.dat: never opened",
             [](Scene& s) {
                 s.mapsNobody = true;
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/shared/pd");
                 return s.Folder("/shared", 01777, s.root) && s.Folder("/mate", 0755, kMate) &&
                        s.Folder("/mate/share", 0755, kMate) &&
                        s.Folder("/mate/share/Qeldar Games", 0755, kMate) &&
                        s.Folder("/mate/share/Qeldar Games/Tovina", 0755, kMate) &&
                        s.OthersPrefFile("/mate/share/Qeldar Games/Tovina/pref.dat", u"mate",
                                         kMate) &&
                        s.Link("/mate/share", "/shared/pd", kMate);
             },
             "",
             "/home/.config/tovina-registry",
             {"path=\n", "profile=unknown\n",
              "{top}/shared cannot be told from another user's folder in a user namespace that "
              "maps no user id (every user may write it)"},
             {"profile=mate"}},
            {"MapsNobodyWithALinkInAnotherUsersFolder",
             "plain unshare -U, XDG_DATA_HOME mate's link in mate's own folder to mate's 0755 "
             "tree holding mate's pref.dat: never opened",
             [](Scene& s) {
                 s.mapsNobody = true;
                 s.env.push_back("TOVINA_LAYOUT_DATA=" + s.top + "/mate/pd");
                 return s.Folder("/mate", 0755, kMate) && s.Folder("/mate/share", 0755, kMate) &&
                        s.Folder("/mate/share/Qeldar Games", 0755, kMate) &&
                        s.Folder("/mate/share/Qeldar Games/Tovina", 0755, kMate) &&
                        s.OthersPrefFile("/mate/share/Qeldar Games/Tovina/pref.dat", u"mate",
                                         kMate) &&
                        s.Link("/mate/share", "/mate/pd", kMate);
             },
             "",
             "/home/.config/tovina-registry",
             {"path=\n", "profile=unknown\n", "{top}/mate/share belongs to another user"},
             {"profile=mate"}},
            {"MapsNobodyWithAnotherUsersStickyFolderAboveHome",
             "plain unshare -U, HOME in mate's sticky folder: refused, and no user database "
             "entry can stand in",
             [](Scene& s) {
                 s.mapsNobody = true;
                 s.home = s.top + "/theirs/home";
                 return s.Folder("/theirs", 01777, kMate) && s.Folder("/theirs/home", 0700);
             },
             "",
             "",
             {"warning: HOME ({top}/theirs/home) is not used as the home folder ({top}/theirs "
              "cannot be told from another user's folder in a user namespace that maps no user "
              "id (every user may write it)); there is no home folder",
              "the player's entry in the user database cannot be known in a user namespace "
              "that maps no user id"}},
            {"MapsNobodyWithHome775",
             "plain unshare -U, HOME 775 with the player's private group",
             [](Scene& s) {
                 s.mapsNobody = true;
                 return s.Folder("/home", 0775);
             },
             "",
             "",
             {"{top}/home can be written by its group, which cannot be known as the player's "
              "private group in a user namespace that maps no user id"}},
            {"MapsNobodyWithAnAccessListOfThePlayersOwn",
             "plain unshare -U, ~/.local with an access list naming only the player: the entry "
             "cannot be told from another user's",
             [](Scene& s) {
                 s.mapsNobody = true;
                 return s.Folder("/home/.local", 0700) &&
                        s.AccessList("/home/.local", "u:" + std::to_string(s.player) + ":rwx");
             },
             "",
             "/home/.config/tovina-registry",
             {"{top}/home/.local can be written by a user this user namespace does not map (an "
              "entry of its access list, which may be the player's own but cannot be told from "
              "another user's)"}},
            // The player's own link in pref.dat's or the settings file's place keeps its place,
            // and the file it leads to is read and written; any other link is told, and it and
            // what it leads to stay as they are.
            {"OwnLinksToASyncedFolder",
             "pref.dat and the settings file links the player made to ~/sync",
             [](Scene& s) {
                 return SyncedFiles(s, "/home/sync/pref.dat", "/home/sync/@values") &&
                        WrittenThrough(s);
             },
             "/home/sync",
             "/home/sync",
             {"profile=synced\n"},
             {"warning"},
             "/home/.local/share/Qeldar Games/Tovina/pref.dat"},
            {"OwnRelativeLinks",
             "pref.dat and the settings file relative links the player made to ~/sync",
             [](Scene& s) {
                 return SyncedFiles(s, "../../../../sync/pref.dat",
                                    "../../../../../../sync/@values") &&
                        WrittenThrough(s);
             },
             "/home/sync",
             "/home/sync",
             {"profile=synced\n"},
             {"warning"},
             "/home/.local/share/Qeldar Games/Tovina/pref.dat"},
            {"OwnLinkChains",
             "pref.dat and the settings file links the player made to links of the player's in "
             "~/sync",
             [](Scene& s) {
                 return SyncedFiles(s, "/home/sync/pref.lnk", "/home/sync/values.lnk") &&
                        s.Link("pref.dat", "/home/sync/pref.lnk") &&
                        s.Link("@values", "/home/sync/values.lnk") && WrittenThrough(s);
             },
             "/home/sync",
             "/home/sync",
             {"profile=synced\n"},
             {"warning"},
             "/home/.local/share/Qeldar Games/Tovina/pref.dat"},
            {"MapsNobodyWithOwnLinks",
             "plain unshare -U, pref.dat and the settings file links the player made to ~/sync",
             [](Scene& s) {
                 s.mapsNobody = true;
                 return SyncedFiles(s, "/home/sync/pref.dat", "/home/sync/@values") &&
                        WrittenThrough(s);
             },
             "/home/sync",
             "/home/sync",
             {"profile=synced\n"},
             {"warning"},
             "/home/.local/share/Qeldar Games/Tovina/pref.dat"},
            {"LinksToAFolder",
             "pref.dat and the settings file links the player made to the folder ~/sync",
             [](Scene& s) {
                 return s.Folder(kSaves, 0700) && s.Folder(kKey, 0700) &&
                        s.Folder("/home/sync", 0700) &&
                        s.Link("/home/sync", kSaves + "/pref.dat") &&
                        s.Link("/home/sync", kKey + "/@values");
             },
             "",
             "",
             {"box={top}/home/.local/share/Qeldar Games/Tovina/pref.dat is a link to a folder, "
              "{top}/home/sync.\n",
              "settingsbox={top}" + kKey + "/@values is a link to a folder, {top}/home/sync.\n"}},
            {"DanglingLinks",
             "pref.dat and the settings file links the player made to files not there (yet)",
             [](Scene& s) {
                 return s.Folder(kSaves, 0700) && s.Folder(kKey, 0700) &&
                        s.Folder("/home/sync", 0700) &&
                        s.Link("/home/sync/pref.dat", kSaves + "/pref.dat") &&
                        s.Link("/home/sync/@values", kKey + "/@values");
             },
             "",
             "",
             {"box={top}/home/.local/share/Qeldar Games/Tovina/pref.dat is a link to "
              "{top}/home/sync/pref.dat, which is not there.\n",
              "settingsbox={top}" + kKey + "/@values is a link to {top}/home/sync/@values, " +
                      "which is not there.\n"}},
            {"LinksInFoldersOthersMayWrite",
             "pref.dat a link to the player's link in a shared sticky folder, the settings "
             "file a link of the player's in a key folder everyone may write",
             [](Scene& s) {
                 return s.Folder("/shared", 01777) &&
                        SyncedFiles(s, "/shared/pd", "/home/sync/@values") &&
                        s.Link("/home/sync/pref.dat", "/shared/pd") && s.Folder(kKey, 0777) &&
                        Untouched(s);
             },
             "",
             "",
             {"box={top}/home/.local/share/Qeldar Games/Tovina/pref.dat is a link that is not "
              "followed: {top}/shared can be written by other users.\n",
              "settingsbox={top}" + kKey + "/@values is a link that is not followed: {top}" + kKey +
                      " can be written by other users.\n"}},
            {"LinksAnotherUserMade",
             "pref.dat and the settings file links mate made to the player's ~/sync",
             [](Scene& s) {
                 return SyncedFiles(s, "/home/sync/pref.dat", "/home/sync/@values", kMate) &&
                        Untouched(s);
             },
             "",
             "",
             {"box={top}/home/.local/share/Qeldar Games/Tovina/pref.dat is a link another "
              "user made.\n",
              "settingsbox={top}" + kKey + "/@values is a link another user made.\n"},
             {"profile=synced"}},
            {"LinksToAnotherUsersFiles",
             "pref.dat and the settings file links the player made to mate's files in mate's "
             "0755 folder",
             [](Scene& s) {
                 return s.Folder("/mate/saves", 0755, kMate) && s.Folder("/mate", 0755, kMate) &&
                        s.OthersPrefFile("/mate/saves/pref.dat", u"mate", kMate) &&
                        s.SettingsFile("/mate/saves/@values", kMate) &&
                        (s.Keep("/mate/saves/@values"), true) && s.Folder(kSaves, 0700) &&
                        s.Folder(kKey, 0700) &&
                        s.Link("/mate/saves/pref.dat", kSaves + "/pref.dat") &&
                        s.Link("/mate/saves/@values", kKey + "/@values");
             },
             "",
             "",
             {"box={top}/home/.local/share/Qeldar Games/Tovina/pref.dat is a link that is not "
              "followed: {top}/mate belongs to another user.\n",
              "settingsbox={top}" + kKey +
                      "/@values is a link that is not followed: {top}/mate belongs to another "
                      "user.\n",
              "profile=unknown\n"},
             {"profile=mate"}},
    };
    return layouts;
}

bool Runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class PlayerDataLayout : public ::testing::TestWithParam<Layout> {
public:
    // The layouts' folders, in the build tree. Wherever that lies (below the shared /tmp, whose
    // sticky folder of root's shows as the overflow user's inside a sandbox, or below a 0700
    // folder the player cannot pass) the child sees them in a fresh mount of its own, with no
    // such folder above them (tests/support/FreshMount.h).
    static void SetUpTestSuite() { tops_ = std::make_unique<tovina::test::BuildFolder>("layouts"); }
    static void TearDownTestSuite() { tops_.reset(); }

protected:
    static std::unique_ptr<tovina::test::BuildFolder> tops_;
};

std::unique_ptr<tovina::test::BuildFolder> PlayerDataLayout::tops_;

TEST_P(PlayerDataLayout, KeepsTheProgressOnlyWhereNoOtherUserChoosesAndTellsWhy) {
    const Layout& layout = GetParam();
    SCOPED_TRACE(layout.what);
    ASSERT_FALSE(tops_->Path().empty()) << "no folder for the layouts";
    const bool root = ::geteuid() == 0;
    if (root && !Runs("setpriv --reuid=" + std::to_string(kPlayerAsRoot) +
                      " --regid=" + std::to_string(kPlayerAsRoot) + " --clear-groups true")) {
        GTEST_SKIP() << "setpriv cannot run a command as another user here";
    }
    const std::string asPlayer = root ? "setpriv --reuid=" + std::to_string(kPlayerAsRoot) +
                                                 " --regid=" + std::to_string(kPlayerAsRoot) +
                                                 " --clear-groups "
                                      : "";
    Scene scene;
    scene.top = tops_->Path() + "/" + layout.name;
    fs::remove_all(scene.top);
    fs::create_directories(scene.top);
    ::chmod(scene.top.c_str(), 0755);
    scene.player = root ? kPlayerAsRoot : ::getuid();
    scene.group = root ? kPlayerAsRoot : ::getgid();
    scene.root = root ? 0 : -1;
    scene.home = scene.top + "/home";
    scene.databaseHome = scene.top + "/dbhome";
    ASSERT_TRUE(scene.Folder("/home", 0700) && scene.Folder("/dbhome", 0700) &&
                scene.Folder("/tmp", 0700));
    // The machine's temporary folder, where the lock folders go first: root's and sticky, as /tmp
    // is (a sandbox sees it as the overflow user's). Where the test is not root, a sandbox has one
    // of the machine's own (refused in a sandbox, so nothing is made in it): /tmp, or /var/tmp
    // where the layouts lie below /tmp (the child's fresh mount covers that one); a player without
    // a sandbox has the child's scratch folder's.
    std::string machineTmp = scene.top.rfind("/tmp/", 0) == 0 ? "/var/tmp" : "/tmp";
    if (root) {
        machineTmp = scene.top + "/machine-tmp";
        ASSERT_TRUE(scene.Folder("/machine-tmp", 01777, 0));
    }
    if (!layout.make(scene)) {
        GTEST_SKIP() << scene.cannot;
    }
    std::string unshare;
    for (const std::string& option : scene.sandbox) {
        unshare += " " + option;
    }
    if (scene.InNamespace() && !Runs(asPlayer + "unshare -U" + unshare + " true")) {
        GTEST_SKIP() << "no user namespaces here (unshare -U" << unshare << ")";
    }
    // The child plays in a fresh mount of its own: root makes it, as a player who is not root
    // makes a sandbox's in the sandbox's own user namespace where the map is one it knows (else
    // in one that maps it to root, the sandbox's inside that). A player's layout without a
    // sandbox lies in its own build tree, which it can reach.
    tovina::test::FreshMount view;
    // A sandbox that maps no one is made by the child below a namespace that maps the player to
    // itself, where the fresh mount is made.
    const bool known = scene.sandbox == std::vector<std::string>{"--map-current-user"} ||
                       scene.sandbox == std::vector<std::string>{"--map-root-user"};
    const bool fresh = root || scene.InNamespace();
    if (!root && fresh) {
        view.userMap = known              ? scene.sandbox[0]
                       : scene.mapsNobody ? "--map-current-user"
                                          : "--map-root-user";
    }
    std::string why;
    if (fresh && !tovina::test::FreshMount::Possible(view.userMap, why)) {
        GTEST_SKIP() << why;
    }
    view.Show(scene.top);
    std::string members;
    for (const std::string& member : scene.members) {
        members += (members.empty() ? "" : ",") + member;
    }
    tovina::test::ChildProgram child;
    std::vector<std::string> command;
    if (root) {
        command = {"setpriv", "--reuid=" + std::to_string(scene.player),
                   "--regid=" + std::to_string(scene.group), "--clear-groups"};
    }
    if (scene.InNamespace() && (root || !known)) {
        command.insert(command.end(), {"unshare", "-U"});
        command.insert(command.end(), scene.sandbox.begin(), scene.sandbox.end());
    }
    command.push_back(view.ShowThisProgram());
    command.push_back("--gtest_filter=PlayerDataLayoutChild.PlayAsThePlayer");
    // Through env, which finds setpriv and unshare on the PATH.
    child.program = "/usr/bin/env";
    child.args = command;
    child.addEnv = {"TOVINA_LAYOUT_HOME=" + scene.home,
                    "TOVINA_LAYOUT_DATABASE_HOME=" + scene.databaseHome,
                    "TOVINA_LAYOUT_MEMBERS=" + members,
                    "TOVINA_LAYOUT_GROUP_NAME=" + scene.groupName, "TMPDIR=" + scene.top + "/tmp"};
    child.addEnv.insert(child.addEnv.end(), scene.env.begin(), scene.env.end());
    if (fresh) {
        child.addEnv.push_back("TOVINA_LAYOUT_LOCK_ROOT=" + machineTmp);
    }
    child.dropEnv = {"TOVINA_LAYOUT_DATA", "TOVINA_LAYOUT_LOCK_ROOT"};
    child.outputPath = scene.top + "/child.txt";
    const int code = tovina::test::WaitForChild(
            fresh ? view.Start(child) : tovina::test::StartChild(child), 60);
    const std::string said = tovina::test::ReadFile(child.outputPath);
    ASSERT_EQ(code, 0) << said;
    ASSERT_NE(said.find("uid=" + std::to_string(scene.PlayerInside()) + "\n"), std::string::npos)
            << "the child ran as the player: " << said;
    if (scene.InNamespace()) {
        EXPECT_EQ(said.find("uid_map=         0          0 4294967295"), std::string::npos)
                << "the child ran in a user namespace: " << said;
    }

    std::vector<std::string> saves = FilesNamed(scene.top, "pref.dat");
    std::vector<std::string> settings = FilesNamed(scene.top, "@values");
    for (const auto& [path, bytes] : scene.kept) {
        EXPECT_EQ(tovina::test::ReadFile(path), bytes) << path << " was changed: " << said;
        saves.erase(std::remove(saves.begin(), saves.end(), path), saves.end());
        settings.erase(std::remove(settings.begin(), settings.end(), path), settings.end());
    }
    for (const std::string& link : scene.links) {
        EXPECT_TRUE(fs::is_symlink(link)) << link << " is no longer a link: " << said;
    }
    for (const Scene::Written& file : scene.rewritten) {
        struct stat info {};
        EXPECT_EQ(::lstat(file.path.c_str(), &info), 0) << file.path;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << file.path;
        EXPECT_GT(info.st_mtime, file.before) << file.path << " was not written: " << said;
        EXPECT_NE(tovina::test::ReadFile(file.path).find(file.text), std::string::npos)
                << file.path << " lacks " << file.text;
    }
    if (std::string(layout.saves).empty()) {
        EXPECT_TRUE(saves.empty()) << "saved at " << saves.front();
        EXPECT_NE(said.find("saved=0"), std::string::npos) << said;
        EXPECT_EQ(said.find("told=\n"), std::string::npos) << "the player is told: " << said;
    } else {
        const std::string expected = scene.top + layout.saves + "/pref.dat";
        EXPECT_EQ(saves, std::vector<std::string>{expected}) << said;
        const std::string named = layout.named != nullptr ? scene.top + layout.named : expected;
        EXPECT_NE(said.find("saved=1\npath=" + named + "\ntold=\n"), std::string::npos) << said;
    }
    if (std::string(layout.settings).empty()) {
        EXPECT_TRUE(settings.empty()) << "settings kept at " << settings.front();
        EXPECT_EQ(said.find("settings=0\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("settingsbox=\n"), std::string::npos)
                << "the player is told in a box: " << said;
    } else {
        EXPECT_NE(said.find("settingsbox=\n"), std::string::npos) << said;
        const std::string expected = scene.top + layout.settings + "/";
        ASSERT_EQ(settings.size(), 1u) << said;
        EXPECT_EQ(settings[0].rfind(expected, 0), 0u) << settings[0];
        EXPECT_NE(said.find("settings=0\n"), std::string::npos) << said;
    }
    for (const std::string& line : layout.told) {
        EXPECT_NE(said.find(Replaced(line, scene)), std::string::npos)
                << Replaced(line, scene) << "\nin: " << said;
    }
    for (const std::string& line : layout.untold) {
        EXPECT_EQ(said.find(Replaced(line, scene)), std::string::npos)
                << Replaced(line, scene) << "\nin: " << said;
    }
    std::error_code ignored;
    fs::remove_all(scene.top, ignored);
}

INSTANTIATE_TEST_SUITE_P(Homes, PlayerDataLayout, ::testing::ValuesIn(Layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace layouts
} // namespace gametest
