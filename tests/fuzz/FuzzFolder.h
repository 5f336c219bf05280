#pragma once
// The folder a fuzz target keeps its files in: "<base>/<target>_<process id>", the base TMPDIR
// (else /tmp) unless named. Each target and base named gets its own, made at the first call that
// names them and removed, with all it holds, when the process ends: libFuzzer ends a bounded run
// (-runs, -max_total_time) through exit(), which runs the removal, so a run leaves nothing behind.
// A folder that cannot be made ends the run and says why.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace fuzzfolder {

inline const std::filesystem::path& Own(const std::string& target, const char* base = nullptr) {
    // Never destroyed: the removal at exit reads it, and the paths handed out stay valid.
    static auto* folders = new std::set<std::filesystem::path>;
    static std::mutex* lock = new std::mutex;
    const char* temporary = std::getenv("TMPDIR");
    const std::filesystem::path made =
            std::filesystem::path(base ? base
                                       : (temporary && temporary[0] != '\0' ? temporary : "/tmp")) /
            (target + "_" + std::to_string(getpid()));
    std::lock_guard<std::mutex> guard(*lock);
    const auto known = folders->find(made);
    if (known != folders->end()) {
        return *known;
    }
    std::error_code error;
    std::filesystem::create_directories(made, error);
    if (error) {
        std::fprintf(stderr, "%s: the folder %s cannot be made: %s\n", target.c_str(), made.c_str(),
                     error.message().c_str());
        std::exit(2);
    }
    // Registered with the first folder, so that the removal runs before anything it reads goes.
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ignored;
                                          // A target may work inside its folder: it leaves the
                                          // folder before it goes.
                                          std::filesystem::current_path("/", ignored);
                                          for (const auto& path : *folders) {
                                              std::filesystem::remove_all(path, ignored);
                                          }
                                      }) == 0;
    (void)removedAtExit;
    return *folders->insert(made).first;
}

// A file of that name in the target's folder.
inline std::string File(const std::string& target, const std::string& name) {
    return (Own(target) / name).string();
}

} // namespace fuzzfolder
