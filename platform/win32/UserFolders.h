#pragma once
// The user's own folders: the home folder, and folders the program keeps its files in (the player
// data, the settings, the lock and notify files, the data folder's caches, demos and pictures)
// that no other user may own, write or lead elsewhere by a link.
//
// The rules kept here:
// - A folder path is judged whole, from the root, by walking it: each name is opened relative to
//   the folder above it without following a link, and judged on what was opened. Nothing is
//   resolved beforehand: the base a caller names ($HOME, $XDG_DATA_HOME, $XDG_CONFIG_HOME) is
//   walked by the same rules as the folders below it.
// - A base ending in "." or ".." names the folder the walk reaches there: that folder is the base.
// - Folders above the base belong to root or this user. Inside a user namespace (a sandbox, whose
//   /proc/self/uid_map does not map every user id), a folder there that belongs to the overflow
//   user (/proc/sys/kernel/overflowuid: how root's folders, and every other unmapped user's, show
//   in the sandbox) and that no one else may write counts as root's; a sticky one others may
//   write does not. The base and every folder below it belong to this user.
// - Ownership is judged by id only where the namespace maps the id. Where its map leaves this
//   user out (plain `unshare -U`), this user shows as the overflow user too, so that id is never
//   this user's: a folder of that owner is this user's own when the kernel lets this process open
//   it with O_NOATIME, which only its owner may (by the real ids; no capability inside such a
//   namespace applies to an owner it does not map), and its mode is then judged as any of this
//   user's folders (no group counts as private there). The owner of the folder opened cannot
//   change meanwhile, as its mode can. Another user's folder below the base "belongs to another
//   user"; above it, one that others may write (and so is not counted as root's) "cannot be told
//   from another user's folder". A link of that owner is followed only in a folder no one but its
//   owner may write. An access-list entry of an id the namespace does not map is named so.
// - No one else may write a folder: not the others (a sticky folder above the base, as /tmp, is
//   fine: there only the owner of a name can move it), and not the folder's group unless it is
//   this user's private group: the primary group, bearing the user's name and listing no other
//   member (no list of all users is read). Inside a namespace that maps this user or its group to
//   another id no group counts as private. With an extended access list (its mask is the mode's
//   group bits) every named user but this user and root, the owning group and every named group
//   are judged alike. OwnFolder::Private (run-time files) asks the same of any access: none for
//   others, nor for a group that is not private, nor for a list's entry.
// - A link on the way is followed when this user made it, or root (or the overflow user, as
//   above) in a folder only they can write; in a sticky folder others may write only this user's
//   own. Every folder of its target is judged by the same rules: the target's last folder takes
//   the link's place (above the base or the user's own), the folders leading to it count as above
//   the base. A link another user made is refused, at most 40 links are followed.
// - The checks are made once; later uses go by the path handed back, the one the walk went along
//   (links replaced by their targets). They hold because no other user can change a name on that
//   path. This user, or root, can still change the names afterwards.
// - The home folder is $HOME when that is an absolute path whose walk passes (HOME itself this
//   user's own), else the user database's entry for this user's real id (RealUserId: never root's
//   entry for a user the namespace maps to root; none when it names the very folder HOME named, and
//   none where the namespace maps this user to no id, as the entry cannot be known); never a shared
//   folder such as /tmp.
//   A refused HOME is told in the log (once for each refusal), naming it, the reason and the
//   folder used instead.
// - A folder made here gets mode 0700.

#include <sys/types.h>

#include <string>
#include <vector>

namespace win32 {

// The home folder; empty (with reason set) when neither $HOME nor the user database names one.
// The database's entry is named, not checked: a folder path built on it is checked when made.
std::string HomeFolder(std::string* reason = nullptr);

// True when $HOME names a folder that is not taken as the home folder (a relative path, or one
// whose walk fails): home is set to it and reason to why, naming the folder it concerns
// ("/tmp/h can be written by other users", "HOME (h) is not an absolute path").
// HomeFolder names the folder used instead.
bool HomeRefused(std::string& home, std::string& reason);

enum class OwnFolder { NotWritableByOthers, Private };

// Makes the folder when it is missing (its parent must exist), then checks it and its whole path
// as above (the folder itself is the base). Empty when the folder may be used, else the reason
// ("/tmp/x belongs to another user").
std::string MakeOwnFolder(const std::string& path, OwnFolder closedTo);

// Checks a folder that exists, as MakeOwnFolder does, without making it.
std::string CheckOwnFolder(const std::string& path, OwnFolder closedTo);

// The folder `below` (names separated by '/', none of them "." or "..", may be empty) inside the
// absolute folder base, every folder of the whole path walked as above, from the root; folder is
// set to the path the walk went along: later uses must go by that path, not by base. With make,
// missing folders (of base too) are made, 0700; without it a missing folder is refused. Empty when
// the folder may be used, else the reason, naming the folder at fault.
std::string MakeOwnFolderPath(const std::string& base, const std::string& below, OwnFolder closedTo,
                              bool make, std::string& folder);

// As MakeOwnFolderPath without make, for a folder that may not be there yet: the part of the path
// that exists is walked and judged, and folder is set to the path the walk went along followed by
// the missing names. Empty when nothing on the way is refused.
std::string CheckOwnFolderPathSoFar(const std::string& base, const std::string& below,
                                    OwnFolder closedTo, std::string& folder);

// A file's name in a folder of this user's own, as the disk files are written through: empty when
// the name is no link (target is path then), or a link the rules above follow (this user's own
// link, or root's, in a folder that is this user's own and closed to others), leading, through at
// most 40 such links, to a regular file whose folder passes as the base; target is set to that
// file by the path the walk went along, where a write goes so that the link keeps its place.
// Else the reason, naming the link: one another user made, in a folder others may write, leading
// to another user's folder, to a folder, to nothing there (dangling) or to what is not a file.
std::string FollowOwnFileLink(const std::string& path, std::string& target);

// What the rules ask of the user database: the system's (getpwuid_r, getgrgid_r), unless a test
// puts its own in place (UseUserDatabase) to give a layout a group with a second member, a group
// of another name or a user an entry. No list of all users is ever read.
class UserDatabase {
public:
    virtual ~UserDatabase() = default;
    struct User {
        std::string name; // the login name
        gid_t group = 0;  // primary group
        std::string home; // as the entry names it, may be empty
    };
    // The user's entry; false with problem set ("user 1234 has no entry in the user database").
    virtual bool FindUser(uid_t user, User& entry, std::string& problem) const;
    // The group's name and the members its entry lists by name; false when it has no entry.
    virtual bool FindGroup(gid_t group, std::string& name, std::vector<std::string>& listed) const;
};

// Puts a database in place of the system's for the whole process (nullptr: the system's again);
// answers about groups are remembered until the next call. Tests only.
void UseUserDatabase(const UserDatabase* database);

// This user's id outside the user namespace the process runs in (one level out), the id other
// processes of the user know it by; geteuid() where no namespace maps it to another. False where
// the namespace's map leaves this user out (plain `unshare -U`): there the id cannot be learned,
// and id is the overflow user's, which every user so started shares.
bool RealUserId(uid_t& id);

} // namespace win32
