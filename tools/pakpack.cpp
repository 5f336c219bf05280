// Packs a folder into an archive that the game's archive reader mounts:
//   pakpack FOLDER ARCHIVE
// Every regular file below FOLDER becomes a member named by its relative path with backslashes.
#include <cstdio>
#include <string>

#include "framework/base/PakArchiveWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER ARCHIVE\n", argv[0]);
        return 2;
    }
    Dovra::PakArchiveWriter writer;
    if (!writer.AddFolder(argv[1]) || !writer.Write(argv[2])) {
        std::fprintf(stderr, "%s: %s\n", argv[0], writer.ErrorText().c_str());
        return 1;
    }
    std::printf("%s: %zu members\n", argv[2], writer.MemberCount());
    return 0;
}
