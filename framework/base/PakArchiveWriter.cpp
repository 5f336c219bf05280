/*
 * Gathers members from memory or from a folder and turns them into one scrambled archive. Adding
 * only queues a record in members_; the bytes of disk files are read later, when Emit runs for
 * Build (into a vector) or Write (into a temporary file). Emit walks the same list twice,
 * directory first and contents second, so the size promised in the first pass has to match the
 * bytes sent in the second. Failures return false and leave the reason in error_.
 */
#include "framework/base/PakArchiveWriter.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "framework/base/PakArchiveFormat.h"
#include "framework/base/PakInterface.h"

namespace Dovra {
namespace {

namespace fs = std::filesystem;

// Scrambles and sends bytes either into memory or into a file.
class Sink {
public:
    // Neither target is owned, and a null one is skipped: Build passes just the vector, Write just
    // the file.
    Sink(std::vector<uint8_t>* memory, std::FILE* file) : memory_(memory), file_(file) {}

    bool Put(const uint8_t* bytes, size_t count) {
        // Scrambling happens in a local copy, so the caller's bytes stay untouched. 40000 bytes go
        // out in chunks of 16384, 16384 and 7232.
        uint8_t chunk[16384];
        while (count > 0) {
            size_t n = std::min(count, sizeof(chunk));
            for (size_t i = 0; i < n; ++i) {
                chunk[i] = bytes[i] ^ kPakScrambleByte;
            }
            if (memory_) {
                memory_->insert(memory_->end(), chunk, chunk + n);
            }
            if (file_ && std::fwrite(chunk, 1, n, file_) != n) {
                return false;
            }
            bytes += n;
            count -= n;
        }
        return true;
    }

    bool PutU8(uint8_t value) { return Put(&value, 1); }

    bool PutU32(uint32_t value) {
        // Low byte first whatever the machine's own order: kPakMagic leaves as C0 4A C0 BA, and
        // Put then stores 37 BD 37 4D.
        uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
        return Put(b, 4);
    }

private:
    std::vector<uint8_t>* memory_;
    std::FILE* file_;
};

} // namespace

bool PakArchiveWriter::CheckName(const std::string& name) {
    // The directory keeps the name length in one byte. A 256-byte name would pass through the cast
    // in Emit as length 0 and shift every field after it.
    if (name.size() > static_cast<size_t>(kPakMaxNameLength)) {
        error_ = "name longer than 255 bytes: " + name.substr(0, 40) + "...";
        return false;
    }
    return true;
}

bool PakArchiveWriter::AddData(const std::string& name, const std::vector<uint8_t>& bytes,
                               uint64_t fileTime) {
    if (!CheckName(name)) {
        return false;
    }
    // The size field is 32 bits wide, so exactly 0xFFFFFFFF bytes still fit and one more would
    // wrap to 0.
    if (bytes.size() > 0xFFFFFFFFull) {
        error_ = "member larger than 4 GB: " + name;
        return false;
    }
    Member member;
    member.name = name;
    member.bytes = bytes;
    member.size = bytes.size();
    member.fileTime = fileTime;
    members_.push_back(std::move(member));
    return true;
}

bool PakArchiveWriter::AddData(const std::string& name, const std::string& bytes,
                               uint64_t fileTime) {
    return AddData(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), fileTime);
}

uint64_t PakArchiveWriter::FileTimeOf(const std::string& path) {
    std::error_code ec;
    auto written = fs::last_write_time(path, ec);
    if (ec) {
        return 0;
    }
    // The epoch of file_clock is up to the library, so the time is first moved to the system
    // clock, which counts from 1970.
    auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    constexpr int64_t kEpochDelta = 11644473600LL * 10000000LL; // 1601 to 1970 in 100 ns
    // One second after the start of 1970 is 10000000 ticks and becomes 116444736010000000. Times
    // at or before the start of 1601 give 0, the same value as an unreadable file.
    return ticks + kEpochDelta > 0 ? static_cast<uint64_t>(ticks + kEpochDelta) : 0;
}

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The key the reader files a stored name under when it mounts the archive.
std::string MountKey(const std::string& storedName) {
    // This has to fold names just as MountArchive does, ASCII letters and nothing else, or the
    // duplicate check in AddFolder would compare the wrong keys.
    std::string key = storedName;
    for (char& c : key) {
        c = UpperAscii(c);
    }
    return key;
}

} // namespace

