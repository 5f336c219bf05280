/*
 * Serves reads, seeks and wildcard searches from memory-mapped archives, and goes to the disk when
 * no member matches. MountArchive maps a file and lists its members in entries_ under upper-cased
 * names; Open, Describe and FindFirst bring the caller's name into the same form with
 * NormalizeArchivePath before they look. A member handle holds a pointer to its entry and a
 * position, and reads unscramble straight from the mapped view, so such handles must not be read
 * after the reader is destroyed. Handles with a stream are passed to the C library instead.
 */
#include "framework/base/PakInterface.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/base/PakArchiveFormat.h"
#include "framework/base/PakDirectory.h"
#include "platform/win32/DiskPath.h"

namespace Dovra {
namespace {

// The writer's MountKey folds letters the same way. The two have to agree, or names that AddFolder
// accepts could not be found here.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperCasedAscii(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        c = UpperAscii(c);
    }
    return result;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Does a name component end at `i` (a separator or the end of the name)?
bool ComponentEndsAt(const std::string& name, size_t i) {
    // The size test comes first because callers may pass a position past the last character.
    return i >= name.size() || IsSeparator(name[i]);
}

// Does `path` begin with `prefix`, letter case and the kind of separator aside?
bool StartsWithPathNoCase(const std::string& path, const std::string& prefix) {
    if (path.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = path[i];
        char b = prefix[i];
        // Both kinds of slash count as equal, so "c:\game/data" begins with "C:/Game/".
        if (IsSeparator(a) && IsSeparator(b)) {
            continue;
        }
        if (UpperAscii(a) != UpperAscii(b)) {
            return false;
        }
    }
    return true;
}

bool IsReadMode(const char* mode) {
    std::string m = UpperCasedAscii(mode);
    // Only these exact modes can be served from an archive. "r+" and the writing modes go to the
    // disk, as a mapped member cannot be changed.
    return m == "R" || m == "RB" || m == "RT";
}

// Copies member bytes out of the view, unscrambling eight at a time where it can.
void UnscrambleCopy(uint8_t* out, const uint8_t* in, size_t count) {
    // The multiplication repeats the key byte in all eight places, giving 0xF7F7F7F7F7F7F7F7. As
    // the bytes are equal, the machine's byte order does not matter.
    constexpr uint64_t kWide = 0x0101010101010101ull * kPakScrambleByte;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        // Members start at arbitrary offsets, so the word is moved with memcpy rather than read
        // through a possibly misaligned pointer. A 19-byte copy takes two words and three single
        // bytes.
        std::memcpy(&word, in + i, 8);
        word ^= kWide;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < count; ++i) {
        out[i] = in[i] ^ kPakScrambleByte;
    }
}

uint8_t MemberByte(const PakFile* file, int64_t offset) {
    const ArchiveEntry* e = file->entry;
    // There is no bounds check here: the caller must keep offset at or above 0 and below the
    // member's size.
    return e->archive->view[e->start + offset] ^ kPakScrambleByte;
}

// The next 16-bit unit of a member, low byte first; false at the end. A lone last byte is
// consumed and counts as the end.
bool NextMemberUnit(PakFile* file, uint16_t& unit) {
    const int64_t size = file->entry->size;
    // A 5-byte member yields units at 0 and 2. At position 4 a single byte is left, so the
    // position jumps to 5 and the call reports the end.
    if (file->position + 2 > size) {
        file->position = size;
        return false;
    }
    unit = static_cast<uint16_t>(MemberByte(file, file->position) |
                                 MemberByte(file, file->position + 1) << 8);
    file->position += 2;
    return true;
}

} // namespace

std::atomic<PakInterface*>& PakInterfacePointer() {
    // A local static is set up on first use, so the slot is ready even for readers built during
    // static initialisation.
    static std::atomic<PakInterface*> slot{nullptr};
    return slot;
}

