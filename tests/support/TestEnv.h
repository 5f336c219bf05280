#pragma once
// Helpers every test suite may use.
#include <cstdlib>
#include <string>

namespace tovina::test {

// The process's scratch folder (HOME and the XDG folders live under it).
const std::string& ScratchDir();

// A path under the source tree, e.g. SourcePath("tests/data/x.png").
std::string SourcePath(const std::string& relative);

// A path under the build tree, e.g. BuildPath("bin/pakpack").
std::string BuildPath(const std::string& relative);

// Sets an environment variable (or unsets it, for nullptr) for the life of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvOverride() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace tovina::test
