#pragma once
// A user database a test lays out (win32::UserDatabase, platform/win32/UserFolders.h): this
// process's user has the entry the test gives (a primary group and a home folder, or no entry at
// all), the test's group has the members it gives and is named "player"; every other user and
// group is as the system has them. It takes the place of the system's database while it lives.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/win32/UserFolders.h"

namespace tovina::test {

class TestUserDatabase : public win32::UserDatabase {
public:
    TestUserDatabase(gid_t group, std::vector<uid_t> members, std::string home, bool known = true);
    ~TestUserDatabase() override;
    TestUserDatabase(const TestUserDatabase&) = delete;
    TestUserDatabase& operator=(const TestUserDatabase&) = delete;

    bool FindUser(uid_t user, User& entry, std::string& problem) const override;
    bool GroupMembers(gid_t group, std::string& name, std::vector<uid_t>& members) const override;

private:
    gid_t group_;
    std::vector<uid_t> members_;
    std::string home_;
    bool known_;
};

} // namespace tovina::test
