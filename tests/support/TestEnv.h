#pragma once
// Helpers every test suite may use.
#include <string>

namespace tovina::test {

// The process's scratch folder (HOME and the XDG folders live under it).
const std::string& ScratchDir();

// A path under the source tree, e.g. SourcePath("tests/data/x.png").
std::string SourcePath(const std::string& relative);

// A path under the build tree, e.g. BuildPath("bin/pakpack").
std::string BuildPath(const std::string& relative);

} // namespace tovina::test
