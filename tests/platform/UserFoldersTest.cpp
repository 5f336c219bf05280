// The user's own folders and the files kept in them: the home folder without $HOME or with a
// shared one, folders another user owns or may write on the whole way to a folder, links planted
// where a temporary file is about to be made, temporary files that killed writers (of this machine
// or another) left behind, and FIFOs in the place of the settings files.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/DiskFiles.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/UserFolders.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSystemShim.h"
#include "tests/support/FreshMount.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestUserDatabase.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using tovina::test::EnvOverride;

// A user id of nobody here, to own folders of "another user".
constexpr uid_t kOtherUid = 65534;

// Returns a path whose parent exists but which does not exist itself, so that a test can make a
// folder, a link or a file there with the mode it needs. Asking for the same name again deletes
// what the earlier call's user put there. If the path is a link, the link goes and its target
// stays.
std::string FreshUserFolder(const std::string& name) {
    const fs::path folder = fs::path(tovina::test::ScratchDir()) / "userfolders" / name;
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    return folder.string();
}

// A file that is missing or cannot be opened reads as an empty string, so callers see a mismatch
// in the text and not a separate error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The unnamed stream closes at the end of the statement, so the text is on the disk's side when
// the function returns. A link at the path is followed, which suits the callers: they write to
// names they have just made.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Reads the entry of the real user id, without looking at $HOME. An empty result means that there
// is no entry or no folder in it, and the tests that compare against it skip themselves then.
std::string PasswordHome() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The expected home is read straight from the user database, and the folders derived from it are
// compared with it under three forms of an unusable HOME.
TEST(UserFolders, WithoutHomeTheFoldersComeFromTheUserDatabaseNeverTmp) {
    const std::string home = PasswordHome();
    if (home.empty() || home[0] != '/') {
        GTEST_SKIP() << "the user database names no home folder for this user";
    }
    // Both variables would take precedence over the home folder. With them gone, the data and
    // settings folders have to be built from HomeFolder's answer.
    EnvOverride data("XDG_DATA_HOME", nullptr);
    EnvOverride config("XDG_CONFIG_HOME", nullptr);
    // Unset, empty and relative values must all count as no HOME. The cast gives the first element
    // the same type as the string literals, without which the list's type could not be deduced.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        EnvOverride unset("HOME", value);
        EXPECT_EQ(win32::HomeFolder(), home);
        // Only the names are asked for: nothing is made in the real home folder.
        EXPECT_EQ(win32::DataHomeFolder(), home + "/.local/share");
        EXPECT_EQ(win32::RegistryFolder(), home + "/.config/tovina-registry");
    }
}

// Each row is built afresh for both kinds of folder, since the same folder can be good enough for
// saves and too open for run-time files: mode 0755 is accepted for the first and refused for the
// second.
TEST(UserFolders, AFolderIsTakenOnlyWhenItIsTheUsersOwnAndClosedToOthers) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make; // false: the case cannot be set up here
        bool savesAccepted;                           // OwnFolder::NotWritableByOthers
        bool runtimeAccepted;                         // OwnFolder::Private
        // A piece of the text expected in the refusal. It is looked up only for a kind that is
        // refused, so a row that both kinds accept leaves it empty.
        const char* reason;
    };
    const std::vector<Case> cases = {
            {"missing (made now)", [](const std::string&) { return true; }, true, true, ""},
            {"the user's, readable by others",
             [](const std::string& p) {
                 // mkdir's mode is cut down by the umask, so chmod sets the exact bits afterwards.
                 // With a umask of 077, mkdir alone would give 0700 and the row would not test a
                 // readable folder.
                 return ::mkdir(p.c_str(), 0755) == 0 && ::chmod(p.c_str(), 0755) == 0;
             },
             true, false, "open to other users"},
            {"writable by everyone",
             [](const std::string& p) {
                 // 01777 is the mode usual for /tmp. The sticky bit keeps others from removing the
                 // user's entries but still lets them add their own, so the folder is refused for
                 // both kinds.
                 return ::mkdir(p.c_str(), 0700) == 0 && ::chmod(p.c_str(), 01777) == 0;
             },
             false, false, "other users"},
            {"a link the user made to a folder of theirs",
             [](const std::string& p) {
                 ::mkdir((p + "-real").c_str(), 0700);
                 // The link and its target both belong to the user, and the target has mode 0700,
                 // so going through the link loses nothing and both kinds accept it.
                 return ::symlink((p + "-real").c_str(), p.c_str()) == 0;
             },
             true, true, ""},
            {"a link another user made to a folder of the user's",
             [](const std::string& p) {
                 ::mkdir((p + "-real").c_str(), 0700);
                 // lchown changes the owner of the link and not of the folder behind it. The
                 // target stays the user's own, so the refusal can come only from who made the
                 // link. Without the right to change owners this returns false and the row is
                 // listed as not built.
                 return ::symlink((p + "-real").c_str(), p.c_str()) == 0 &&
                        ::lchown(p.c_str(), kOtherUid, kOtherUid) == 0;
             },
             false, false, "is a link another user made"},
            {"a file",
             [](const std::string& p) {
                 // A plain file of the user's own passes any test of the owner, so the refusal has
                 // to come from the type of the entry.
                 WriteText(p, "x");
                 return true;
             },
             false, false, "not a folder"},
            {"another user's",
             [](const std::string& p) {
                 // The mode stays 0700, closed to all but the owner, so that ownership is the one
                 // thing wrong with this folder.
                 return ::mkdir(p.c_str(), 0700) == 0 &&
                        ::chown(p.c_str(), kOtherUid, kOtherUid) == 0;
             },
             false, false, "belongs to another user"},
    };
    std::string notBuilt; // the rows that cannot be set up here
    for (const Case& c : cases) {
        for (const win32::OwnFolder kind :
             {win32::OwnFolder::NotWritableByOthers, win32::OwnFolder::Private}) {
            const bool saves = kind == win32::OwnFolder::NotWritableByOthers;
            SCOPED_TRACE(std::string(c.what) + (saves ? ", for saves" : ", for run-time files"));
            const std::string path = FreshUserFolder("folder");
            // FreshUserFolder clears the path itself, which for the link rows is just the link.
            // The target beside it has to be cleared separately, or the folder of the previous
            // round would still be there.
            fs::remove_all(path + "-real");
            if (!c.make(path)) {
                // A row that cannot be built does not fail the test and does not stop the others.
                // It is collected here and named in the skip message after the last check.
                notBuilt += std::string("\n") + c.what +
                            (saves ? ", for saves" : ", for run-time files");
                continue; // said at the end
            }
            const std::string problem = win32::MakeOwnFolder(path, kind);
            const bool accepted = saves ? c.savesAccepted : c.runtimeAccepted;
            if (accepted) {
                EXPECT_EQ(problem, "");
            } else {
                // A refusal has to name the folder as well as the reason, because the text is what
                // the user gets to see. Acceptance, in contrast, is the empty string.
                EXPECT_NE(problem.find(path), std::string::npos) << problem;
                EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
            }
        }
    }
    // A folder made here is closed to others.
    const std::string made = FreshUserFolder("made");
    ASSERT_EQ(win32::MakeOwnFolder(made, win32::OwnFolder::Private), "");
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    // The comparison is for the exact mode, so a folder that is merely not writable by others,
    // such as 0755, would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Skipping comes last so that the rows that were built have been judged. A failure recorded
    // earlier still counts: the skip does not turn a failed test into a skipped one.
    if (!notBuilt.empty()) {
        GTEST_SKIP() << "the rows that could be set up passed; these need root (chown):"
                     << notBuilt;
    }
}

