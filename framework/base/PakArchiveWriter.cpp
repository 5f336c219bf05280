#include "framework/base/PakArchiveWriter.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "framework/base/PakArchiveFormat.h"

namespace Dovra {
namespace {

namespace fs = std::filesystem;

// Scrambles and sends bytes either into memory or into a file.
class Sink {
public:
    Sink(std::vector<uint8_t>* memory, std::FILE* file) : memory_(memory), file_(file) {}

    bool Put(const uint8_t* bytes, size_t count) {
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
    auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    constexpr int64_t kEpochDelta = 11644473600LL * 10000000LL; // 1601 to 1970 in 100 ns
    return ticks + kEpochDelta > 0 ? static_cast<uint64_t>(ticks + kEpochDelta) : 0;
}

bool PakArchiveWriter::AddFolder(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error_ = "not a folder: " + folder;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> files; // name, disk path
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        std::string name = fs::relative(it->path(), folder, ec).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        files.emplace_back(name, it->path().string());
    }
    if (ec) {
        error_ = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& [name, path] : files) {
        if (!CheckName(name)) {
            return false;
        }
        uint64_t size = fs::file_size(path, ec);
        if (ec || size > 0xFFFFFFFFull) {
            error_ = "cannot take " + path;
            return false;
        }
        Member member;
        member.name = name;
        member.sourcePath = path;
        member.size = size;
        member.fileTime = FileTimeOf(path);
        members_.push_back(std::move(member));
    }
    return true;
}

bool PakArchiveWriter::Emit(std::vector<uint8_t>* memory, std::FILE* file) {
    Sink out(memory, file);
    bool ok = out.PutU32(kPakMagic) && out.PutU32(kPakVersion);
    for (const Member& m : members_) {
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
    if (!ok) {
        fs::remove(temp, ec);
    }
    return ok;
}

} // namespace Dovra