PakInterface::PakInterface() {
    PakInterface* empty = nullptr;
    // The slot is taken only while it is empty, so a second reader does not displace the first. A
    // failed exchange overwrites its first argument, hence the local variable.
    PakInterfacePointer().compare_exchange_strong(empty, this);
}

PakInterface::~PakInterface() {
    PakInterface* self = this;
    // Clears the slot only if this reader holds it; destroying another reader leaves the
    // registered one in place.
    PakInterfacePointer().compare_exchange_strong(self, nullptr);
    // Entries point into the archives, so they go before the views are unmapped and the archives
    // freed.
    entries_.clear();
    for (auto& archive : archives_) {
        win32::UnmapViewOfFile(archive->view);
        win32::CloseHandle(archive->mapping);
        win32::CloseHandle(archive->file);
    }
    archives_.clear();
}

bool PakInterface::MountArchive(const std::string& path, bool optional) {
    // Each attempt leaves a note, successful or not. Its state starts as Missing, turns to Damaged
    // once the file opens, and becomes Mounted when the directory has parsed, so an early return
    // leaves the right verdict behind.
    mountNotes_.push_back(MountNote{path, MountState::Missing, nullptr, optional});
    win32::HANDLE file =
            win32::CreateFileA(path.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                               win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win32::INVALID_HANDLE_VALUE) {
        return false;
    }
    win32::DWORD high = 0;
    win32::DWORD low = win32::GetFileSize(file, &high);
    // The size arrives in two halves: high 1 and low 1073741824 make 5368709120 bytes.
    uint64_t size = uint64_t(high) << 32 | low;
    win32::HANDLE mapping =
            win32::CreateFileMappingA(file, nullptr, win32::PAGE_READONLY, 0, 0, nullptr);
    mountNotes_.back().state = MountState::Damaged;
    if (!mapping) {
        win32::CloseHandle(file);
        return false;
    }
    const void* view = win32::MapViewOfFile(mapping, win32::FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        win32::CloseHandle(mapping);
        win32::CloseHandle(file);
        return false;
    }
    auto archive = std::make_unique<MountedArchive>();
    archive->file = file;
    archive->mapping = mapping;
    archive->view = static_cast<const uint8_t*>(view);
    archive->size = size;
    // The archive object lives on the heap, so this pointer stays valid when archives_ grows. From
    // here on the destructor releases the view and handles, and the failure return below needs no
    // clean-up.
    const MountedArchive* mounted = archive.get();
    archives_.push_back(std::move(archive));
    mountNotes_.back().archive = mounted;

    // The archive file itself is readable under its own path, header and directory included.
    ArchiveEntry& own = entries_[UpperCasedAscii(path)];
    // The entry starts at 0 and spans the whole file. Its bytes are unscrambled on reading like
    // those of any member.
    own = ArchiveEntry{mounted, path, 0, 0, static_cast<int64_t>(size)};

    PakDirectory directory;
    // A damaged archive stays mapped and readable under its own path, but none of its members are
    // listed.
    if (!directory.Parse(mounted->view, size)) {
        return false;
    }
    mountNotes_.back().state = MountState::Mounted;
    for (const PakDirectoryEntry& record : directory.Entries()) {
        // An existing key is reused and overwritten, so a later record replaces an earlier one,
        // within one archive as well as across mounts.
        ArchiveEntry& entry = entries_[UpperCasedAscii(record.name)];
        entry = ArchiveEntry{mounted, record.name, record.fileTime,
                             static_cast<int64_t>(record.start), static_cast<int64_t>(record.size)};
    }
    return true;
}

