#pragma once
// The one folder a fuzz target keeps its files in: "<base>/<target>_<process id>", the base
// TMPDIR (else /tmp) unless named. It is made at the first call and removed, with all it holds,
// when the process ends: libFuzzer ends a bounded run (-runs, -max_total_time) through exit(),
// which runs the removal, so a run leaves nothing behind. A folder that cannot be made ends the
// run and says why.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzfolder {

inline const std::filesystem::path& Own(const std::string& target, const char* base = nullptr) {
    static const std::filesystem::path folder = [&] {
        const char* temporary = std::getenv("TMPDIR");
        const std::filesystem::path made =
                std::filesystem::path(
                        base ? base : (temporary && temporary[0] != '\0' ? temporary : "/tmp")) /
                (target + "_" + std::to_string(getpid()));
        std::error_code error;
        std::filesystem::create_directories(made, error);
        if (error) {
            std::fprintf(stderr, "%s: the folder %s cannot be made: %s\n", target.c_str(),
                         made.c_str(), error.message().c_str());
            std::exit(2);
        }
        return made;
    }();
    // Registered once the folder stands, so that the removal runs before the path is destroyed
    // at exit.
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ignored;
                                          // A target may work inside its folder: it leaves the folder before it goes.
                                          std::filesystem::current_path("/", ignored);
                                          std::filesystem::remove_all(Own(""), ignored);
                                      }) == 0;
    (void)removedAtExit;
    return folder;
}

// A file of that name in the target's folder.
inline std::string File(const std::string& target, const std::string& name) {
    return (Own(target) / name).string();
}

} // namespace fuzzfolder
