/*
 * Starts this test program again as a child with a library preloaded, and finds out whether the
 * preload works. The check runs one probe test in such a child and passes it a file path through
 * the environment. The probe answers by exit status, which the parent turns into an empty string
 * or a reason, so both sides must agree on the test's name and the variable.
 */
#include "tests/support/FileSystemShim.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace tovina::test {

namespace {

// An unset or empty variable gives no leading separator: "a" with "b" added gives NAME=a:b,
// otherwise NAME=b.
std::string Joined(const char* name, const std::string& added, char separator) {
    const char* had = std::getenv(name);
    return std::string(name) + "=" +
           (had == nullptr || had[0] == '\0' ? added : std::string(had) + separator + added);
}

} // namespace

std::string ShimLibrary() { return TOVINA_FS_SHIM; }

void PreloadTheShim(ChildProgram& child) {
    child.dropEnv.insert(child.dropEnv.end(), {"LD_PRELOAD", "ASAN_OPTIONS"});
    child.addEnv.push_back(Joined("LD_PRELOAD", TOVINA_FS_SHIM, ':'));
    // Sanitizer options are read left to right and the last one wins, so this overrides the
    // parent's setting.
    child.addEnv.push_back(Joined("ASAN_OPTIONS", "verify_asan_link_order=0", ':'));
}

pid_t StartTestChildWithShim(const std::string& testName, const std::vector<std::string>& addEnv,
                             const std::string& outputPath) {
    ChildProgram child;
    child.args = {"--gtest_filter=" + testName};
    child.addEnv = addEnv;
    PreloadTheShim(child);
    child.outputPath = outputPath;
    return StartChild(child);
}

// The child's side of WhyTheShimCannotBePreloaded: an empty file made 0600 must read 0644.
TEST(FileSystemShimProbe, SeesFixedModes) {
    const char* probe = std::getenv("TOVINA_SHIM_PROBE");
    if (probe == nullptr) {
        GTEST_SKIP() << "runs only as a child of WhyTheShimCannotBePreloaded";
    }
    const int fd = ::open(probe, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat info {};
    // The mask strips the file type bits: 0100644 becomes 0644, while an unaltered 0600 fails.
    const bool seen = fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 07777) == 0644;
    ::close(fd);
    ::unlink(probe);
    std::_Exit(seen ? 0 : 1);
}

std::string WhyTheShimCannotBePreloaded() {
    if (!std::filesystem::exists(TOVINA_FS_SHIM)) {
        return std::string("the library is missing: ") + TOVINA_FS_SHIM;
    }
    const std::string probe = ScratchDir() + "/shim-probe";
    // A leftover file would make the probe's O_EXCL open fail.
    std::filesystem::remove(probe);
    const std::string output = ScratchDir() + "/shim-probe.out";
    const pid_t child = StartTestChildWithShim(
            "FileSystemShimProbe.SeesFixedModes",
            {"TOVINA_SHIM_PROBE=" + probe, "TOVINA_SHIM_MODES_FIXED=1"}, output);
    const int status = WaitForChild(child, 60);
    const std::string said = ReadFile(output);
    std::filesystem::remove(probe);
    std::filesystem::remove(output);
    if (status == 0) {
        return {};
    }
    return "a child with " + std::string(TOVINA_FS_SHIM) + " preloaded ended with " +
           std::to_string(status) + (status == 1 ? " (it did not see the fixed modes)" : "") +
           ": " + said.substr(0, 400);
}

// Only the address and thread sanitizers count; __has_feature is tested in a nested #if because
// compilers without it cannot parse the call.
bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace tovina::test