// The writer's place and process in the names of its temporary files ("<place>.<pid>"), and the
// count its next temporary file gets: learnt from the half-written temporary file a write stopped
// halfway leaves.
struct WriterName {
    std::string place;
    unsigned count = 0;
};
// Makes a write stop halfway and reads the name of the file it leaves. For
// "probe.tmp.other-host-4026531836.321.5" the last dot splits off 5, so the place is
// "other-host-4026531836.321" and the next count is 6. Each call uses up a number, so the answer
// holds only until this process makes another temporary file.
WriterName NextTemporary(const std::string& folder) {
    const std::string probe = folder + "/probe";
    // The failure is armed directly before the write it is meant for, so that no other write runs
    // into it.
    host::Headless()->FailOperation("ReplaceFileContents:crash", 1);
    const uint8_t byte = 1;
    win32::ReplaceFileContents(probe, &byte, 1);
    WriterName name;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        // rfind from position 0 tests for the prefix. The 10 below is the length of "probe.tmp.".
        if (file.rfind("probe.tmp.", 0) == 0) {
            const std::string rest = file.substr(10);
            // The place has dots of its own, at least the one before the process number, so the
            // count is found from the right-hand end.
            const size_t dot = rest.find_last_of('.');
            name.place = rest.substr(0, dot);
            name.count = static_cast<unsigned>(std::stoul(rest.substr(dot + 1))) + 1;
            // The half-written file has given up its name and goes away, so callers find the
            // folder as it was before the probe.
            fs::remove(entry.path());
        }
    }
    // If no leftover was found, the place is still empty and this check fails. That tells a probe
    // that left nothing apart from a count of 0.
    EXPECT_NE(name.place.find("." + std::to_string(getpid())), std::string::npos) << name.place;
    return name;
}

// Puts links to a file of the player's on the names the next temporary files would get, then
// writes through both writing functions. If either opened such a name and followed the link, the
// new contents would land in the linked file.
TEST(UserFolders, ALinkPlantedForTheTemporaryFileIsNeverFollowed) {
    const std::string folder = FreshUserFolder("planted");
    fs::create_directories(folder);
    const std::string victim = folder + "/victim";
    WriteText(victim, "the player's own file");
    const std::string target = folder + "/pref.dat";
    const std::string data = "new contents";
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());

    // Links on the next temporary names in line, of the player data's kind of file and of one
    // several processes write.
    const std::string values = folder + "/@values";
    for (const std::string& written : {target, values}) {
        // The count is asked for again for each file, because the probe and the write of the round
        // before have moved it on.
        const WriterName next = NextTemporary(folder);
        // Forty numbers in a row are covered, so with a next count of 6 the names from 6 to 45 are
        // taken. A writer that uses up a few numbers first still meets a link.
        for (unsigned n = next.count; n < next.count + 40; ++n) {
            const std::string name = written + ".tmp." + next.place + "." + std::to_string(n);
            ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
        }
        // The first file is written while its links are still next in line. Planting the links for
        // the second file runs another probe, which advances the count. The second file is written
        // after the loop, as nothing else comes between.
        if (written == target) {
            ASSERT_EQ(win32::ReplaceFileContents(target, bytes, data.size()), win32::ERROR_SUCCESS);
        }
    }
    ASSERT_EQ(win32::ReplaceFileAtomically(values, bytes, data.size()), win32::ERROR_SUCCESS);

    EXPECT_EQ(ReadText(victim), "the player's own file");
    for (const std::string& written : {target, values}) {
        EXPECT_EQ(ReadText(written), data);
        // symlink_status looks at the entry itself. A link moved into place would otherwise pass
        // as the regular file it points to, with the right contents too.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << written;
    }
}