// Builds the key in one pass, writing into it and trimming it for ".." components.
// "a/./b/../c.txt" grows to "A\", skips the dot, reaches "A\B\", falls back to "A\" and ends as
// "A\C.TXT".
std::string PakInterface::NormalizeArchivePath(const std::string& name) {
    size_t from = 0;
    const bool absolute =
            (name.size() >= 2 && name[1] == ':') || (!name.empty() && IsSeparator(name[0]));
    if (absolute) {
        std::error_code ec;
        std::string current = std::filesystem::current_path(ec).string();
        if (!ec && !current.empty()) {
            // The closing separator keeps the folder "/game" from matching a path such as
            // "/gamedata/x".
            if (!IsSeparator(current.back())) {
                current += '/';
            }
            // An absolute path outside the current folder is kept whole, so "/other/x" gives
            // "\OTHER\X". The same happens when the current folder cannot be read.
            if (StartsWithPathNoCase(name, current)) {
                from = current.size();
            }
        }
    }
    std::string key;
    key.reserve(name.size() - from);
    bool afterSeparator = false;
    for (size_t i = from; i < name.size(); ++i) {
        const char c = name[i];
        if (IsSeparator(c)) {
            // A run of separators writes one backslash: "cfg//ui.xml" becomes "CFG\UI.XML".
            if (!afterSeparator) {
                key += '\\';
            }
            afterSeparator = true;
        } else if (c == '.' && (afterSeparator || i == from) && ComponentEndsAt(name, i + 1)) {
            // A "." component names the folder it is in: nothing is written, and the separator
            // after it writes nothing either.
            afterSeparator = true;
        } else if (c == '.' && afterSeparator && i + 1 < name.size() && name[i + 1] == '.' &&
                   ComponentEndsAt(name, i + 2)) {
            // Skips the second dot. Going up from an empty key changes nothing, so "a/../../b"
            // gives "B". A ".." at the very start does not get here, since no separator came
            // before it, and is copied as plain text.
            ++i;
            // Step back over the last separator written and the component before it.
            if (!key.empty() && key.back() == '\\') {
                key.pop_back();
            }
            while (!key.empty() && key.back() != '\\') {
                key.pop_back();
            }
        } else {
            key += UpperAscii(c);
            afterSeparator = false;
        }
    }
    return key;
}

const ArchiveEntry* PakInterface::FindEntry(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::string PakInterface::Describe(const std::string& name) const {
    std::error_code error;
    auto absolute = [&](const std::string& path) {
        // If the path cannot be made absolute, the text is used as it was given.
        const std::filesystem::path full = std::filesystem::absolute(path, error);
        return error ? path : full.lexically_normal().string();
    };
    if (const ArchiveEntry* entry = FindEntry(NormalizeArchivePath(name))) {
        for (const MountNote& note : mountNotes_) {
            // Notes of archives that never opened hold a null pointer and so cannot match an
            // entry.
            if (note.archive == entry->archive) {
                return "in " + note.path + " (" + absolute(note.path) + ")";
            }
        }
        return "in an archive";
    }
    if (mountNotes_.empty()) {
        return "on the disk (" + absolute(".") + ")";
    }
    // The problems are left out of the archive list because they are appended here with a lead of
    // their own.
    return "not in " + DescribeArchives(false) + " nor on the disk" + ArchiveProblems(", where ");
}

std::string PakInterface::DescribeArchives(bool withProblems) const {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    std::string names;
    for (const MountNote& note : mountNotes_) {
        names += (names.empty() ? "" : ", ") + note.path;
    }
    return names + " (in " + (error ? std::string(".") : folder.string()) + ")" +
           (withProblems ? ArchiveProblems("; ") : std::string());
}

std::string PakInterface::ArchiveProblems(const std::string& lead) const {
    std::string problems;
    for (const MountNote& note : mountNotes_) {
        // A missing optional archive is no problem, but a damaged one is reported even if
        // optional. With the lead ", where " the text may read ", where a.pak is damaged and b.pak
        // is missing".
        if (note.state == MountState::Damaged ||
            (note.state == MountState::Missing && !note.optional)) {
            problems += (problems.empty() ? lead : std::string(" and ")) + note.path +
                        (note.state == MountState::Missing ? " is missing" : " is damaged");
        }
    }
    return problems;
}

PakFile* PakInterface::OpenWide(const char16_t*, const char16_t*) { return nullptr; }

PakFile* PakInterface::Open(const char* name, const char* mode) {
    if (!name || !mode) {
        return nullptr;
    }
    if (IsReadMode(mode)) {
        // Members come before disk files: a disk file with the same key is not reached in a read
        // mode.
        if (const ArchiveEntry* entry = FindEntry(NormalizeArchivePath(name))) {
            auto* file = new PakFile;
            file->entry = entry;
            return file;
        }
    }
    // The disk gets the caller's own spelling, not the upper-cased key.
    std::FILE* stream = win32::OpenDiskFile(name, mode);
    if (!stream) {
        return nullptr;
    }
    auto* file = new PakFile;
    file->stream = stream;
    return file;
}

int PakInterface::Close(PakFile* file) {
    if (!file) {
        return -1;
    }
    // A member handle has nothing more to release, as its bytes belong to the mounted archive.
    if (file->stream) {
        std::fclose(file->stream);
    }
    delete file;
    return 0;
}

int PakInterface::Seek(PakFile* file, long offset, int origin) {
    if (!file) {
        return -1;
    }
    if (file->stream) {
        return std::fseek(file->stream, offset, origin);
    }
    const int64_t size = file->entry->size;
    int64_t base = 0;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = file->position;
        break;
    case SEEK_END:
        base = size;
        break; // counts from the end as on disk
    default:
        return 0;
    }
    int64_t position = 0;
    // The sum can overflow in one direction only, given by the sign of offset, so it is pinned to
    // the nearer end.
    if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &position)) {
        position = offset < 0 ? 0 : size;
    }
    // Keeps the position between 0 and size, which the subtraction in Read relies on. In a
    // 100-byte member, moving 20 on from 90 stops at 100, and seeking to -5 stops at 0; both
    // return 0.
    file->position = position < 0 ? 0 : (position > size ? size : position);
    return 0;
}

