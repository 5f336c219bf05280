// The crash reporter the crash handler starts (framework/diag/CrashReporter.h):
//   crashreport --crash-record RECORD_FD STATUS_FD
#include <cstdlib>
#include <cstring>

#include "framework/diag/CrashReporter.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "--crash-record") != 0) {
        return 2;
    }
    return Dovra::RunCrashReporter(std::atoi(argv[2]), std::atoi(argv[3]));
}
