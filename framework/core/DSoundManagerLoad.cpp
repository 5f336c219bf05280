// Loading a sound file into an id, and the decoded-sound cache.
//
// Rules kept here:
// - Search order for a name without extension: the cached decoded copy (relative names only),
//   name.wav, name.mp3 (only with fmod), name.ogg, name.au. Whatever was decoded from MP3, Ogg or
//   AU is written back to the cache; plain WAV files are never cached. A failed cache write does
//   not change the result.
// - Every file is read through the archive helpers (so it may lie in a packed archive); the cache
//   file is written straight to the disk.
// - Cache files are WAV files of our own form: "RIFF" (size = data + 36), "WAVE", a 16-byte
//   "fmt ", "dep " (the source's name and last-write time), "xor " (the scramble byte), "data"
//   (the samples, each byte combined with the scramble byte); chunks are not padded. A cache file
//   whose "dep " time differs from its source's current time is stale; a stale or damaged file
//   counts as missing and is written anew after decoding.
// - A source's time is that of the archive file holding it, else of the disk file, else 0. So a
//   sound inside an archive is decoded again when that archive changes.
// - Outside data is checked before it is trusted: chunk and data sizes against the bytes the file
//   holds, formats against what a buffer can take (1 or 2 channels, 8 or 16 bits, 100..100000
//   frames per second). Every reader closes its file on every path.
// - A chunk of odd size is followed by RIFF's zero pad byte, which is skipped when it is there
//   (the cache's own chunks have none).

#include <cstring>
#include <vector>

#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/DSoundManager.h"
#include "framework/core/FmodLibrary.h"
#include "framework/core/MuLaw.h"
#include "platform/win32/DiskPath.h"

#include <tremor/ivorbisfile.h>

