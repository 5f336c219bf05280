#pragma once
// The user's own folders: the home folder, and folders the program keeps its files in (the player
// data, the settings, the lock and notify files) that no other user may own or write.
//
// The rules kept here:
// - The home folder is $HOME when that is an absolute path to a folder this user owns and no other
//   user may write (its path checked as MakeOwnFolderPath checks a base), else the password
//   database's entry for this user; never a shared folder such as /tmp.
// - A folder is taken only when it is a real folder (a link to one is refused), owned by this
//   user, and closed to others as asked: OwnFolder::NotWritableByOthers for files kept between runs
//   (a folder another user may read is fine there), OwnFolder::Private for run-time files (no
//   access for others at all). The folder is judged by what was opened, never through a link.
// - A folder path (MakeOwnFolderPath) is judged whole, from the root: every folder above its base
//   belongs to root or this user and no one else may write it unless it is sticky (so only the
//   owner of a name in it can move that name); the base and every folder below it are this user's
//   own as above. Each folder is opened relative to the one above it without following a link.
// - The checks are made once; later uses go by the path. They hold because no other user can
//   change a name on a path checked this way: no folder on it is writable by another user (a
//   sticky one only lets the owner of a name move it, and that name is checked to be this user's
//   or root's). This user, or root, can still change the names afterwards.
// - A folder made here gets mode 0700.

#include <string>

namespace win32 {

// The home folder; empty (with reason set) when neither $HOME nor the password database names one.
// The database's entry is named, not checked: a folder path built on it is checked when made.
std::string HomeFolder(std::string* reason = nullptr);

enum class OwnFolder { NotWritableByOthers, Private };

// Makes the folder when it is missing (its parent must exist), then checks it as above. Empty when
// the folder may be used, else the reason ("/tmp/x belongs to another user").
std::string MakeOwnFolder(const std::string& path, OwnFolder closedTo);

// Checks a folder that exists, as MakeOwnFolder does, without making it.
std::string CheckOwnFolder(const std::string& path, OwnFolder closedTo);

// The folder `below` (names separated by '/', none of them "." or "..", may be empty) inside the
// absolute folder base, every folder of the whole path checked as above, from the root. The links
// in the part of base that exists are resolved first, once; the checked path is the real one, and
// folder is set to it: later uses must go by that path, not by base. With make, missing folders
// (of base too) are made, 0700; without it a missing folder is refused. Empty when the folder may
// be used, else the reason, naming the folder at fault.
std::string MakeOwnFolderPath(const std::string& base, const std::string& below, OwnFolder closedTo,
                              bool make, std::string& folder);

} // namespace win32
