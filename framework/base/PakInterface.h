#pragma once
// The archive reader. Rules:
// - Archives are mapped read-only once and never copied; a member is read straight from the view,
//   unscrambling on the way.
// - Names are looked up by key: separators collapsed to one '\', a component that is exactly ".."
//   steps back (except at the very start of the name), a "." component is dropped, ASCII letters
//   upper-cased (NormalizeArchivePath). Any other component, "..x" included, is a name. A name
//   that an archive holds is served from it, any other name from the disk; write and append modes
//   always go to the disk.
// - An archive mounted later replaces the members of the same name of the earlier ones, so
//   "mod.pak" overrides "data.pak", which overrides "loc.pak"; within one archive the later record
//   wins.
// - Every archive is checked when it is mounted (magic, version, complete directory, every member
//   inside the file). A damaged archive adds no member and nothing is ever read outside a file.
// - Members answer like disk files, with two differences kept on purpose: GetChar, GetWideChar and
//   the line readers skip carriage returns, and Seek clamps to the member.
// - The first reader made registers itself in the process-wide slot (FindPakInterface) until
//   it is deleted. Mounting happens before any file is opened; after that the reader is only
//   read, so threads may open and read files at once, each through its own PakFile.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/PakFile.h"
#include "framework/base/PakInterfaceBase.h"

namespace Dovra {

// One mapped archive file; owns the file handle, the mapping and the view.
struct MountedArchive {
    win32::HANDLE file = win32::INVALID_HANDLE_VALUE;
    win32::HANDLE mapping = nullptr;
    const uint8_t* view = nullptr;
    uint64_t size = 0;
};

struct ArchiveEntry {
    const MountedArchive* archive = nullptr;
    std::string name;      // as stored, in its stored case
    uint64_t fileTime = 0; // FILETIME
    int64_t start = 0;     // offset of the member within the mapped file
    int64_t size = 0;
};

// One running search.
struct PakFindState {
    win32::HANDLE diskSearch = win32::INVALID_HANDLE_VALUE; // set once the archives are done
    std::string lastKey;                                    // empty before the first match
    std::string pattern;                                    // normalised
};

class PakInterface : public PakInterfaceBase {
public:
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps one archive and adds its members. False when the file cannot be opened or mapped, or
    // when it is damaged; a damaged archive that could be mapped stays readable as a whole under
    // its own path, but contributes no member. An `optional` archive's absence goes unmentioned
    // in Describe.
    bool MountArchive(const std::string& path, bool optional = false);

    PakFile* OpenWide(const char16_t* name, const char16_t* mode) override;
    PakFile* Open(const char* name, const char* mode) override;
    int Close(PakFile* file) override;
    int Seek(PakFile* file, long offset, int origin) override;
    long Tell(PakFile* file) override;
    size_t Read(void* buffer, size_t elementSize, size_t count, PakFile* file) override;
    int GetChar(PakFile* file) override;
    uint16_t GetWideChar(PakFile* file) override;
    int UngetChar(int c, PakFile* file) override;
    char16_t* GetWideLine(char16_t* buffer, int size, PakFile* file) override;
    char* GetLine(char* buffer, int size, PakFile* file) override;
    int AtEnd(PakFile* file) override;
    intptr_t FindFirst(const char* pattern, win32::WIN32_FIND_DATAA* found) override;
    bool FindNext(intptr_t search, win32::WIN32_FIND_DATAA* found) override;
    bool EndFind(intptr_t search) override;

    // The lookup key of a requested name (see the rules above). An absolute path inside the
    // current directory loses that prefix.
    static std::string NormalizeArchivePath(const std::string& name);

    // Wide text on disk is 16-bit little-endian units: one unit, 0xFFFF at the end.
    static uint16_t StreamGetWideChar(std::FILE* stream);
    static char16_t* StreamGetWideLine(char16_t* buffer, int size, std::FILE* stream);

    // The entry a key maps to, null when no archive holds it.
    const ArchiveEntry* FindEntry(const std::string& key) const;

    // Where a file of that name comes from, for messages to the player: "in data.pak
    // (/games/tovina/data.pak)" when an archive holds it; otherwise the archives it was looked for
    // in, with the folder and those missing or damaged, and the disk.
    std::string Describe(const std::string& name) const;
    // The archives asked for and the folder they were looked for in, with those missing or
    // damaged: "loc.pak, data.pak, mod.pak (in /games/tovina); data.pak is damaged".
    std::string DescribeArchives(bool withProblems = true) const;

private:
    // The archives missing (unless optional) or damaged, after `lead`; "" when none.
    std::string ArchiveProblems(const std::string& lead) const;
    bool FindInArchives(PakFindState& state, win32::WIN32_FIND_DATAA* found);

    // Every archive asked for, in order, as it was found.
    enum class MountState { Missing, Damaged, Mounted };
    struct MountNote {
        std::string path;
        MountState state = MountState::Missing;
        const MountedArchive* archive = nullptr;
        bool optional = false; // its absence is no problem worth a word
    };
    std::vector<MountNote> mountNotes_;
    std::vector<std::unique_ptr<MountedArchive>> archives_;
    std::map<std::string, ArchiveEntry> entries_;
};

// The process-wide slot of the registered reader (null when none is registered).
std::atomic<PakInterface*>& PakInterfacePointer();

} // namespace Dovra