namespace Dovra {

namespace {

// Closes the archive-helper file when the reader leaves.
struct PakCloser {
    PakFile* file;
    explicit PakCloser(PakFile* f) : file(f) {}
    ~PakCloser() {
        if (file != nullptr) {
            PakClose(file);
        }
    }
    PakFile* Take() {
        PakFile* f = file;
        file = nullptr;
        return f;
    }
};

bool ReadBytes(PakFile* file, void* to, size_t n) { return PakRead(to, 1, n, file) == n; }

bool ReadU16(PakFile* file, uint16_t& value) {
    uint8_t b[2];
    if (!ReadBytes(file, b, 2)) {
        return false;
    }
    value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadU32(PakFile* file, uint32_t& value) {
    uint8_t b[4];
    if (!ReadBytes(file, b, 4)) {
        return false;
    }
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool ReadU32BigEndian(PakFile* file, uint32_t& value) {
    uint8_t b[4];
    if (!ReadBytes(file, b, 4)) {
        return false;
    }
    value = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
            static_cast<uint32_t>(b[2]) << 8 | static_cast<uint32_t>(b[3]);
    return true;
}

// The file's length in bytes (the position is kept).
int64_t FileLength(PakFile* file) {
    const long at = PakTell(file);
    PakSeek(file, 0, SEEK_END);
    const long end = PakTell(file);
    PakSeek(file, at, SEEK_SET);
    return end;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool IsAbsoluteName(const std::string& name) {
    return name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':';
}

// The Ogg reader's file callbacks, all through the archive helpers.
size_t OggRead(void* to, size_t size, size_t count, void* source) {
    return PakRead(to, size, count, static_cast<PakFile*>(source));
}

int OggSeek(void* source, ogg_int64_t offset, int origin) {
    if (source == nullptr) {
        return -1;
    }
    return PakSeek(static_cast<PakFile*>(source), static_cast<long>(offset), origin);
}

int OggClose(void* source) { return PakClose(static_cast<PakFile*>(source)); }

long OggTell(void* source) { return PakTell(static_cast<PakFile*>(source)); }

} // namespace

std::string DSoundManager::CachePath(const std::string& soundName) {
    // Without a data folder nothing is cached: never beside the program or anywhere else.
    if (IsAbsoluteName(soundName) || GetDataFolder().empty()) {
        return {};
    }
    return GetDataFolder() + "cached\\" + soundName + ".wav";
}

bool DSoundManager::SourceFileTime(const std::string& fileName, win32::FILETIME& time) {
    time = win32::FILETIME{};
    win32::HANDLE file = win32::INVALID_HANDLE_VALUE;
    bool own = true;
    if (PakInterface* pak = PakInterfacePointer().load()) {
        if (const ArchiveEntry* entry =
                    pak->FindEntry(PakInterface::NormalizeArchivePath(fileName))) {
            file = entry->archive->file;
            own = false;
        }
    }
    if (file == win32::INVALID_HANDLE_VALUE) {
        file = win32::CreateFileA(fileName.c_str(), win32::GENERIC_READ, 0, nullptr,
                                  win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == win32::INVALID_HANDLE_VALUE) {
            return false;
        }
    }
    const bool ok = win32::GetFileTime(file, nullptr, nullptr, &time) != win32::FALSE;
    if (own) {
        win32::CloseHandle(file);
    }
    if (!ok) {
        time = win32::FILETIME{};
    }
    return ok;
}

DSoundManager::BufferPtr DSoundManager::MakeBuffer(int channels, int bits, int rate,
                                                   uint32_t bytes) {
    // The format is checked before anything is computed from it: the sizes come from the file.
    if (!directSound || channels < 1 || channels > 2 || (bits != 8 && bits != 16)) {
        return nullptr;
    }
    dsound::WAVEFORMATEX format;
    format.wFormatTag = dsound::WAVE_FORMAT_PCM;
    format.nChannels = static_cast<dsound::WORD>(channels);
    format.nSamplesPerSec = static_cast<dsound::DWORD>(rate);
    format.wBitsPerSample = static_cast<dsound::WORD>(bits);
    format.nBlockAlign = static_cast<dsound::WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    dsound::DSBUFFERDESC desc;
    desc.dwSize = dsound::kBufferDescSize;
    // 0x80EA: static, software, frequency, pan and volume control, global focus.
    desc.dwFlags = dsound::DSBCAPS_STATIC | dsound::DSBCAPS_LOCSOFTWARE |
                   dsound::DSBCAPS_CTRLFREQUENCY | dsound::DSBCAPS_CTRLPAN |
                   dsound::DSBCAPS_CTRLVOLUME | dsound::DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    dsound::IDirectSoundBuffer* buffer = nullptr;
    if (dsound::FAILED(directSound->CreateSoundBuffer(&desc, &buffer, nullptr))) {
        return nullptr;
    }
    return BufferPtr(buffer);
}

void DSoundManager::Install(int id, BufferPtr buffer, uint32_t bytes) {
    BufferPtr old;
    std::lock_guard<std::recursive_mutex> g(tableLock);
    old = std::move(buffers[id]);
    buffers[id] = std::move(buffer);
    dataSizes[id] = bytes;
}

bool DSoundManager::LoadSoundInto(int id, const std::string& name) {
    if (!ValidId(id)) {
        return Fail("Sound id out of range");
    }
    UnloadSound(id);
    if (!directSound) {
        return true;
    }
    {
        std::lock_guard<std::recursive_mutex> g(tableLock);
        names[id] = name;
    }
    // The cache is read and written only in a folder of the player's own.
    std::string cachePath = CachePath(name);
    if (!cachePath.empty() && !MakeDataFolderPath(DirectoryPart(cachePath, false))) {
        cachePath.clear();
    }
    if (!cachePath.empty() && LoadWave(id, cachePath)) {
        return true;
    }
    if (LoadWave(id, name + ".wav")) {
        return true;
    }
    if (useFmod && LoadMp3(id, name + ".mp3")) {
        WriteCachedWave(id, cachePath, name + ".mp3");
        return true;
    }
    if (LoadOgg(id, name + ".ogg")) {
        WriteCachedWave(id, cachePath, name + ".ogg");
        return true;
    }
    if (LoadAu(id, name + ".au")) {
        WriteCachedWave(id, cachePath, name + ".au");
        return true;
    }
    // The name goes with the failure, so a later LoadNamedSound tries the file again instead of
    // handing out an id without a sound.
    {
        std::lock_guard<std::recursive_mutex> g(tableLock);
        names[id].clear();
    }
    return Fail("No sound file could be loaded for " + name);
}

bool DSoundManager::LoadWave(int id, const std::string& fileName) {
    if (!ValidId(id)) {
        return false;
    }
    PakFile* file = PakOpen(fileName.c_str(), "rb");
    if (file == nullptr) {
        return Fail("Cannot open " + fileName);
    }
    PakCloser closer(file);
    char tag[4];
    uint32_t riffSize = 0;
    if (!ReadBytes(file, tag, 4) || std::memcmp(tag, "RIFF", 4) != 0 || !ReadU32(file, riffSize) ||
        !ReadBytes(file, tag, 4) || std::memcmp(tag, "WAVE", 4) != 0) {
        return Fail(fileName + " is not a RIFF WAVE file");
    }
    const int64_t length = FileLength(file);
    int channels = 1;
    int rate = 22050;
    int bits = 16;
    uint8_t scramble = 0;
    for (;;) {
        uint32_t size = 0;
        if (PakAtEnd(file) || !ReadBytes(file, tag, 4) || !ReadU32(file, size)) {
            return Fail(fileName + " has no data chunk");
        }
        const int64_t start = PakTell(file);
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            uint16_t formatTag = 0, ch = 0, align = 0, bps = 0;
            uint32_t r = 0, bytesPerSecond = 0;
            if (!ReadU16(file, formatTag) || !ReadU16(file, ch) || !ReadU32(file, r) ||
                !ReadU32(file, bytesPerSecond) || !ReadU16(file, align) || !ReadU16(file, bps)) {
                return Fail(fileName + ": short format chunk");
            }
            if (formatTag != 1) {
                return Fail(fileName + ": not PCM");
            }
            channels = ch;
            rate = static_cast<int>(r > 0x7FFFFFFF ? 0 : r);
            bits = bps;
        } else if (std::memcmp(tag, "dep ", 4) == 0) {
            uint16_t n = 0;
            if (!ReadU16(file, n)) {
                return Fail(fileName + ": short dependency chunk");
            }
            // Names are compared on their first 255 characters; the time follows the whole name.
            std::string source(n > 255 ? 255 : n, '\0');
            win32::FILETIME stored;
            if (!ReadBytes(file, source.data(), source.size()) ||
                PakSeek(file, static_cast<long>(start + 2 + n), SEEK_SET) != 0 ||
                !ReadU32(file, stored.dwLowDateTime) || !ReadU32(file, stored.dwHighDateTime)) {
                return Fail(fileName + ": short dependency chunk");
            }
            win32::FILETIME current;
            SourceFileTime(source, current);
            if (current.dwLowDateTime != stored.dwLowDateTime ||
                current.dwHighDateTime != stored.dwHighDateTime) {
                return Fail(fileName + " is stale");
            }
        } else if (std::memcmp(tag, "xor ", 4) == 0) {
            if (!ReadBytes(file, &scramble, 1)) {
                return Fail(fileName + ": short scramble chunk");
            }
        } else if (std::memcmp(tag, "data", 4) == 0) {
            if (start + static_cast<int64_t>(size) > length) {
                return Fail(fileName + ": data chunk runs past the end of the file");
            }
            BufferPtr buffer = MakeBuffer(channels, bits, rate, size);
            if (!buffer) {
                return Fail(fileName + ": unsupported format or size");
            }
            void* part1 = nullptr;
            dsound::DWORD bytes1 = 0;
            if (dsound::FAILED(buffer->Lock(0, size, &part1, &bytes1, nullptr, nullptr, 0))) {
                return Fail(fileName + ": cannot lock the buffer");
            }
            auto* data = static_cast<uint8_t*>(part1);
            const bool whole = PakRead(data, 1, size, closer.Take()) == size;
            PakClose(file);
            if (scramble != 0) {
                for (uint32_t i = 0; i < bytes1; ++i) {
                    data[i] ^= scramble;
                }
            }
            if (dsound::FAILED(buffer->Unlock(part1, bytes1, nullptr, 0)) || !whole) {
                return Fail(fileName + ": short data chunk");
            }
            Install(id, std::move(buffer), size);
            return true;
        }
        int64_t next = start + static_cast<int64_t>(size);
        if (next > length) {
            return Fail(fileName + ": chunk runs past the end of the file");
        }
        // RIFF pads a chunk of odd size with one zero byte. Our own cache chunks ("dep ", "xor ")
        // go unpadded, and a chunk id never begins with a zero byte, so the pad is skipped only
        // where it is there.
        if ((size & 1) != 0 && next < length &&
            PakSeek(file, static_cast<long>(next), SEEK_SET) == 0) {
            uint8_t pad = 0xFF;
            if (ReadBytes(file, &pad, 1) && pad == 0) {
                ++next;
            }
        }
        if (PakSeek(file, static_cast<long>(next), SEEK_SET) != 0) {
            return Fail(fileName + ": chunk runs past the end of the file");
        }
    }
}

bool DSoundManager::LoadMp3(int id, const std::string& fileName) {
    FMOD_INSTANCE* fmod = FmodInstance();
    if (!useFmod || fmod == nullptr || !ValidId(id)) {
        return false;
    }
    FSOUND_SAMPLE* sample = fmod->FSOUND_Sample_Load(-1, fileName.c_str(), 0, 0);
    if (sample == nullptr) {
        return Fail("Cannot load " + fileName);
    }
    const unsigned mode = fmod->FSOUND_Sample_GetMode(sample);
    int rate = 0, vol = 0, pan = 0, priority = 0;
    fmod->FSOUND_Sample_GetDefaults(sample, &rate, &vol, &pan, &priority);
    const int channels = (mode & FSOUND_MONO) ? 1 : 2;
    const int bits = (mode & FSOUND_8BITS) ? 8 : 16;
    const uint64_t bytes64 =
            static_cast<uint64_t>(fmod->FSOUND_Sample_GetLength(sample)) * channels * bits / 8;
    BufferPtr buffer = bytes64 <= dsound::DSBSIZE_MAX
                               ? MakeBuffer(channels, bits, rate, static_cast<uint32_t>(bytes64))
                               : nullptr;
    if (!buffer) {
        fmod->FSOUND_Sample_Free(sample);
        return Fail(fileName + ": unsupported format or size");
    }
    const auto bytes = static_cast<uint32_t>(bytes64);
    void* part1 = nullptr;
    dsound::DWORD bytes1 = 0;
    if (dsound::SUCCEEDED(buffer->Lock(0, bytes, &part1, &bytes1, nullptr, nullptr, 0))) {
        void* s1 = nullptr;
        void* s2 = nullptr;
        unsigned n1 = 0, n2 = 0;
        if (fmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &s1, &s2, &n1, &n2)) {
            std::memcpy(part1, s1, std::min<size_t>(n1, bytes1));
            fmod->FSOUND_Sample_Unlock(sample, s1, s2, n1, n2);
        }
        buffer->Unlock(part1, bytes1, nullptr, 0);
    }
    fmod->FSOUND_Sample_Free(sample);
    Install(id, std::move(buffer), bytes);
    return true;
}

bool DSoundManager::LoadOgg(int id, const std::string& fileName) {
    if (!ValidId(id)) {
        return false;
    }
    PakFile* file = PakOpen(fileName.c_str(), "rb");
    if (file == nullptr) {
        return Fail("Cannot open " + fileName);
    }
    ov_callbacks callbacks{&OggRead, &OggSeek, &OggClose, &OggTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(file, &vf, nullptr, 0, callbacks) != 0) {
        PakClose(file);
        return Fail(fileName + " is not an Ogg Vorbis file");
    }
    // From here ov_clear closes the file.
    const vorbis_info* info = ov_info(&vf, -1);
    const ogg_int64_t frames = ov_pcm_total(&vf, -1);
    const int channels = info != nullptr ? info->channels : 0;
    const long rate = info != nullptr ? info->rate : 0;
    if (frames <= 0 || channels < 1 || channels > 2 || rate < 100 || rate > 100000 ||
        static_cast<uint64_t>(frames) * channels * 2 > dsound::DSBSIZE_MAX) {
        ov_clear(&vf);
        return Fail(fileName + ": unsupported stream");
    }
    const auto bytes = static_cast<uint32_t>(frames * channels * 2);
    BufferPtr buffer = MakeBuffer(channels, 16, static_cast<int>(rate), bytes);
    void* part1 = nullptr;
    dsound::DWORD bytes1 = 0;
    if (!buffer || dsound::FAILED(buffer->Lock(0, bytes, &part1, &bytes1, nullptr, nullptr, 0))) {
        ov_clear(&vf);
        return Fail(fileName + ": cannot make the buffer");
    }
    auto* out = static_cast<char*>(part1);
    uint32_t filled = 0;
    int section = 0;
    while (filled < bytes1) {
        const int want = static_cast<int>(std::min<uint32_t>(bytes1 - filled, 1u << 20));
        const long got = ov_read(&vf, out + filled, want, &section);
        if (got <= 0) {
            break;
        }
        filled += static_cast<uint32_t>(got);
    }
    buffer->Unlock(part1, bytes1, nullptr, 0);
    ov_clear(&vf);
    if (filled != bytes1) {
        return Fail(fileName + ": stream ended early");
    }
    Install(id, std::move(buffer), bytes);
    return true;
}

bool DSoundManager::LoadAu(int id, const std::string& fileName) {
    if (!ValidId(id)) {
        return false;
    }
    PakFile* file = PakOpen(fileName.c_str(), "rb");
    if (file == nullptr) {
        return Fail("Cannot open " + fileName);
    }
    PakCloser closer(file);
    char magic[4];
    uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
    if (!ReadBytes(file, magic, 4) || std::memcmp(magic, ".snd", 4) != 0 ||
        !ReadU32BigEndian(file, offset) || !ReadU32BigEndian(file, size) ||
        !ReadU32BigEndian(file, encoding) || !ReadU32BigEndian(file, rate) ||
        !ReadU32BigEndian(file, channels)) {
        return Fail(fileName + " is not an AU file");
    }
    if (encoding != 1 && encoding != 2) {
        return Fail(fileName + ": unsupported encoding");
    }
    const int64_t length = FileLength(file);
    if (static_cast<int64_t>(offset) + size > length ||
        PakSeek(file, static_cast<long>(offset), SEEK_SET) != 0) {
        return Fail(fileName + ": data runs past the end of the file");
    }
    const int bits = encoding == 1 ? 16 : 8;
    const uint64_t bytes64 = static_cast<uint64_t>(size) * bits / 8;
    BufferPtr buffer = channels <= 2 && rate <= 100000 && bytes64 <= dsound::DSBSIZE_MAX
                               ? MakeBuffer(static_cast<int>(channels), bits,
                                            static_cast<int>(rate), static_cast<uint32_t>(bytes64))
                               : nullptr;
    void* part1 = nullptr;
    dsound::DWORD bytes1 = 0;
    if (!buffer || dsound::FAILED(buffer->Lock(0, static_cast<uint32_t>(bytes64), &part1, &bytes1,
                                               nullptr, nullptr, 0))) {
        return Fail(fileName + ": unsupported format or size");
    }
    std::vector<uint8_t> raw(size);
    const bool whole = PakRead(raw.data(), 1, size, closer.Take()) == size;
    PakClose(file);
    if (encoding == 1) {
        auto* out = static_cast<uint8_t*>(part1);
        for (uint32_t i = 0; i < size; ++i) {
            const int16_t s = MuLawToLinear(raw[i]);
            out[2 * i] = static_cast<uint8_t>(s);
            out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
        }
    } else {
        // AU's 8-bit samples are signed; the buffer's are unsigned.
        auto* out = static_cast<uint8_t*>(part1);
        for (uint32_t i = 0; i < size; ++i) {
            out[i] = static_cast<uint8_t>(raw[i] ^ 0x80);
        }
    }
    buffer->Unlock(part1, bytes1, nullptr, 0);
    if (!whole) {
        return Fail(fileName + ": short data");
    }
    Install(id, std::move(buffer), static_cast<uint32_t>(bytes64));
    return true;
}

bool DSoundManager::WriteCachedWave(int id, const std::string& cachePath,
                                    const std::string& sourceFileName) {
    if (cachePath.empty() || !ValidId(id)) {
        return false;
    }
    // A reference of our own, so an unload on another thread cannot free it under us.
    BufferPtr buffer;
    uint32_t size = 0;
    {
        std::lock_guard<std::recursive_mutex> g(tableLock);
        if (!buffers[id]) {
            return false;
        }
        buffers[id]->AddRef();
        buffer.reset(buffers[id].get());
        size = dataSizes[id];
    }
    void* part1 = nullptr;
    dsound::DWORD bytes1 = 0;
    if (size == 0 || dsound::FAILED(buffer->Lock(0, size, &part1, &bytes1, nullptr, nullptr, 0))) {
        return false;
    }
    std::FILE* out = win32::OpenDiskFile(cachePath.c_str(), "wb");
    if (out == nullptr) {
        buffer->Unlock(part1, bytes1, nullptr, 0);
        return false;
    }
    dsound::DWORD formatSize = 0;
    buffer->GetFormat(nullptr, 0, &formatSize);
    std::vector<uint8_t> formatBlock(std::max<size_t>(formatSize, sizeof(dsound::WAVEFORMATEX)), 0);
    auto* format = reinterpret_cast<dsound::WAVEFORMATEX*>(formatBlock.data());
    buffer->GetFormat(format, static_cast<dsound::DWORD>(formatBlock.size()), nullptr);
    win32::FILETIME time;
    SourceFileTime(sourceFileName, time);
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(sourceFileName.size(), 65535));