// Gives a process number that belonged to a real process which has ended. waitpid is needed for
// that: until the child is reaped it stays in the process table and its number still counts as in
// use. _exit leaves without running the exit handlers and flushing the output buffers copied from
// the test.
pid_t DeadProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// Places files with names of several forms and ages beside a key's values and opens the key once.
// A file may be removed when its writer is known to be gone, or when the writer cannot be checked
// but the file is old; the rest must stay.
TEST(UserFolders, TemporaryFilesOfWritersThatAreGoneAreRemovedWhenTheKeyIsOpened) {
    // A failure still armed by an earlier test would hit the writes below, so the list is emptied
    // first.
    host::Headless()->ClearFailures();
    fs::remove_all(win32::RegistryFolder());
    win32::HKEY key = nullptr;
    ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "Software\\Stale", 0, nullptr, 0,
                                     win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    win32::DWORD value = 7;
    // A real value is stored beside the leftovers, to show at the end that the cleaning takes
    // temporary files and leaves the values alone.
    ASSERT_EQ(win32::RegSetValueExA(key, "Kept", 0, win32::REG_DWORD,
                                    reinterpret_cast<win32::BYTE*>(&value), 4),
              0);
    // The key is closed here because the cleaning happens when a key is opened. The files are
    // placed while it is closed.
    win32::RegCloseKey(key);
    const std::string folder = win32::RegistryFolder() + "/HKEY_CURRENT_USER/Software/Stale";
    const std::string dead = std::to_string(DeadProcess());
    const std::string live = std::to_string(getpid());
    // This machine and PID namespace as the names carry them, without the process number.
    const std::string mine = NextTemporary(folder).place;
    // Cuts the process number off the place: "other-host-4026531836.321" would become
    // "other-host-4026531836". The names below can then join this machine's place with a dead or a
    // living process.
    const std::string here = mine.substr(0, mine.find_last_of('.'));
    const std::string elsewhere = "other-host-4026531836";
    // Old: untouched for two hours.
    const std::vector<std::string> stale = {"@values.tmp." + here + "." + dead + ".0",
                                            "@values.tmp." + here + "." + dead + ".17"};
    // The process number cannot decide here. The first name has the number of a living process but
    // comes from another place, and the second has no place at all. Their age is what lets them
    // go; names of the same two forms are in the kept list with a fresh time.
    const std::vector<std::string> staleOld = {"@values.tmp." + elsewhere + "." + live + ".2",
                                               "@values.tmp." + dead + ".0"};
    // Each name differs from a removable one in one respect: a living writer, another place, no
    // place, no plain number after ".tmp.", another file's name in front, or no count at the end.
    const std::vector<std::string> kept = {
            "@values.tmp." + here + "." + live + ".3",
            // Another machine's writer of the same number as a dead process here, still writing.
            "@values.tmp." + elsewhere + "." + dead + ".1",
            // An older name without the place: its writer cannot be told apart.
            "@values.tmp." + dead + ".1", "@values.tmp.x" + dead + ".1",
            "other.tmp." + here + "." + dead + ".1", "@values.tmp." + dead};
    for (const auto& name : stale) WriteText(folder + "/" + name, "half a write");
    for (const auto& name : staleOld) {
        WriteText(folder + "/" + name, "half a write, long ago");
        // The time is set after the text is written, since writing would set it back to now.
        fs::last_write_time(folder + "/" + name,
                            fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    for (const auto& name : kept) WriteText(folder + "/" + name, "not ours to remove");

    // Opening for reading is enough to set off the cleaning; no write to the key is needed.
    ASSERT_EQ(win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, "Software\\Stale", 0, win32::KEY_READ,
                                   &key),
              0);
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    for (const auto& name : staleOld) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    win32::DWORD type = 0;
    win32::DWORD size = 4;
    // Cleared first, so that the 7 checked below must have come from the stored value and not from
    // the variable's old contents.
    value = 0;
    EXPECT_EQ(win32::RegQueryValueExA(key, "Kept", nullptr, &type,
                                      reinterpret_cast<win32::BYTE*>(&value), &size),
              0);
    EXPECT_EQ(value, 7u);
    win32::RegCloseKey(key);
}

// The settings folder itself is given to another user while the folder above it stays the user's
// own, so the refusal has to come from looking at the settings folder.
TEST(UserFolders, SettingsAreNeverKeptInAFolderAnotherUserOwns) {
    const std::string config = FreshUserFolder("config");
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
    // The predefined root key needs no call to open it, so a check made only when a key is created
    // or opened would miss this write. It has to be refused as well.
    EXPECT_NE(win32::RegSetValueExA(win32::HKEY_CURRENT_USER, "Planted", 0, win32::REG_DWORD,
                                    reinterpret_cast<win32::BYTE*>(&value), 4),
              0);
    // A refusal must also come before anything is made. A subfolder or a lock file left here would
    // already be something kept in the other user's folder.
    EXPECT_TRUE(fs::is_empty(config + "/tovina-registry"));
}

// HOME is tried in several spellings. Where the folder it leads to may be written by others or is
// missing, the user database's folder takes its place.
TEST(UserFolders, AHomeFolderOtherUsersMayWriteIsNotTaken) {
    const std::string home = PasswordHome();
    if (home.empty() || home[0] != '/') {
        GTEST_SKIP() << "the user database names no home folder for this user";
    }
    const std::string shared = FreshUserFolder("shared-home");
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string own = FreshUserFolder("own-home");
    // The mode given by create_directories depends on the umask, so the folders here get their
    // exact modes from chmod after they are made.
    fs::create_directories(own);
    ::chmod(own.c_str(), 0700);
    const std::string linked = FreshUserFolder("linked-home");
    // The link belongs to the user and leads to a 0700 folder, so it may serve as the home folder.
    fs::create_directory_symlink(own, linked);
    // A folder of the user's own in a shared one: ".." after it names the shared one.
    const std::string sharedAbove = FreshUserFolder("shared-above");
    fs::create_directories(sharedAbove + "/mine");
    ::chmod(sharedAbove.c_str(), 01777);
    ::chmod((sharedAbove + "/mine").c_str(), 0700);
    struct Case {
        const char* what;
        std::string home;
        // What HomeFolder should answer: the database's folder after a refusal, otherwise HOME
        // exactly as it was spelled. The ending "/." and the link are not resolved in the answer.
        std::string taken;
    };
    // The two spellings with dots matter because the last name alone misleads. "mine/.." passes
    // through a 0700 folder of the user's but means the 01777 folder above it, so the judgement
    // must be made on the folder the path really leads to.
    const Case cases[] = {
            {"a shared folder such as /tmp", shared, home},
            {"a folder that is not there", shared + "/none", home},
            {"a shared folder named with a last \".\"", shared + "/.", home},
            {"a shared folder named through a last \"..\"", sharedAbove + "/mine/..", home},
            {"the user's own folder", own, own},
            {"the user's own folder named with a last \".\"", own + "/.", own + "/."},
            {"a link to the user's own folder", linked, linked},
    };
    // With this variable set, the data folder would not depend on HOME, and the second check in
    // the loop would say nothing about the home folder taken.
    EnvOverride data("XDG_DATA_HOME", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvOverride set("HOME", c.home.c_str());
        EXPECT_EQ(win32::HomeFolder(), c.taken);
        EXPECT_EQ(win32::DataHomeFolder(), c.taken + "/.local/share");
    }
    EXPECT_TRUE(fs::is_empty(shared)) << "only named, nothing made";
}

// Each row builds a small tree below a fresh folder and asks for a path in two parts, a base and
// what lies below it. The walk must judge each folder on the way, those behind links included, and
// either hand back a path free of links or give a reason and no path.
TEST(UserFolders, AFolderPathIsCheckedFromTheRootWithoutFollowingALink) {
    struct Case {
        const char* what;
        // Makes the base's surroundings below `top`; the base and the folders below it to ask for.
        std::function<void(const std::string& top, std::string& base, std::string& below)> make;
        const char* reason; // empty: the folder may be used
        const char* real;   // the folder handed back, below top (when used)
    };
    const std::vector<Case> cases = {
            {"all missing: made",
             [](const std::string& t, std::string& b, std::string& w) {
                 // Neither part exists beforehand, so the walk has to make four folders: new,
                 // base, a and b.
                 b = t + "/new/base";
                 w = "a/b";
             },
             "", "/new/base/a/b"},
            {"a link in the base: resolved, the real path handed back",
             [](const std::string& t, std::string& b, std::string& w) {
                 fs::create_directories(t + "/real");
                 // The link is in the base. The answer names the real folder, so later use of the
                 // path does not depend on the link still pointing to the same place.
                 fs::create_directory_symlink(t + "/real", t + "/link");
                 b = t + "/link";
                 w = "a";
             },
             "", "/real/a"},
            {"a link of the user's below the base, relative: followed",
             [](const std::string& t, std::string& b, std::string& w) {
                 fs::create_directories(t + "/base/real");
                 // A relative target is read from the folder that holds the link. From base,
                 // "../base/./real" goes up to top, back into base, stays there and enters real,
                 // so b is made at base/real/b. The walk has to cope with ".." and "." inside a
                 // link although it refuses ".." in the path asked for.
                 fs::create_directory_symlink("../base/./real", t + "/base/a");
                 b = t + "/base";
                 w = "a/b";
             },
             "", "/base/real/b"},
            {"a link below the base to a folder another user may write",
             [](const std::string& t, std::string& b, std::string& w) {
                 fs::create_directories(t + "/base");
                 fs::create_directories(t + "/open/real");
                 ::chmod((t + "/open").c_str(), 0777);
                 // The target itself is not writable by others, but the folder holding it is,
                 // without the sticky bit, so others could rename the target and put their own in
                 // its place. The reason therefore names the folder above and not the link or its
                 // target.
                 fs::create_directory_symlink(t + "/open/real", t + "/base/a");
                 b = t + "/base";
                 w = "a";
             },
             "/open can be written by other users", ""},
            {"links that lead round in a circle",
             [](const std::string& t, std::string& b, std::string& w) {
                 fs::create_directories(t + "/base");
                 // A link may point to a name that does not exist yet, so x can be made before y.
                 // Following x gives y and then x again, which without a limit on the links would
                 // not end.
                 fs::create_directory_symlink(t + "/base/y", t + "/base/x");
                 fs::create_directory_symlink(t + "/base/x", t + "/base/y");
                 b = t + "/base";
                 w = "x";
             },
             "too many links", ""},
            {"a folder above the base anyone may write",
             [](const std::string& t, std::string& b, std::string& w) {
                 // Here the open folder is above the base. Whoever may write it can swap the base
                 // for another folder, so the base's own mode does not help.
                 fs::create_directories(t + "/open/base");
                 ::chmod((t + "/open").c_str(), 0777);
                 b = t + "/open/base";
                 w = "a";
             },
             "/open can be written by other users", ""},
            {"a sticky folder above the base anyone may write",
             [](const std::string& t, std::string& b, std::string& w) {
                 // With the sticky bit, an entry can be renamed or removed only by its owner, the
                 // folder's owner or root. The user's base inside it stays in place, so such a
                 // folder is accepted on the way.
                 fs::create_directories(t + "/sticky/base");
                 ::chmod((t + "/sticky").c_str(), 01777);
                 b = t + "/sticky/base";
                 w = "a";
             },
             "", "/sticky/base/a"},
            {"the base itself sticky and open to all",
             [](const std::string& t, std::string& b, std::string& w) {
                 // The same mode as in the row before is refused for the base itself, because
                 // others could make "a" in it before the user does. Sticky is enough above the
                 // base but not at it.
                 fs::create_directories(t + "/shared");
                 ::chmod((t + "/shared").c_str(), 01777);
                 b = t + "/shared";
                 w = "a";
             },
             "/shared can be written by other users", ""},
            {"a name that climbs out",
             [](const std::string& t, std::string& b, std::string& w) {
                 // Read as a plain path this leads out of base: into a, back to base, up to top
                 // and then to "elsewhere". The check after the call makes sure that no such
                 // folder appeared in top.
                 fs::create_directories(t + "/base");
                 b = t + "/base";
                 w = "a/../../elsewhere";
             },
             "through \"..\"", ""},
            {"a file below the base",
             [](const std::string& t, std::string& b, std::string& w) {
                 fs::create_directories(t + "/base");
                 // The name is taken by a file, which must be reported and left as it is instead
                 // of being replaced by a folder.
                 WriteText(t + "/base/a", "x");
                 b = t + "/base";
                 w = "a";
             },
             "/base/a is not a folder", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = FreshUserFolder("path");
        fs::create_directories(top);
        std::string base;
        std::string below;
        c.make(top, base, below);
        std::string folder;
        const std::string problem = win32::MakeOwnFolderPath(
                base, below, win32::OwnFolder::NotWritableByOthers, true, folder);
        // The scratch folder may itself be reached through a link. The handed-back path has none,
        // so it is compared with the resolved form of top.
        const std::string real = fs::canonical(top).string();
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(folder, real + c.real);
            EXPECT_TRUE(fs::is_directory(folder));
            struct stat info {};
            ASSERT_EQ(::stat(folder.c_str(), &info), 0);
            // In each accepted row the last folder was missing before the call, so its mode is the
            // one the walk gave it: closed to group and others.
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        } else {
            EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
            // A refused call leaves the output empty, so a caller that ignored the reason would
            // still not get a path to use.
            EXPECT_EQ(folder, "");
            EXPECT_FALSE(fs::exists(top + "/elsewhere"));
            EXPECT_TRUE(!fs::exists(top + "/base/real") || fs::is_empty(top + "/base/real"));
        }
    }
}

// The primary group the tests' user database gives this user.
constexpr gid_t kGroup = 4200;
using tovina::test::TestUserDatabase;

// Judges folders that already exist, against a user database of the test's own. Write access for
// the group is acceptable when the group is the user's primary group, bears the user's name and
// lists no one else. The rows break these conditions one at a time.
TEST(UserFolders, AGroupMayWriteOnlyWhenItIsTheUsersPrivateGroup) {
    struct Case {
        const char* what;
        mode_t mode;
        win32::OwnFolder kind;
        std::vector<std::string> members; // listed in the entry of the user's primary group
        const char* groupName;            // the primary group's name ("player": the user's)
        const char* reason;               // empty: taken
    };
    // The user is "player" in these rows. Listing the player in the group changes nothing, while
    // "second" does. In the last row the group is fine, but 0775 also lets everyone else read,
    // which is too much for run-time files.
    const std::vector<Case> cases = {
            {"775, the user's private group",
             0775,
             win32::OwnFolder::NotWritableByOthers,
             {},
             "player",
             ""},
            {"775, the private group listing the user",
             0775,
             win32::OwnFolder::NotWritableByOthers,
             {"player"},
             "player",
             ""},
            {"775, a group with a second member",
             0775,
             win32::OwnFolder::NotWritableByOthers,
             {"player", "second"},
             "player",
             " can be written by other users (the group player has other members)"},
            {"775, a shared primary group of another name (as \"domain users\")",
             0775,
             win32::OwnFolder::NotWritableByOthers,
             {},
             "domain users",
             " can be written by other users (the group domain users is not the player's own)"},
            {"770 for run-time files, the private group",
             0770,
             win32::OwnFolder::Private,
             {},
             "player",
             ""},
            {"770 for run-time files, a second member",
             0770,
             win32::OwnFolder::Private,
             {"second"},
             "player",
             " is open to other users (the group player has other members)"},
            {"775 for run-time files: others may read",
             0775,
             win32::OwnFolder::Private,
             {},
             "player",
             " is open to other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = FreshUserFolder("grouped");
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        // The folder's group is the user's primary group as the test's database has it: one of
        // the test's own where the test may give it (root), else the user's real one.
        const gid_t group = ::chown(path.c_str(), ::geteuid(), kGroup) == 0 ? kGroup : ::getegid();
        // The arguments are the primary group, its members, the home folder, whether the user has
        // an entry, and the group's name. The folder's group from the line above is passed in, so
        // that folder and database agree in the rows.
        TestUserDatabase database(group, c.members, "", true, c.groupName);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        // The whole message is compared here and not a piece of it, so a wrong reason or extra
        // words after the right one fail the row.
        const std::string reason = c.reason[0] == '\0' ? "" : path + c.reason;
        EXPECT_EQ(win32::CheckOwnFolder(path, c.kind), reason);
    }
    // The user's primary group is one thing, the group a folder has another: a group that is not
    // the user's primary group is not the user's, whatever its name and members.
    const std::string path = FreshUserFolder("other-group");
    ASSERT_EQ(::mkdir(path.c_str(), 0775), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0775), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The database gets a primary group one above the folder's, so the two are sure to differ. The
    // member list is empty, which must not help a group that is not the primary one.
    TestUserDatabase database(info.st_gid + 1, {}, "");
    const std::string problem = win32::CheckOwnFolder(path, win32::OwnFolder::NotWritableByOthers);
    EXPECT_EQ(problem.find("has other members"), std::string::npos) << problem;
    EXPECT_EQ(problem.rfind(path + " can be written by other users (the group ", 0), 0u) << problem;
    // Either ending is right, depending on whether the folder's group can be found by name. Both
    // say that the group is not the player's private one.
    EXPECT_TRUE(problem.find(" is not the player's own)") != std::string::npos ||
                problem.find(" has no entry in the user database)") != std::string::npos)
            << problem;
}

// An access list on a folder gives users and groups beyond the mode's three their own rights; the
// mode's group bits are then the list's mask.
TEST(UserFolders, AnAccessListThatLetsAnotherUserWriteIsRefusedAsTheModeWouldBe) {
    const uid_t me = ::geteuid();
    struct Case {
        const char* what;
        mode_t mode;
        win32::OwnFolder kind;
        std::string entries; // given with setfacl -m
        std::string reason;  // empty: taken
    };
    // Adding an entry without a mask makes setfacl widen the mask to fit it, and the mask shows up
    // as the mode's group bits. 0755 with another user's rwx then reads as 0775, yet the reason
    // must name that user and not the group. With the mask r-x, the entry's rwx comes down to r-x,
    // nobody else may write, and the folder is taken.
    const std::vector<Case> cases = {
            {"another user may write", 0755, win32::OwnFolder::NotWritableByOthers,
             "u:" + std::to_string(kOtherUid) + ":rwx",
             " can be written by other users (its access list gives user " +
                     std::to_string(kOtherUid) + " access)"},
            {"another group may write", 0755, win32::OwnFolder::NotWritableByOthers,
             "g:" + std::to_string(kGroup + 7) + ":rwx",
             " can be written by other users (the group " + std::to_string(kGroup + 7) +
                     " has no entry in the user database)"},
            {"the owning group may write through the list", 0755,
             win32::OwnFolder::NotWritableByOthers, "g::rwx",
             " can be written by other users (the group domain users is not the player's own)"},
            {"another user may write, but the mask holds it to reading", 0755,
             win32::OwnFolder::NotWritableByOthers,
             "u:" + std::to_string(kOtherUid) + ":rwx,m::r-x", ""},
            {"another user may read a folder of run-time files", 0700, win32::OwnFolder::Private,
             "u:" + std::to_string(kOtherUid) + ":r-x",
             " is open to other users (its access list gives user " + std::to_string(kOtherUid) +
                     " access)"},
            {"another user may read a folder others may read anyway", 0755,
             win32::OwnFolder::NotWritableByOthers, "u:" + std::to_string(kOtherUid) + ":r-x", ""},
            {"the user's own entry, and root's", 0755, win32::OwnFolder::NotWritableByOthers,
             "u:" + std::to_string(me) + ":rwx,u:0:rwx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = FreshUserFolder("listed");
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        // The mode is set before the access list. On a folder that has a list, chmod's group bits
        // change the mask, so the opposite order would alter the rights the row is about.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        // The folder's group is the user's primary group, by another name than the user's.
        const gid_t group = ::chown(path.c_str(), me, kGroup) == 0 ? kGroup : ::getegid();
        // The group is the user's primary one but is called "domain users", so it does not count
        // as private. The row that gives the owning group write access is refused for that.
        TestUserDatabase database(group, {}, "", true, "domain users");
        if (std::system(("setfacl -m '" + c.entries + "' '" + path + "' 2>/dev/null").c_str()) !=
            0) {
            // The tool or the file system may lack access lists, and then none of the rows can be
            // built, so the test is skipped instead of failed.
            GTEST_SKIP() << "no access lists here (setfacl missing, or the file system has none)";
        }
        EXPECT_EQ(win32::CheckOwnFolder(path, c.kind), c.reason.empty() ? "" : path + c.reason);
    }
}

// HOME names a folder open to everyone throughout. The three blocks change just the user database:
// a usable home folder, the refused folder again, and no entry for the user.
TEST(UserFolders, ARefusedHomeIsToldWithTheFolderUsedInstead) {
    const std::string shared = FreshUserFolder("open-home");
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 0777);
    // This folder is not made. The database's home is accepted although it is not there yet, as
    // the first block shows.
    const std::string databaseHome = FreshUserFolder("database-home");
    EnvOverride home("HOME", shared.c_str());
    EnvOverride data("XDG_DATA_HOME", nullptr);
    {
        TestUserDatabase database(kGroup, {}, databaseHome);
        // The log is emptied before the call, so the warning searched for below must come from
        // this block.
        win32::ClearDebugOutputLog();
        EXPECT_EQ(win32::HomeFolder(), databaseHome);
        std::string refused;
        std::string why;
        // The refusal can be asked for after HomeFolder has run. It gives the folder and the
        // reason separately, while the log has both in one sentence along with the folder used
        // instead.
        ASSERT_TRUE(win32::HomeRefused(refused, why));
        EXPECT_EQ(refused, shared);
        EXPECT_EQ(why, shared + " can be written by other users");
        EXPECT_EQ(win32::DataHomeFolder(), databaseHome + "/.local/share");
        const std::string log = win32::DebugOutputLog();
        EXPECT_NE(log.find("warning: HOME (" + shared + ") is not used as the home folder (" +
                           shared + " can be written by other users); the home folder is " +
                           databaseHome + ", from the user database"),
                  std::string::npos)
                << log;
    }
    {
        // The database names the very folder HOME named: refused once, with its reason, and no
        // line that it is used "from the user database".
        TestUserDatabase database(kGroup, {}, shared + "/");
        // The database's path differs from HOME by its ending slash, so comparing the two texts as
        // they stand would not find them equal. The folder is the same one and must not be
        // announced as a replacement.
        win32::ClearDebugOutputLog();
        std::string reason;
        EXPECT_EQ(win32::HomeFolder(&reason), "");
        EXPECT_EQ(reason, shared + " can be written by other users");
        const std::string log = win32::DebugOutputLog();
        EXPECT_EQ(log.find("from the user database"), std::string::npos) << log;
    }
    {
        // A user without an entry is told so, not that a path is too long.
        TestUserDatabase database(kGroup, {}, "", false);
        std::string reason;
        EXPECT_EQ(win32::HomeFolder(&reason), "");
        // With neither source usable, the answer is empty and the reason joins both causes, so the
        // reader learns what is wrong with HOME and also why the user database could not help.
        EXPECT_EQ(reason, "HOME (" + shared + ") is not used: " + shared +
                                  " can be written by other users, and user " +
                                  std::to_string(::getuid()) +
                                  " has no entry in the user database");
        char path[win32::MAX_PATH] = {};
        // XDG_DATA_HOME is unset, so the data folder depends on a home folder, and there is none.
        // The shell call has to fail instead of building a path from an empty string.
        EXPECT_EQ(win32::SHGetFolderPathA(nullptr, win32::CSIDL_COMMON_APPDATA, nullptr, 0, path),
                  win32::E_FAIL);
    }
}

// Asks for the data folder through the shell function, with and without the create flag. The flag
// decides whether a missing folder is made; it must not decide whether the folder is checked.
TEST(UserFolders, TheDataFolderIsNeverHandedOutUnchecked) {
    const std::string open = FreshUserFolder("open-data");
    // The data folder itself is ordinary. The folder above it becomes 0777 without the sticky bit,
    // which lets others swap the data folder for another.
    fs::create_directories(open + "/data");
    ::chmod(open.c_str(), 0777);
    const std::string fresh = FreshUserFolder("fresh-data");
    fs::create_directories(fresh);
    struct Case {
        std::string data;
        int folder;
        bool handedOut;
    };
    // The order of the last two rows matters. The row without the flag expects the folder to be
    // still missing afterwards, and the row with the flag then makes it.
    const Case cases[] = {
            // Without the create flag too: a folder on the way another user may write fails.
            {open + "/data", win32::CSIDL_COMMON_APPDATA, false},
            {open + "/data", win32::CSIDL_APPDATA | win32::CSIDL_FLAG_CREATE, false},
            // A folder not there yet is named without being made; with the flag it is made.
            {fresh + "/share", win32::CSIDL_COMMON_APPDATA, true},
            {fresh + "/share", win32::CSIDL_APPDATA | win32::CSIDL_FLAG_CREATE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + " " + std::to_string(c.folder));
        EnvOverride data("XDG_DATA_HOME", c.data.c_str());
        // The flag is combined with the folder's number in one argument, so it is taken out by its
        // bit.
        const bool made = (c.folder & win32::CSIDL_FLAG_CREATE) != 0;
        char path[win32::MAX_PATH] = {};
        const win32::HRESULT result = win32::SHGetFolderPathA(nullptr, c.folder, nullptr, 0, path);
        EXPECT_EQ(result == 0, c.handedOut) << path;
        // After a refusal the buffer must hold an empty string, so that a caller which looks only
        // at the path gets nothing to use.
        EXPECT_EQ(std::string(path), c.handedOut ? c.data : "");
        // The folder below the open one was made by the test and exists throughout. The other one
        // exists only after the call with the flag: false for the third row, true for the fourth.
        EXPECT_EQ(fs::exists(c.data), c.data.rfind(open, 0) == 0 || made);
    }
}

// In a child, so that a hang ends the test instead of the run: opens the settings key, reads a
// value and writes it, printing the results.
TEST(UserFoldersChild, UseSettings) {
    const char* config = std::getenv("TOVINA_SETTINGS_CONFIG");
    // The child test is part of the same program and so also comes up in an ordinary run. Without
    // the variable from its parent it has nothing to do and steps aside.
    if (config == nullptr) {
        GTEST_SKIP() << "runs only as a child of UserFolders tests";
    }
    // Set before the first registry call, so that the key is looked up in the folder the parent
    // has prepared.
    setenv("XDG_CONFIG_HOME", config, 1);
    win32::HKEY key = nullptr;
    const win32::LONG opened = win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, "Software\\Fifo", 0,
                                                    win32::KEY_ALL_ACCESS, &key);
    win32::DWORD value = 0;
    win32::DWORD size = 4;
    const win32::LONG read = win32::RegQueryValueExA(key, "Kept", nullptr, nullptr,
                                                     reinterpret_cast<win32::BYTE*>(&value), &size);
    // The write is tried whatever the read gave, because the parent expects the two to end
    // differently for the two files.
    value = 9;
    const win32::LONG written = win32::RegSetValueExA(key, "Kept", 0, win32::REG_DWORD,
                                                      reinterpret_cast<win32::BYTE*>(&value), 4);
    std::printf("open=%ld read=%ld write=%ld\n", static_cast<long>(opened), static_cast<long>(read),
                static_cast<long>(written));
    // _Exit ends the process without flushing the output buffers, so the line is pushed out by
    // hand. Without this the parent could find an empty file. Leaving this way also skips the rest
    // of the test program's work.
    std::fflush(stdout);
    std::_Exit(0);
}

// Opening a FIFO normally waits until someone opens the other end, and here no one does. The
// parent makes the key, puts a FIFO in place of one of its files and lets a child use the key
// under a time limit.
TEST(UserFolders, AFifoInThePlaceOfTheSettingsFilesNeverHangs) {
    struct Case {
        const char* fifo;
        const char* said;
        bool replaced; // the FIFO gives way to the written values
    };
    // "@values": no file the settings could be read from, so none is read and nothing is written
    // in its place (ERROR_ACCESS_DENIED); "@lock": no lock file of the user's, so a fresh one
    // takes its place and the write goes through.
    const Case cases[] = {{"@values", "open=0 read=5 write=5", false},
                          {"@lock", "open=0 read=2 write=0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        const std::string config = FreshUserFolder("fifo-config");
        fs::create_directories(config);
        {
            EnvOverride place("XDG_CONFIG_HOME", config.c_str());
            win32::HKEY key = nullptr;
            // Making the key creates its folders on the disk. The FIFO needs its place to exist,
            // and the child then opens a key that is already there.
            ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "Software\\Fifo", 0, nullptr,
                                             0, win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      0);
            win32::RegCloseKey(key);
        }
        const std::string fifo =
                config + "/tovina-registry/HKEY_CURRENT_USER/Software/Fifo/" + c.fifo;
        // Making the key may have left a regular file of this name, and mkfifo fails if the name
        // is taken. Removing a name that is not there does no harm.
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string output = FreshUserFolder("fifo-output.txt");
        // The child gets 60 seconds. A blocked open shows as a result other than 0, with whatever
        // the child had printed up to then.
        const int code = tovina::test::WaitForChild(
                tovina::test::StartTestChild("UserFoldersChild.UseSettings",
                                             {"TOVINA_SETTINGS_CONFIG=" + config}, output),
                60);
        const std::string said = ReadText(output);
        EXPECT_EQ(code, 0) << "the child hung or failed: " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Looks at the kind of entry without opening it. A regular file shows that the FIFO was
        // replaced; a FIFO shows that it was left alone.
        EXPECT_EQ(fs::symlink_status(fifo).type(),
                  c.replaced ? fs::file_type::regular : fs::file_type::fifo);
    }
}

// As the player inside a user namespace: judges each folder of TOVINA_JUDGE ("path|kind" lines,
// kind 0 for a folder no other user may write, 1 for run-time files) and prints each reason,
// then whether the player's real id could be learned.
TEST(UserFoldersChild, JudgeInANamespace) {
    const char* list = std::getenv("TOVINA_JUDGE");
    if (list == nullptr) {
        GTEST_SKIP() << "runs only as a child of UserFolders tests";
    }
    std::stringstream lines(list);
    std::string line;
    // The list ends each entry with a newline or, for a single folder, with nothing. getline reads
    // both forms the same way and gives no empty entry after a last newline.
    while (std::getline(lines, line)) {
        // The last bar separates the kind from the path, so a path that contains a bar is still
        // read whole.
        const size_t bar = line.rfind('|');
        const std::string path = line.substr(0, bar);
        const auto kind = line.substr(bar + 1) == "1" ? win32::OwnFolder::Private
                                                      : win32::OwnFolder::NotWritableByOthers;
        // The brackets make an empty reason visible as "[]". They also mark where the reason ends,
        // so the parent can compare it in full.
        std::printf("%s => [%s]\n", path.c_str(), win32::CheckOwnFolder(path, kind).c_str());
    }
    uid_t real = 0;
    const bool known = win32::RealUserId(real);
    std::printf("real=%s\n", known ? std::to_string(real).c_str() : "unknown");
    std::fflush(stdout);
    std::_Exit(0);
}

// Inside a user namespace an owner, an access-list entry or a group is judged by its id only
// where the namespace maps that id, and the reason names what the namespace hides truly: plain
// unshare -U maps no one, so the overflow user is never the player by id, and a folder is the
// player's only when the kernel lets the player do what only a folder's owner may;
// --map-current-user maps only the player; -r maps the player to root. Played as a real player
// (uid 4242 where the test is root), with a second user's folders where the test is root.
TEST(UserFolders, InsideAUserNamespaceOnlyTheIdsItMapsAreJudgedAndTheRestIsNamedTruly) {
    const bool root = ::geteuid() == 0;
    // Started as root, the test plays a separate player with an id of its own, since root passes
    // the permission checks the rows depend on. Otherwise the user running the test is the player,
    // and the rows that need a second user are reported as not built.
    const uid_t player = root ? 4242 : ::geteuid();
    const gid_t group = root ? 4242 : ::getegid();
    constexpr uid_t kMate = 4243;
    std::vector<std::string> asPlayer;
    if (root) {
        // Changes the user and group for the commands that follow it. The supplementary groups are
        // dropped too, as root's groups would otherwise give the player access that no row
        // accounts for.
        asPlayer = {"setpriv", "--reuid=4242", "--regid=4242", "--clear-groups"};
    }
    const tovina::test::BuildFolder made("userns");
    ASSERT_FALSE(made.Path().empty());
    const std::string& top = made.Path();
    // Makes a folder with an exact owner and mode. The player's folders get the player's group,
    // and any other owner gets a group of the same number. The mode comes last because
    // create_directories applies the umask. The result is false where the owner may not be
    // changed, which is how a row learns that it needs root.
    const auto folder = [&](const std::string& name, mode_t mode, uid_t owner) {
        const std::string path = top + "/" + name;
        fs::create_directories(path);
        return ::chown(path.c_str(), owner, owner == player ? group : owner) == 0 &&
               ::chmod(path.c_str(), mode) == 0;
    };
    // Adds entries to the access list of a folder that already exists, so a row calls it after
    // folder(). False means that the tool failed or the file system keeps no lists.
    const auto listed = [&](const std::string& name, const std::string& entries) {
        return std::system(("setfacl -m '" + entries + "' '" + top + "/" + name + "' 2>/dev/null")
                                   .c_str()) == 0;
    };
    // Why a row cannot be built here; empty when it was.
    const auto built = [](bool done, const char* otherwise) {
        return done ? std::string() : std::string(otherwise);
    };
    const char* needsRoot = "a second user's folder or link needs root";
    const char* needsLists = "no access lists here (setfacl missing, or the file system has none)";
    // The child's temporary files go here. It belongs to the player with mode 0700, so the child
    // can write it after giving up root.
    ASSERT_TRUE(folder("tmp", 0700, player));
    struct Case {
        const char* what;
        std::vector<std::string> options; // of unshare -U
        std::string path;                 // below top
        std::string kind;                 // 0: no other user may write, 1: run-time files;
                                          // "|ro" after it: shown on a read-only file system
        std::string reason;               // after the path, or naming a folder of top; empty: taken
        std::function<std::string()> make; // why it cannot be built here; empty when built
    };
    const std::string noOne = " in a user namespace that maps no user id";
    // The rows share one tree and are built in this order within each set of options. The first
    // row makes "own", into which later rows put a target and a link, so it has to stay ahead of
    // them.
    const std::vector<Case> cases = {
            {"the player's own 0700 folder, where no one is mapped",
             {},
             "own",
             "0",
             "",
             [&] { return built(folder("own", 0700, player), needsRoot); }},
            {"a run-time folder of the player's own, where no one is mapped",
             {},
             "run",
             "1",
             "",
             [&] { return built(folder("run", 0700, player), needsRoot); }},
            {"the player's own folder on a read-only file system, where no one is mapped",
             {},
             "readonly",
             "0|ro",
             "",
             [&] { return built(folder("readonly", 0700, player), needsRoot); }},
            {"mate's 0755 folder, where no one is mapped",
             {},
             "mate",
             "0",
             " belongs to another user",
             [&] { return built(root && folder("mate", 0755, kMate), needsRoot); }},
            {"mate's 0700 folder, where no one is mapped: the player cannot look",
             {},
             "mate700",
             "0",
             " cannot be told from another user's folder" + noOne +
                     " (the player may not read it: Permission denied)",
             [&] { return built(root && folder("mate700", 0700, kMate), needsRoot); }},
            {"the player's 775 folder, where no one is mapped",
             {},
             "own775",
             "0",
             " can be written by its group, which cannot be known as the player's private group" +
                     noOne,
             [&] { return built(folder("own775", 0775, player), needsRoot); }},
            {"a folder of the player's in mate's sticky folder, where no one is mapped",
             {},
             "sticky/own",
             "0",
             "sticky cannot be told from another user's folder" + noOne +
                     " (every user may write it)",
             [&] {
                 // The outer folder is made first, with its own owner and mode, and the player's
                 // folder goes inside it. The expected reason names "sticky", as the walk stops
                 // there before it reaches the player's folder.
                 return built(root && folder("sticky", 01777, kMate) &&
                                      folder("sticky/own", 0700, player),
                              needsRoot);
             }},
            {"the player's link in the player's folder, where no one is mapped",
             {},
             "own/link",
             "0",
             "",
             [&] {
                 // The target is relative, so the link leads to own/target wherever the tree is
                 // shown. lchown gives the link to the player, since a test started as root would
                 // otherwise leave it with root.
                 return built(folder("own/target", 0700, player) &&
                                      ::symlink("target", (top + "/own/link").c_str()) == 0 &&
                                      ::lchown((top + "/own/link").c_str(), player, group) == 0,
                              needsRoot);
             }},
            {"a link (mate's, where the test is root) in the player's own sticky folder, where "
             "no one is mapped",
             {},
             "shared/link",
             "0",
             " is a link in a folder other users may write, and a user namespace that maps no "
             "user id cannot tell who made it",
             [&] {
                 const std::string link = top + "/shared/link";
                 // Inside a namespace that maps no one, both owners appear as the same overflow
                 // user. The link is therefore refused in the same words whether mate or the
                 // player made it.
                 const uid_t maker = root ? kMate : player;
                 return built(folder("shared", 01777, player) &&
                                      folder("own/target", 0700, player) &&
                                      ::symlink((top + "/own/target").c_str(), link.c_str()) == 0 &&
                                      ::lchown(link.c_str(), maker, maker) == 0,
                              needsRoot);
             }},
            {"a run-time folder the player's group may read, where no one is mapped",
             {},
             "run750",
             "1",
             " is open to its group, which cannot be known as the player's private group" + noOne,
             [&] { return built(folder("run750", 0750, player), needsRoot); }},
            {"a run-time folder whose access list lets mate read, where no one is mapped",
             {},
             "runlisted",
             "1",
             " is open to a user this user namespace does not map (an entry of its access list, "
             "which may be the player's own but cannot be told from another user's)",
             [&] {
                 // Read access alone is enough to refuse a folder for run-time files. The
                 // namespace does not show whose entry this is, so the expected reason says that
                 // it may even be the player's own.
                 return built(folder("runlisted", 0700, player) &&
                                      listed("runlisted", "u:" + std::to_string(kMate) + ":r-x"),
                              needsLists);
             }},
            {"mate's entry in the access list, where only the player is mapped",
             {"--map-current-user"},
             "listed",
             "0",
             " can be written by a user this user namespace does not map (an entry of its access "
             "list: root's or another user's)",
             [&] {
                 // With the player mapped, an entry that is not mapped cannot be the player's.
                 // That is why this reason says "root's or another user's", where the row before
                 // had to leave the player in.
                 return built(folder("listed", 0700, player) &&
                                      listed("listed", "u:" + std::to_string(kMate) + ":rwx"),
                              needsLists);
             }},
            {"a group of the access list, where only the player is mapped",
             {"--map-current-user"},
             "grouplisted",
             "0",
             " can be written by a group its access list names, which this user namespace does "
             "not map",
             [&] {
                 return built(folder("grouplisted", 0700, player) &&
                                      listed("grouplisted", "g:" + std::to_string(kMate) + ":rwx"),
                              needsLists);
             }},
            {"the player's own entry, where the player is mapped",
             {"--map-current-user"},
             "ownlisted",
             "0",
             "",
             [&] {
                 return built(folder("ownlisted", 0700, player) &&
                                      listed("ownlisted", "u:" + std::to_string(player) + ":rwx"),
                              needsLists);
             }},
            {"the player's own entry, where the player is root",
             {"-r"},
             "rootlisted",
             "0",
             "",
             [&] {
                 // The entry is given with the player's outside id. Under -r that id is mapped to
                 // 0, so inside the namespace the entry reads as root's, which there is the
                 // player.
                 return built(folder("rootlisted", 0700, player) &&
                                      listed("rootlisted", "u:" + std::to_string(player) + ":rwx"),
                              needsLists);
             }},
            {"the player's 775 folder, where the player is root",
             {"-r"},
             "own775",
             "0",
             " can be written by its group, which cannot be known as the player's private group "
             "in a user namespace that maps the player to another id",
             [&] { return built(folder("own775", 0775, player), needsRoot); }},
    };
    // One child is run for each kind of namespace and judges the rows of that kind together. The
    // empty string is plain unshare -U and doubles as the key under which its output is kept.
    std::vector<std::string> optionSets = {"", "--map-current-user", "-r"};
    std::map<std::string, std::string> judged;   // what each namespace's child said
    std::map<std::string, std::string> notBuilt; // why each row that could not be built was not
    for (const std::string& options : optionSets) {
        std::string list;
        std::vector<std::string> shownReadOnly;
        for (const Case& c : cases) {
            if ((c.options.empty() ? "" : c.options[0]) != options) {
                continue;
            }
            const std::string why = c.make();
            const size_t readOnly = c.kind.find("|ro");
            if (why.empty()) {
                // Without "|ro" the search gives npos, and substr then keeps the whole kind. For
                // "0|ro" it gives 1, so the child gets "0" and the path goes on the list of those
                // shown read-only.
                list += top + "/" + c.path + "|" + c.kind.substr(0, readOnly) + "\n";
                if (readOnly != std::string::npos) {
                    shownReadOnly.push_back(top + "/" + c.path);
                }
            } else {
                notBuilt[c.what] = why;
            }
        }
        std::string probe;
        for (const std::string& word : asPlayer) {
            probe += word + " ";
        }
        // Runs a command that does nothing under the same user and the same options as the child
        // will have. If that fails, the system does not allow such namespaces and the rows could
        // not be judged.
        if (std::system((probe + "unshare -U " + options + " true >/dev/null 2>&1").c_str()) != 0) {
            GTEST_SKIP() << "no user namespaces here (unshare -U " << options << ")";
        }
        // The child sees top in a fresh mount of its own, wherever the checkout lies (below the
        // shared temporary folder, which shows as another user's inside the namespace, or below a
        // folder the player cannot pass). A player who is not root gets it in a namespace of its
        // own: the one the options ask for, or, for the one that maps no one, one that maps the
        // player to itself, below which the child makes it.
        tovina::test::FreshMount view;
        // Where the mount is made in a namespace with the wanted mapping, the child is already
        // inside the one to be tested and must not get a second. For the player who is not root
        // this holds for the two mapping options but not for plain -U.
        const bool madeByTheMount = !root && !options.empty();
        if (!root) {
            // "-r" is the short form of "--map-root-user". With no options the player is mapped to
            // itself here, and the unshare -U added to the child's command then makes the
            // namespace that maps no one.
            view.userMap = options == "-r" ? "--map-root-user" : "--map-current-user";
        }
        std::string why;
        if (!tovina::test::FreshMount::Possible(view.userMap, why)) {
            GTEST_SKIP() << why;
        }
        // The whole tree is shown first and then the read-only folders that lie in it.
        view.Show(top);
        for (const std::string& path : shownReadOnly) {
            view.ShowReadOnly(path);
        }
        tovina::test::ChildProgram child;
        // env looks up the first word after it in PATH, so the same code works whether the command
        // begins with setpriv, with unshare or with the test program. Run by root with -r, the
        // command is env, setpriv with its options, unshare -U -r, and the program with its
        // filter. setpriv comes before unshare, so that it is the player who makes the namespace.
        child.program = "/usr/bin/env";
        child.args = asPlayer;
        if (!madeByTheMount) {
            child.args.insert(child.args.end(), {"unshare", "-U"});
            if (!options.empty()) {
                child.args.push_back(options);
            }
        }
        // The child may see the program under another path than this process does, so the path to
        // run is the one the view gives back.
        child.args.push_back(view.ShowThisProgram());
        child.args.push_back("--gtest_filter=UserFoldersChild.JudgeInANamespace");
        child.addEnv = {"TOVINA_JUDGE=" + list, "TMPDIR=" + top + "/tmp"};
        // The options are part of the name, so each child's output stays apart, as in
        // "said-r.txt".
        child.outputPath = top + "/said" + options + ".txt";
        ASSERT_EQ(tovina::test::WaitForChild(view.Start(child), 60), 0)
                << ReadText(child.outputPath);
        judged[options] = ReadText(child.outputPath);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides use the first option as the key, or the empty string for a row without
        // options, so a row is compared with the output of its own namespace.
        const std::string& said = judged[c.options.empty() ? "" : c.options[0]];
        const std::string path = top + "/" + c.path;
        if (notBuilt.count(c.what) != 0) {
            continue; // said below
        }
        // A reason starting with a blank follows the folder's path; another names a folder of top.
        const std::string reason = c.reason.empty()     ? ""
                                   : c.reason[0] == ' ' ? path + c.reason
                                                        : top + "/" + c.reason;
        // The search covers the path, the whole reason and the closing bracket. A longer or
        // shorter reason does not match, and for an accepted folder the text must be exactly "[]".
        EXPECT_NE(said.find(path + " => [" + reason + "]\n"), std::string::npos) << said;
    }
    EXPECT_NE(judged[""].find("real=unknown\n"), std::string::npos) << judged[""];
    // Under -r the player is user 0 inside, so asking for the current id would give 0. The check
    // expects the outside id, which is 4242 where the test runs as root. Where no one is mapped,
    // as checked above, it cannot be learned.
    EXPECT_NE(judged["-r"].find("real=" + std::to_string(player) + "\n"), std::string::npos)
            << judged["-r"];
    if (!notBuilt.empty()) {
        std::string rows;
        for (const auto& [what, why] : notBuilt) {
            rows += "\n" + what + ": " + why;
        }
        GTEST_SKIP() << "the rows that could be built passed; these cannot be built here:" << rows;
    }
}

// Another user's folder whose owner flips its mode (0700, 0755, 0777) between the judge's look at
// it and its judgement, under plain unshare -U: the child stops right after the walk has read the
// folder (tests/support/fsshim), the owner's change is made, then the judge goes on. No order of
// those steps gets the folder taken as the player's.
TEST(UserFolders, AFolderWhoseOwnerFlipsItsModeIsNeverTakenWhereNoOneIsMapped) {
    // Root is needed to make a folder that belongs to a second user. It is also needed to change
    // the folder's mode from outside while the child, running as the player, waits.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a second user's folder needs root";
    }
    TOVINA_NEEDS_THE_SHIM();
    const std::vector<std::string> asPlayer = {"setpriv", "--reuid=4242", "--regid=4242",
                                               "--clear-groups"};
    if (std::system("setpriv --reuid=4242 --regid=4242 --clear-groups unshare -U true "
                    ">/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no user namespaces here, or setpriv cannot run as another user";
    }
    std::string why;
    if (!tovina::test::FreshMount::Possible("", why)) {
        GTEST_SKIP() << why;
    }
    constexpr uid_t kMate = 4243;
    const tovina::test::BuildFolder made("flips");
    ASSERT_FALSE(made.Path().empty());
    const std::string& top = made.Path();
    const std::string theirs = top + "/theirs";
    const std::string meet = top + "/meet";
    // Nine rounds cover each mode at the look with each mode at the judgement, the three without a
    // change included.
    for (const mode_t atLook : {0700, 0755, 0777}) {
        for (const mode_t atJudge : {0700, 0755, 0777}) {
            char order[64];
            std::snprintf(order, sizeof order, "read as %04o, judged as %04o", atLook, atJudge);
            SCOPED_TRACE(order);
            fs::remove_all(theirs);
            // The two processes signal each other with files in this folder. Files left from the
            // round before would let the child pass without waiting, so each round starts with a
            // new folder.
            fs::remove_all(meet);
            struct stat info {};
            // The folder is made closed, then given to mate, and gets the mode for the look last.
            // The inode number is read at the end, for the shim to recognise this folder by.
            ASSERT_TRUE(::mkdir(theirs.c_str(), 0700) == 0 &&
                        ::chown(theirs.c_str(), kMate, kMate) == 0 &&
                        ::chmod(theirs.c_str(), atLook) == 0 && ::stat(theirs.c_str(), &info) == 0);
            // Belongs to the player, because the child writes its signal file here after giving up
            // root.
            ASSERT_TRUE(::mkdir(meet.c_str(), 0700) == 0 && ::chown(meet.c_str(), 4242, 4242) == 0);
            tovina::test::FreshMount view;
            view.Show(top);
            // The library is loaded by the child inside its own view of the files, so it has to be
            // shown there as well as the tree.
            view.Show(tovina::test::ShimLibrary());
            tovina::test::ChildProgram child;
            child.program = "/usr/bin/env";
            child.args = asPlayer;
            child.args.insert(child.args.end(),
                              {"unshare", "-U", view.ShowThisProgram(),
                               "--gtest_filter=UserFoldersChild.JudgeInANamespace"});
            // The judge gets a single folder of kind 0, one no other user may write. The two shim
            // variables say where to meet and at which inode to stop, so reading other folders on
            // the way does not stop the child.
            child.addEnv = {"TOVINA_JUDGE=" + theirs + "|0", "TMPDIR=" + meet,
                            "TOVINA_SHIM_STAT_MEET=" + meet,
                            "TOVINA_SHIM_STAT_INODE=" + std::to_string(info.st_ino)};
            tovina::test::PreloadTheShim(child);
            child.outputPath = top + "/said.txt";
            const pid_t pid = view.Start(child);
            // The signal file means that the walk has read the folder with its first mode and is
            // waiting. Changing the mode before that would test only the second mode.
            const bool looked =
                    tovina::test::WaitUntil([&] { return fs::exists(meet + "/stat-read"); }, 60);
            // This check does not end the test, so the go file is still written and the child is
            // still waited for.
            EXPECT_TRUE(looked) << "the walk never read the folder";
            ASSERT_EQ(::chmod(theirs.c_str(), atJudge), 0);
            // The file's existence is the signal, so it can be empty. It is written after chmod,
            // which makes sure that the child goes on with the new mode in place.
            WriteText(meet + "/stat-go", "");
            ASSERT_EQ(tovina::test::WaitForChild(pid, 60), 0) << ReadText(child.outputPath);
            const std::string said = ReadText(child.outputPath);
            // The answer depends on the second mode alone. Read as 0777 and judged as 0700, the
            // player can no longer read the folder, so its owner cannot be told. Judged as 0755 or
            // 0777, the player can read it but may not do what an owner may, which shows that it
            // is another user's.
            const std::string reason =
                    atJudge == 0700 ? " cannot be told from another user's folder in a user "
                                      "namespace that maps no user id (the player may not read it: "
                                      "Permission denied)"
                                    : " belongs to another user";
            EXPECT_NE(said.find(theirs + " => [" + theirs + reason + "]\n"), std::string::npos)
                    << said;
        }
    }
}

} // namespace
