// Packs a folder into an archive that the game's archive reader mounts:
//   pakpack FOLDER ARCHIVE
// Every regular file below FOLDER becomes a member named by its own relative path with
// backslashes; a link to a file is stored under the link's path with the bytes it points to.
// The links followed, and the links to folders left out, are listed. A folder the reader could
// not serve file by file (names that differ only in letter case, a broken link) is refused with
// every offending name and exit status 1.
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
    for (const auto& link : writer.Links()) {
        std::printf("%s: %s -> %s\n", link.followed ? "followed link" : "left out link to a folder",
                    link.name.c_str(), link.target.c_str());
    }
    std::printf("%s: %zu members\n", argv[2], writer.MemberCount());
    return 0;
}