    std::vector<uint8_t> head;
    PutTag(head, "RIFF");
    PutU32(head, bytes1 + 36);
    PutTag(head, "WAVE");
    PutTag(head, "fmt ");
    PutU32(head, 16);
    PutU16(head, 1);
    PutU16(head, format->nChannels);
    PutU32(head, format->nSamplesPerSec);
    PutU32(head, format->nSamplesPerSec * format->nBlockAlign);
    PutU16(head, format->nBlockAlign);
    PutU16(head, format->wBitsPerSample);
    PutTag(head, "dep ");
    PutU32(head, n + 10u);
    PutU16(head, n);
    head.insert(head.end(), sourceFileName.begin(), sourceFileName.begin() + n);
    PutU32(head, time.dwLowDateTime);
    PutU32(head, time.dwHighDateTime);
    PutTag(head, "xor ");
    PutU32(head, 1);
    head.push_back(kCacheScramble);
    PutTag(head, "data");
    PutU32(head, bytes1);
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    // The samples go out scrambled through a small block; the buffer itself is not touched.
    const auto* data = static_cast<const uint8_t*>(part1);
    uint8_t block[4096];
    for (uint32_t done = 0; ok && done < bytes1;) {
        const uint32_t n2 = std::min<uint32_t>(bytes1 - done, sizeof block);
        for (uint32_t i = 0; i < n2; ++i) {
            block[i] = data[done + i] ^ kCacheScramble;
        }
        ok = std::fwrite(block, 1, n2, out) == n2;
        done += n2;
    }
    ok = (std::fclose(out) == 0) && ok;
    const bool unlocked = dsound::SUCCEEDED(buffer->Unlock(part1, bytes1, nullptr, 0));
    if (!ok) {
        // A half-written file would only be rejected later; leave none.
        std::remove(win32::MapDiskPath(cachePath).c_str());
        return false;
    }
    return unlocked;
}

} // namespace Dovra