long PakInterface::Tell(PakFile* file) {
    if (!file) {
        return -1;
    }
    if (file->stream) {
        return std::ftell(file->stream);
    }
    return static_cast<long>(file->position);
}

size_t PakInterface::Read(void* buffer, size_t elementSize, size_t count, PakFile* file) {
    // An element size of 0 would cause a division by zero in the final return.
    if (!file || !buffer || elementSize == 0) {
        return 0;
    }
    if (file->stream) {
        return std::fread(buffer, elementSize, count, file->stream);
    }
    const uint64_t left = static_cast<uint64_t>(file->entry->size - file->position);
    size_t bytes = 0;
    // A request too large to multiply is cut to what is left. With 10 bytes left, ten elements of
    // 4 copy all 10 bytes, return 2 whole elements and leave the position at the end.
    if (__builtin_mul_overflow(elementSize, count, &bytes) || bytes > left) {
        bytes = static_cast<size_t>(left);
    }
    const ArchiveEntry* e = file->entry;
    UnscrambleCopy(static_cast<uint8_t*>(buffer), e->archive->view + e->start + file->position,
                   bytes);
    file->position += static_cast<int64_t>(bytes);
    return bytes / elementSize;
}

int PakInterface::GetChar(PakFile* file) {
    if (!file) {
        return EOF;
    }
    if (file->stream) {
        return std::fgetc(file->stream);
    }
    while (file->position < file->entry->size) {
        const uint8_t c = MemberByte(file, file->position++);
        // Carriage returns are dropped whatever mode the member was opened in, so "a\r\nb" comes
        // out as a, newline, b. Read does not do this and returns the raw bytes.
        if (c != 13) {
            return c;
        }
    }
    return EOF;
}

uint16_t PakInterface::GetWideChar(PakFile* file) {
    if (!file) {
        return 0xFFFF;
    }
    if (file->stream) {
        return StreamGetWideChar(file->stream);
    }
    uint16_t unit = 0;
    while (NextMemberUnit(file, unit)) {
        if (unit != 13) {
            return unit;
        }
    }
    return 0xFFFF;
}

