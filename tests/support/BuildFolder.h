#pragma once
// A fresh folder under the build tree ("<prefix>-XXXXXX", mode 0755 so that a child running as
// another uid may pass it), removed with everything in it when the object goes. Tests whose
// children must see their folders away from the process's scratch folder make them here.

#include <string>

namespace tovina::test {

class BuildFolder {
public:
    explicit BuildFolder(const std::string& prefix);
    ~BuildFolder();
    BuildFolder(const BuildFolder&) = delete;
    BuildFolder& operator=(const BuildFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace tovina::test
