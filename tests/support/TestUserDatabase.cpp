#include "tests/support/TestUserDatabase.h"

#include <unistd.h>

namespace tovina::test {

TestUserDatabase::TestUserDatabase(gid_t group, std::vector<std::string> members, std::string home,
                                   bool known, std::string groupName)
    : group_(group), members_(std::move(members)), home_(std::move(home)), known_(known),
      groupName_(std::move(groupName)) {
    win32::UseUserDatabase(this);
}

TestUserDatabase::~TestUserDatabase() { win32::UseUserDatabase(nullptr); }

bool TestUserDatabase::FindUser(uid_t user, User& entry, std::string& problem) const {
    // This user by the id it has outside a user namespace, as the user database knows it (inside
    // one that maps it to root, uid 0 is not this user's in the database).
    uid_t self = 0;
    if (!win32::RealUserId(self)) {
        self = ::getuid();
    }
    if (user != self) {
        return UserDatabase::FindUser(user, entry, problem);
    }
    if (!known_) {
        problem = "user " + std::to_string(user) + " has no entry in the user database";
        return false;
    }
    entry.name = "player";
    entry.group = group_;
    entry.home = home_;
    return true;
}

bool TestUserDatabase::FindGroup(gid_t group, std::string& name,
                                 std::vector<std::string>& listed) const {
    if (group != group_) {
        return UserDatabase::FindGroup(group, name, listed);
    }
    name = groupName_;
    listed = members_;
    return true;
}

} // namespace tovina::test