int PakInterface::UngetChar(int c, PakFile* file) {
    if (!file) {
        return EOF;
    }
    if (file->stream) {
        return std::ungetc(c, file->stream);
    }
    // For a member this only steps back one byte. The character c is not stored, so the next read
    // returns the member's own byte.
    if (file->position > 0) {
        --file->position;
    }
    return c;
}

char* PakInterface::GetLine(char* buffer, int size, PakFile* file) {
    if (!file || !buffer || size <= 0) {
        return nullptr;
    }
    if (file->stream) {
        return std::fgets(buffer, size, file->stream);
    }
    int stored = 0;
    // One place is kept for the terminator; with size 1 the loop does not run and the line is
    // empty.
    while (stored < size - 1) {
        if (file->position >= file->entry->size) {
            // The end before any stored character gives null, while a last line without a newline
            // is still returned.
            if (stored == 0) {
                return nullptr;
            }
            break;
        }
        const uint8_t c = MemberByte(file, file->position++);
        if (c == 13) {
            continue;
        }
        buffer[stored++] = static_cast<char>(c);
        // The newline is kept in the buffer, as fgets does.
        if (c == 10) {
            break;
        }
    }
    buffer[stored] = 0;
    return buffer;
}

char16_t* PakInterface::GetWideLine(char16_t* buffer, int size, PakFile* file) {
    if (!file || !buffer || size <= 0) {
        return nullptr;
    }
    if (file->stream) {
        return StreamGetWideLine(buffer, size, file->stream);
    }
    int stored = 0;
    // size counts 16-bit units, not bytes, and the terminator takes one of them.
    while (stored < size - 1) {
        uint16_t unit = 0;
        if (!NextMemberUnit(file, unit)) {
            if (stored == 0) {
                return nullptr;
            }
            break;
        }
        if (unit == 13) {
            continue;
        }
        buffer[stored++] = static_cast<char16_t>(unit);
        if (unit == 10) {
            break;
        }
    }
    buffer[stored] = 0;
    return buffer;
}

int PakInterface::AtEnd(PakFile* file) {
    if (!file) {
        return 1;
    }
    if (file->stream) {
        return std::feof(file->stream);
    }
    return file->position >= file->entry->size ? 1 : 0;
}

uint16_t PakInterface::StreamGetWideChar(std::FILE* stream) {
    if (!stream) {
        return 0xFFFF;
    }
    const int low = std::fgetc(stream);
    if (low == EOF) {
        return 0xFFFF;
    }
    // A lone last byte counts as the end. Carriage returns are not filtered here, unlike in
    // GetWideChar for members.
    const int high = std::fgetc(stream);
    if (high == EOF) {
        return 0xFFFF;
    }
    return static_cast<uint16_t>(low | high << 8);
}

char16_t* PakInterface::StreamGetWideLine(char16_t* buffer, int size, std::FILE* stream) {
    if (!buffer || size <= 0 || !stream) {
        return nullptr;
    }
    int stored = 0;
    while (stored < size - 1) {
        const int low = std::fgetc(stream);
        // Once the low byte has hit the end, the stream is not read again; either byte missing
        // ends the line.
        const int high = low == EOF ? EOF : std::fgetc(stream);
        if (high == EOF) {
            if (stored == 0) {
                return nullptr;
            }
            break;
        }
        const char16_t unit = static_cast<char16_t>(low | high << 8);
        buffer[stored++] = unit;
        if (unit == 10) {
            break;
        }
    }
    buffer[stored] = 0;
    return buffer;
}

