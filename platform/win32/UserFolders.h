#pragma once
// The user's own folders: the home folder, and folders the program keeps its files in (the player
// data, the settings, the lock and notify files) that no other user may own or write.
//
// The rules kept here:
// - The home folder is $HOME when that is an absolute path, else the password database's entry for
//   this user; never a shared folder such as /tmp.
// - A folder is taken only when it is a real folder (a link to one is refused), owned by this
//   user, and closed to others as asked: OwnFolder::NotWritableByOthers for files kept between runs
//   (a folder another user may read is fine there), OwnFolder::Private for run-time files (no
//   access for others at all). The check is made on the opened folder, so a name swapped for a
//   link between the look and the use is caught.
// - A folder made here gets mode 0700.

#include <string>

namespace win32 {

// The home folder; empty (with reason set) when neither $HOME nor the password database names one.
std::string HomeFolder(std::string* reason = nullptr);

enum class OwnFolder { NotWritableByOthers, Private };

// Makes the folder when it is missing (its parent must exist), then checks it as above. Empty when
// the folder may be used, else the reason ("/tmp/x belongs to another user").
std::string MakeOwnFolder(const std::string& path, OwnFolder closedTo);

// Checks a folder that exists, as MakeOwnFolder does, without making it.
std::string CheckOwnFolder(const std::string& path, OwnFolder closedTo);

} // namespace win32