// Works in three steps: list the tree, check all the names, then queue the members. Problems with
// links and names are collected in one string instead of stopping at the first, so a single run
// reports them together.
bool PakArchiveWriter::AddFolder(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error_ = "not a folder: " + folder;
        return false;
    }
    const fs::path root(folder);
    struct Found {
        std::string name;     // as stored: relative to the folder, with backslashes
        std::string diskName; // relative to the folder, as on the disk
        std::string path;     // where the bytes are read from (a link is read through)
    };
    std::vector<Found> files;
    std::vector<FolderLink> links;
    std::string problems;
    auto it = fs::recursive_directory_iterator(root, ec);
    for (; !ec && it != fs::end(it); it.increment(ec)) {
        // The entry's own path relative to the folder, never the path of what a link points to.
        const std::string diskName = it->path().lexically_relative(root).generic_string();
        std::error_code statusError;
        // symlink_status looks at the link itself; a plain status call would follow it and hide
        // that the entry is a link.
        const fs::file_status own = it->symlink_status(statusError);
        if (statusError) {
            problems += "cannot read " + diskName + ": " + statusError.message() + "\n";
            continue;
        }
        if (fs::is_symlink(own)) {
            std::error_code linkError;
            const std::string target = fs::read_symlink(it->path(), linkError).string();
            const fs::file_status pointed = fs::status(it->path(), linkError);
            if (linkError || !fs::exists(pointed)) {
                problems += "broken link: " + diskName + " -> " + target + "\n";
                continue;
            }
            // The iterator does not enter linked folders by default, so a link pointing back up
            // the tree cannot make the walk endless.
            if (fs::is_directory(pointed)) {
                links.push_back({diskName, target, false});
                continue;
            }
            if (!fs::is_regular_file(pointed)) {
                continue;
            }
            // A link to a file goes on to the code below and is queued like an ordinary file,
            // besides being listed.
            links.push_back({diskName, target, true});
        } else if (!fs::is_regular_file(own)) {
            // Plain folders end up here as well. They get no record of their own, so an empty
            // folder leaves no trace in the archive.
            continue;
        }
        std::string name = diskName;
        std::replace(name.begin(), name.end(), '/', '\\');
        files.push_back({name, diskName, it->path().string()});
    }
    // An error while stepping also ends the loop above, so a partial listing is turned down here
    // before anything is queued.
    if (ec) {
        error_ = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // The order in which a disk lists its files is not fixed; sorting makes the member order
    // depend on the names alone.
    std::sort(files.begin(), files.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    // Look-ups ignore letter case, so two names that differ only in it would share one member.
    std::map<std::string, const Found*> byKey;
    for (const Found& f : files) {
        // emplace keeps the first file when the key is taken, so `at` still points to the earlier
        // of the two names. The stored pointers stay valid because files is not changed after the
        // sort.
        auto [at, added] = byKey.emplace(MountKey(f.name), &f);
        if (!added) {
            problems += "names differ only in letter case: " + at->second->diskName + " and " +
                        f.diskName + "\n";
        }
        // On a disk that allows backslashes in file names, a file called "x\.\y" would be mounted
        // as "X\.\Y" but looked up as "X\Y", and never found.
        if (PakInterface::NormalizeArchivePath(f.name) != MountKey(f.name)) {
            problems += "cannot be looked up by its own name: " + f.diskName + "\n";
        }
    }
    if (!problems.empty()) {
        problems.pop_back();
        error_ = problems;
        return false;
    }
    for (const Found& f : files) {
        if (!CheckName(f.name)) {
            return false;
        }
        uint64_t size = fs::file_size(f.path, ec);
        if (ec || size > 0xFFFFFFFFull) {
            error_ = "cannot take " + f.path;
            return false;
        }
        Member member;
        member.name = f.name;
        member.sourcePath = f.path;
        member.size = size;
        member.fileTime = FileTimeOf(f.path);
        members_.push_back(std::move(member));
    }
    links_.insert(links_.end(), links.begin(), links.end());
    return true;
}

bool PakArchiveWriter::Emit(std::vector<uint8_t>* memory, std::FILE* file) {
    Sink out(memory, file);
    bool ok = out.PutU32(kPakMagic) && out.PutU32(kPakVersion);
    for (const Member& m : members_) {
        // After the first failed write the leading `ok &&` skips everything that follows. The
        // casts lose nothing because names and sizes were checked when the member was added. The
        // time goes out low half first, as PakDirectory reads it.
        ok = ok && out.PutU8(0) && out.PutU8(static_cast<uint8_t>(m.name.size())) &&
             out.Put(reinterpret_cast<const uint8_t*>(m.name.data()), m.name.size()) &&
             out.PutU32(static_cast<uint32_t>(m.size)) &&
             out.PutU32(static_cast<uint32_t>(m.fileTime)) &&
             out.PutU32(static_cast<uint32_t>(m.fileTime >> 32));
    }
    ok = ok && out.PutU8(kPakEndOfDirectory);
    if (!ok) {
        error_ = "cannot write the directory";
        return false;
    }
    for (const Member& m : members_) {
        // An empty sourcePath marks a member added from memory.
        if (m.sourcePath.empty()) {
            if (!out.Put(m.bytes.data(), m.bytes.size())) {
                error_ = "cannot write " + m.name;
                return false;
            }
            continue;
        }
        // The size in the directory was taken when the folder was listed; it must still hold.
        std::FILE* in = std::fopen(m.sourcePath.c_str(), "rb");
        if (!in) {
            error_ = "cannot read " + m.sourcePath;
            return false;
        }
        uint8_t buffer[65536];
        uint64_t left = m.size;
        while (left > 0) {
            size_t n = std::fread(buffer, 1, std::min<uint64_t>(left, sizeof(buffer)), in);
            // left drops only after a successful Put, so a file that has shrunk, a read error and
            // a failed write all leave it above zero and are reported below.
            if (n == 0 || !out.Put(buffer, n)) {
                break;
            }
            left -= n;
        }
        std::fclose(in);
        if (left != 0) {
            error_ = "file changed or unreadable while packing: " + m.sourcePath;
            return false;
        }
    }
    return true;
}

bool PakArchiveWriter::Build(std::vector<uint8_t>& out) {
    out.clear();
    return Emit(&out, nullptr);
}

bool PakArchiveWriter::Write(const std::string& path) {
    // Write beside the target and rename, so a failed run never leaves half an archive.
    std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        error_ = "cannot create " + temp;
        return false;
    }
    bool ok = Emit(nullptr, file);
    // The close comes first in the expression so that it runs even after a failed Emit. It also
    // flushes buffered bytes, so a full disk may show up only here.
    ok = (std::fclose(file) == 0) && ok;
    std::error_code ec;
    if (ok) {
        fs::rename(temp, path, ec);
        if (ec) {
            error_ = "cannot write " + path + ": " + ec.message();
            ok = false;
        }
    } else if (error_.empty()) {
        error_ = "cannot write " + path;
    }
    // The message is already built, so reusing ec for the removal loses nothing.
    if (!ok) {
        fs::remove(temp, ec);
    }
    return ok;
}

} // namespace Dovra