bool PakInterface::FindInArchives(PakFindState& state, win32::WIN32_FIND_DATAA* found) {
    auto it = entries_.begin();
    // A search resumes just after the last key it reported, so it keeps a key rather than an
    // iterator between calls.
    if (!state.lastKey.empty()) {
        it = entries_.find(state.lastKey);
        if (it == entries_.end()) {
            return false;
        }
        ++it;
    }
    const size_t star = state.pattern.find('*');
    // Without a star nothing matches here, and the callers go on to the disk.
    if (star == std::string::npos) {
        return false;
    }
    const std::string prefix = state.pattern.substr(0, star);
    // Only the first star is a wildcard; another one in the suffix is compared as a plain
    // character. "CFG\*.XML" splits into "CFG\" and ".XML".
    const std::string suffix = state.pattern.substr(star + 1);
    for (; it != entries_.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const bool suffixMatches =
                suffix.empty() || suffix == ".*" ||
                (key.size() >= suffix.size() &&
                 key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0);
        if (!suffixMatches) {
            continue;
        }
        const ArchiveEntry& entry = it->second;
        if (found) {
            // A backslash among the key's last characters (as many as the suffix has) marks a
            // member of a subfolder.
            const size_t tail = std::min(suffix.size(), key.size());
            const bool inSubfolder = key.find('\\', key.size() - tail) != std::string::npos;
            found->dwFileAttributes = inSubfolder ? win32::FILE_ATTRIBUTE_DIRECTORY : 0;
            // The reported name comes from the stored entry, so it keeps its letter case, and just
            // the part after the last backslash is given.
            const size_t slash = entry.name.find_last_of('\\');
            const std::string shortName =
                    slash == std::string::npos ? entry.name : entry.name.substr(slash + 1);
            std::memset(found->cFileName, 0, sizeof(found->cFileName));
            // A long name is cut one short of the array, so the zero written by memset still ends
            // it.
            std::memcpy(found->cFileName, shortName.data(),
                        std::min(shortName.size(), sizeof(found->cFileName) - 1));
            win32::FILETIME time;
            time.dwLowDateTime = static_cast<win32::DWORD>(entry.fileTime);
            time.dwHighDateTime = static_cast<win32::DWORD>(entry.fileTime >> 32);
            // The archive holds one time per member, so it stands for all three.
            found->ftCreationTime = time;
            found->ftLastAccessTime = time;
            found->ftLastWriteTime = time;
            found->nFileSizeLow = static_cast<win32::DWORD>(entry.size);
        }
        state.lastKey = key;
        return true;
    }
    return false;
}

intptr_t PakInterface::FindFirst(const char* pattern, win32::WIN32_FIND_DATAA* found) {
    if (!pattern) {
        return -1;
    }
    auto* state = new PakFindState;
    state->pattern = NormalizeArchivePath(pattern);
    if (FindInArchives(*state, found)) {
        // The search handle is the state's own address, so it must be given to EndFind to be
        // freed.
        return reinterpret_cast<intptr_t>(state);
    }
    state->diskSearch = win32::FindFirstFileA(state->pattern.c_str(), found);
    if (state->diskSearch == win32::INVALID_HANDLE_VALUE) {
        delete state;
        return -1;
    }
    return reinterpret_cast<intptr_t>(state);
}

bool PakInterface::FindNext(intptr_t search, win32::WIN32_FIND_DATAA* found) {
    if (search == -1 || search == 0) {
        return false;
    }
    auto* state = reinterpret_cast<PakFindState*>(search);
    // Once the disk search has begun, the archives are not asked again.
    if (state->diskSearch != win32::INVALID_HANDLE_VALUE) {
        return win32::FindNextFileA(state->diskSearch, found) != 0;
    }
    if (FindInArchives(*state, found)) {
        return true;
    }
    // The archives are used up, so this call opens the disk search and fetches its first result at
    // once. A file present in both places is reported twice.
    state->diskSearch = win32::FindFirstFileA(state->pattern.c_str(), found);
    return state->diskSearch != win32::INVALID_HANDLE_VALUE;
}

bool PakInterface::EndFind(intptr_t search) {
    if (search == -1 || search == 0) {
        return false;
    }
    auto* state = reinterpret_cast<PakFindState*>(search);
    // A search that never left the archives has no disk handle to close.
    if (state->diskSearch != win32::INVALID_HANDLE_VALUE) {
        win32::FindClose(state->diskSearch);
    }
    delete state;
    return true;
}

} // namespace Dovra
