#pragma once
// A user database a test lays out (win32::UserDatabase, platform/win32/UserFolders.h): this
// process's user (by its id outside a user namespace, win32::RealUserId) is named "player" and
// has the entry the test gives (a primary group and a home folder, or no entry at all); the
// test's group has the name and the listed members it gives ("player" unless named otherwise);
// every other user and group is as the system has them. It takes the place of the system's
// database while it lives.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/win32/UserFolders.h"

namespace tovina::test {

class TestUserDatabase : public win32::UserDatabase {
public:
    TestUserDatabase(gid_t group, std::vector<std::string> members, std::string home,
                     bool known = true, std::string groupName = "player");
    ~TestUserDatabase() override;
    TestUserDatabase(const TestUserDatabase&) = delete;
    TestUserDatabase& operator=(const TestUserDatabase&) = delete;

    bool FindUser(uid_t user, User& entry, std::string& problem) const override;
    bool FindGroup(gid_t group, std::string& name, std::vector<std::string>& listed) const override;

private:
    gid_t group_;
    std::vector<std::string> members_;
    std::string home_;
    bool known_;
    std::string groupName_;
};

} // namespace tovina::test
