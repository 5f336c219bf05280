/*
 * The Put helpers append to a growing byte vector, low byte first for RIFF fields and high byte
 * first for AU fields. The builders nest from the inside out: sample bytes go into Chunk, finished
 * chunks into Riff, and the result reaches the disk through WriteBytes. Size fields can be
 * overridden, so a test can build a header that disagrees with its data. ScratchFolder changes
 * process-wide state for as long as it lives: the working directory and Dovra::AppDataFolder.
 */
#pragma once
// Sound fixtures: WAV and AU files built byte by byte, a scratch folder to run in, and a manager
// on the headless host's output.

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "platform/host/HeadlessHost.h"
#include "tests/support/TestEnv.h"

namespace soundtest {

using Bytes = std::vector<uint8_t>;

// Low byte first; bits above the 16th are dropped, so 0x12345 is stored as 45 23.
inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put32BE(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Reads four characters whatever the string's length, so a shorter tag has to be padded with
// spaces.
inline void PutTag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}
inline void Append(Bytes& b, const Bytes& more) {
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (more.empty()) return;
    const size_t at = b.size();
    b.resize(at + more.size());
    std::memcpy(b.data() + at, more.data(), more.size());
}

// 0xFFFFFFFF stands for "use the real size", so it cannot itself be written as a false one. No pad
// byte is added after a body of odd length.
inline Bytes Chunk(const char* tag, const Bytes& body, uint32_t sizeOverride = 0xFFFFFFFF) {
    Bytes b;
    b.reserve(8 + body.size());
    PutTag(b, tag);
    Put32(b, sizeOverride == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : sizeOverride);
    Append(b, body);
    return b;
}

inline Bytes FmtBody(int channels, int rate, int bits, int tag = 1) {
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, then bytes per frame: 2 channels at 44100 Hz and 16 bits give 176400 and
    // 4.
    Put32(b, rate * channels * bits / 8);
    Put16(b, channels * bits / 8);
    Put16(b, bits);
    return b;
}

inline Bytes Pcm16(const std::vector<int16_t>& s) {
    Bytes b;
    for (int16_t v : s) Put16(b, static_cast<uint16_t>(v));
    return b;
}

// "RIFF" size "WAVE" followed by the chunks as given.
inline Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    for (const Bytes& c : chunks) Append(body, c);
    Bytes b;
    b.reserve(12 + body.size());
    PutTag(b, "RIFF");
    // The size counts the "WAVE" tag but not the first 8 bytes: a single chunk with a 16-byte body
    // gives 24 + 4 = 28.
    Put32(b, static_cast<uint32_t>(body.size() + 4));
    PutTag(b, "WAVE");
    Append(b, body);
    return b;
}

// The six header fields take 24 bytes. A larger offset is filled with zeros up to the data; a
// smaller one is written as given, but the data still starts at byte 24.
inline Bytes Au(uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes& data,
                uint32_t offset = 24, uint32_t sizeOverride = 0xFFFFFFFF) {
    Bytes b;
    b.reserve(offset + data.size() + 24);
    PutTag(b, ".snd");
    Put32BE(b, offset);
    Put32BE(b, sizeOverride == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : sizeOverride);
    Put32BE(b, encoding);
    Put32BE(b, rate);
    Put32BE(b, channels);
    while (b.size() < offset) b.push_back(0);
    Append(b, data);
    return b;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a test inside a fresh folder (the working directory) with the data folder below it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        root_ = tovina::test::ScratchDir() + "/" + name;
        // Files left by an earlier run under the same name would otherwise leak into this one.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ + "/data");
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        oldData_ = Dovra::AppDataFolder;
        Dovra::SetDataFolder(root_ + "/data/");
    }
    ~ScratchFolder() {
        // Only the process state is put back; the folder's files stay on disk. The data folder is
        // assigned directly, so the old string returns unchanged by SetDataFolder's separator
        // handling.
        std::filesystem::current_path(old_);
        Dovra::AppDataFolder = oldData_;
    }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::filesystem::path old_;
    std::string oldData_;
};

inline win32::HWND FakeWindow() { return reinterpret_cast<win32::HWND>(uintptr_t{0x10}); }

} // namespace soundtest
