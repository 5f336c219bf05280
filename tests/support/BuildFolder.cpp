/*
 * Creates a folder through mkdtemp, which fills in the X's in place; path_ is set only on success,
 * so the destructor removes nothing after a failure.
 */
#include "tests/support/BuildFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TestEnv.h"

namespace tovina::test {

BuildFolder::BuildFolder(const std::string& prefix) {
    std::string pattern = BuildPath(prefix + "-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        ::chmod(path_.c_str(), 0755);
    }
}

BuildFolder::~BuildFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace tovina::test
