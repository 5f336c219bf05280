#pragma once
// Builds packed archives: the packer tool writes the game's data with it and the tests make
// their fixtures with it. Members are written in the order they were added.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Dovra {

class PakArchiveWriter {
public:
    // Adds a member from memory. `name` is the name the reader will look up, with backslashes
    // between folders ("cfg\ui.xml"). False (and ErrorText) for a name longer than 255 bytes.
    bool AddData(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t fileTime = 0);
    bool AddData(const std::string& name, const std::string& bytes, uint64_t fileTime = 0);

    // A symbolic link met while adding a folder.
    struct FolderLink {
        std::string name;   // relative to the folder, with '/'
        std::string target; // as the link states it
        bool followed;      // false for a link to a folder, which is not walked
    };

    // Adds every regular file below `folder`, named by its own path relative to the folder with
    // backslashes, in byte order of those names, with its modification time. A link to a file
    // is stored under the link's path with the bytes it points to; links to folders are not
    // walked. Both are listed in Links(). Files are read when the archive is written.
    // Adds nothing and returns false (ErrorText names every offending file) for a broken link,
    // for two names that differ only in ASCII letter case (look-ups ignore case, so they would
    // share one member), and for a name the reader would not find by itself.
    bool AddFolder(const std::string& folder);
    const std::vector<FolderLink>& Links() const { return links_; }

    // Writes the archive; false with ErrorText when a member cannot be read or the file written.
    bool Write(const std::string& path);
    // The archive's bytes as stored, for members added from memory and from disk alike.
    bool Build(std::vector<uint8_t>& out);

    size_t MemberCount() const { return members_.size(); }
    const std::string& ErrorText() const { return error_; }

    // Modification time of a disk file as a FILETIME (0 when it cannot be read).
    static uint64_t FileTimeOf(const std::string& path);

private:
    struct Member {
        std::string name;
        std::vector<uint8_t> bytes; // when added from memory
        std::string sourcePath;     // when added from disk
        uint64_t size = 0;
        uint64_t fileTime = 0;
    };

    bool CheckName(const std::string& name);
    bool Emit(std::vector<uint8_t>* memory, std::FILE* file);

    std::vector<Member> members_;
    std::vector<FolderLink> links_;
    std::string error_;
};

} // namespace Dovra
