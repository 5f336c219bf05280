/*
 * Plays songs through FMOD, each one either a tracker module or a decoded sample, kept in a table
 * by song id. The Load methods turn files into handles and hand them to Insert; the playback
 * methods look the id up and do nothing when it is unknown. A module is driven through its own
 * handle, while a sample is driven through the channel whose number is the song id, so the two
 * kinds need different FMOD calls throughout. Volume and fade state live in the table entry, and a
 * fade moves only when Update is called.
 */
#include "framework/core/FModMusicInterface.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "platform/win32/DiskPath.h"

namespace Dovra {

namespace {

// Low byte first, as WAV headers need whatever the machine's own byte order: 0x1234 is stored as
// 34 12.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Copies exactly four characters and no terminator, so the tag must be at least four long.
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Bytes for one sample across all channels: 16-bit stereo gives 2 * 2 = 4, 8-bit mono gives 1. A
// mode without the 8-bit or mono flag counts as 16-bit or stereo.
unsigned BytesPerSample(unsigned mode) {
    return ((mode & FSOUND_8BITS) ? 1u : 2u) * ((mode & FSOUND_MONO) ? 1u : 2u);
}

} // namespace

FModMusicInterface::FModMusicInterface(win32::HWND) { AcquireFmod(); }

FModMusicInterface::~FModMusicInterface() { ReleaseFmod(); }

// The pointer leads into the table entry itself, which stays owned by the table; an unknown id
// gives null.
const FModSong* FModMusicInterface::Song(int songId) const {
    auto it = songs.find(songId);
    return it == songs.end() ? nullptr : &it->second;
}

// Both paths return true, so loading under an id already in use reports success while the earlier
// song stays in place.
bool FModMusicInterface::Insert(int songId, const FModSong& song) {
    if (songs.count(songId) != 0) {
        // The id keeps its song; the handle just loaded would otherwise be lost.
        FMOD_INSTANCE* fmod = FmodInstance();
        if (song.sample != nullptr) {
            fmod->FSOUND_Sample_Free(song.sample);
        }
        return true;
    }
    songs[songId] = song;
    return true;
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    FMUSIC_MODULE* module = FmodInstance()->FMUSIC_LoadSong(fileName.c_str());
    if (module == nullptr) {
        return false;
    }
    FModSong song;
    song.module = module;
    return Insert(songId, song);
}

// The file name comes without its extension, because LoadSampleCached adds ".ogg" itself. The loop
// flag is only stored here; it reaches FMOD when the channel starts.
bool FModMusicInterface::LoadSample(int songId, const std::string& fileName, bool loop) {
    FSOUND_SAMPLE* sample = LoadSampleCached(fileName);
    if (sample == nullptr) {
        return false;
    }
    FModSong song;
    song.sample = sample;
    song.loop = loop;
    return Insert(songId, song);
}

// Joins two samples into one so that the intro runs into the loop without a gap, and the repeat is
// left to FMOD's loop points. Both parts are temporary and are freed on every path; only the
// joined sample goes into the table.
bool FModMusicInterface::LoadIntroAndLoop(int songId, const std::string& introFile,
                                          const std::string& loopFile, bool loop) {
    FMOD_INSTANCE* fmod = FmodInstance();
    FSOUND_SAMPLE* a = LoadSampleCached(introFile);
    FSOUND_SAMPLE* c = LoadSampleCached(loopFile);
    if (a == nullptr || c == nullptr) {
        if (a != nullptr) fmod->FSOUND_Sample_Free(a);
        if (c != nullptr) fmod->FSOUND_Sample_Free(c);
        return false;
    }
    int freqA = 0, freqC = 0, vol = 0, pan = 0, pri = 0;
    fmod->FSOUND_Sample_GetDefaults(a, &freqA, &vol, &pan, &pri);
    fmod->FSOUND_Sample_GetDefaults(c, &freqC, &vol, &pan, &pri);
    const unsigned modeA = fmod->FSOUND_Sample_GetMode(a);
    const unsigned modeC = fmod->FSOUND_Sample_GetMode(c);
    const unsigned lengthA = fmod->FSOUND_Sample_GetLength(a);
    const unsigned lengthC = fmod->FSOUND_Sample_GetLength(c);
    // The data is joined byte for byte with no conversion, so both parts must share one rate and
    // one format. This also lets a single bytes-per-sample value serve for both.
    if (freqA != freqC || modeA != modeC) {
        fmod->FSOUND_Sample_Free(a);
        fmod->FSOUND_Sample_Free(c);
        return false;
    }
    FSOUND_SAMPLE* r = fmod->FSOUND_Sample_Alloc(-1, static_cast<int>(lengthA + lengthC),
                                                 modeA | FSOUND_LOOP_NORMAL, freqA, 255, 128, 0);
    const unsigned bytes = BytesPerSample(modeA);
    if (r == nullptr) {
        fmod->FSOUND_Sample_Free(a);
        fmod->FSOUND_Sample_Free(c);
        return false;
    }
    void* r1 = nullptr;
    void* r2 = nullptr;
    unsigned rn1 = 0, rn2 = 0;
    // Lengths are counted in samples but locks in bytes, hence the multiplication. With a 16-bit
    // stereo intro of 1000 samples, the intro fills bytes 0 to 3999 and the loop part starts at
    // byte 4000.
    if (fmod->FSOUND_Sample_Lock(r, 0, static_cast<int>((lengthA + lengthC) * bytes), &r1, &r2,
                                 &rn1, &rn2)) {
        auto* to = static_cast<uint8_t*>(r1);
        const unsigned room = rn1;
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned n1 = 0, n2 = 0;
        if (fmod->FSOUND_Sample_Lock(a, 0, static_cast<int>(lengthA * bytes), &p1, &p2, &n1, &n2)) {
            // The copy is bounded by both the locked source and the locked target, so neither is
            // overrun if a lock yields less than was asked for.
            std::memcpy(to, p1, std::min(n1, room));
            fmod->FSOUND_Sample_Unlock(a, p1, p2, n1, n2);
        }
        const unsigned at = lengthA * bytes;
        if (fmod->FSOUND_Sample_Lock(c, 0, static_cast<int>(lengthC * bytes), &p1, &p2, &n1, &n2)) {
            if (at < room) {
                std::memcpy(to + at, p1, std::min(n1, room - at));
            }
            fmod->FSOUND_Sample_Unlock(c, p1, p2, n1, n2);
        }
        fmod->FSOUND_Sample_Unlock(r, r1, r2, rn1, rn2);
    }
    fmod->FSOUND_Sample_Free(a);
    fmod->FSOUND_Sample_Free(c);
    // The loop runs over the loop part: from the intro's end to the joined sample's end.
    fmod->FSOUND_Sample_SetLoopPoints(r, static_cast<int>(lengthA),
                                      static_cast<int>(lengthA + lengthC - 1));
    FModSong song;
    song.sample = r;
    song.loop = loop;
    return Insert(songId, song);
}

FSOUND_SAMPLE* FModMusicInterface::LoadSampleCached(const std::string& fileName) {
    FMOD_INSTANCE* fmod = FmodInstance();
    // Without a data folder nothing is cached: never beside the program or anywhere else.
    std::string diskCache;
    if (!GetDataFolder().empty()) {
        const std::string cachePath =
                GetDataFolder() + "cached\\" + FileNameOf(fileName, true) + ".wav";
        // The cache is read and written only in a folder of the player's own.
        if (MakeDataFolderPath(DirectoryPart(cachePath, false))) {
            diskCache = win32::MapDiskPath(cachePath);
            if (FSOUND_SAMPLE* cached = fmod->FSOUND_Sample_Load(-1, diskCache.c_str(), 0, 0)) {
                return cached;
            }
        }
    }
    FSOUND_SAMPLE* sample = fmod->FSOUND_Sample_Load(-1, (fileName + ".ogg").c_str(), 0, 0);
    if (sample == nullptr) {
        return nullptr;
    }
    const unsigned mode = fmod->FSOUND_Sample_GetMode(sample);
    int frequency = 0, vol = 0, pan = 0, pri = 0;
    fmod->FSOUND_Sample_GetDefaults(sample, &frequency, &vol, &pan, &pri);
    const unsigned bytes = BytesPerSample(mode);
    const unsigned size = fmod->FSOUND_Sample_GetLength(sample) * bytes;
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned n1 = 0, n2 = 0;
    if (fmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(size), &p1, &p2, &n1, &n2)) {
        const unsigned channels = (mode & FSOUND_MONO) ? 1 : 2;
        const unsigned bits = (mode & FSOUND_8BITS) ? 8 : 16;
        std::vector<uint8_t> head;
        PutTag(head, "RIFF");
        // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk
        // and 8 for the data chunk's header make 36, plus the sound data.
        PutU32(head, n1 + 36);
        PutTag(head, "WAVE");
        PutTag(head, "fmt ");
        PutU32(head, 16);
        // Format 1 is plain PCM. The fields that follow must keep this order: channels, rate,
        // bytes per second, bytes per sample over all channels, bits. At 44100 Hz in 16-bit stereo
        // the bytes per second are 44100 * 4 = 176400.
        PutU16(head, 1);
        PutU16(head, channels);
        PutU32(head, static_cast<uint32_t>(frequency));
        PutU32(head, static_cast<uint32_t>(frequency) * bytes);
        PutU16(head, bytes);
        PutU16(head, bits);
        PutTag(head, "data");
        PutU32(head, n1);
        if (std::FILE* out = diskCache.empty() ? nullptr : std::fopen(diskCache.c_str(), "wb")) {
            bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size() &&
                      std::fwrite(p1, 1, n1, out) == n1;
            // The file is closed even after a failed write, and a failing close counts too, since
            // buffered data may only reach the disk then. A partial file is removed, or the next
            // load would take it for a finished cache entry.
            ok = std::fclose(out) == 0 && ok;
            if (!ok) {
                std::remove(diskCache.c_str());
            }
        }
        fmod->FSOUND_Sample_Unlock(sample, p1, p2, n1, n2);
    }
    return sample;
}

// The song's volume and the master volume multiply, so 0.5 and 0.5 give a quarter of the scale for
// that kind of song. The result is truncated to a whole number.
void FModMusicInterface::ApplyVolume(int songId, FModSong& song) {
    FMOD_INSTANCE* fmod = FmodInstance();
    if (song.module != nullptr) {
        fmod->FMUSIC_SetMasterVolume(
                song.module, static_cast<int>(song.volume * masterVolume * moduleVolumeScale));
    } else {
        fmod->FSOUND_SetVolume(songId,
                               static_cast<int>(song.volume * masterVolume * sampleVolumeScale));
    }
}

// Leaves the volume and fade fields alone; callers set them as they need. The entry stays in the
// table, so the song can be played again and loops over the table may call this.
void FModMusicInterface::StopSong(int songId, FModSong& song) {
    if (song.module != nullptr) {
        FmodInstance()->FMUSIC_StopSong(song.module);
    } else {
        FmodInstance()->FSOUND_StopSound(songId);
    }
}

// Starts at full volume and cancels a running fade. The start offset and noLoop matter only for
// modules; a sample song follows the loop flag it was loaded with.
void FModMusicInterface::PlayMusic(int songId, int startOffset, bool noLoop) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return;
    }
    FMOD_INSTANCE* fmod = FmodInstance();
    FModSong& song = it->second;
    song.volume = song.fullVolume;
    song.fadeStep = 0.0;
    if (song.module != nullptr) {
        ApplyVolume(songId, song);
        fmod->FMUSIC_SetLooping(song.module, noLoop ? 1 : 2);
        fmod->FMUSIC_PlaySong(song.module);
        fmod->FMUSIC_SetOrder(song.module, startOffset);
    } else {
        fmod->FSOUND_PlaySound(songId, song.sample);
        // Loop mode and volume belong to the channel, so they are set once the sample is playing
        // on it.
        fmod->FSOUND_SetLoopMode(songId, song.loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
        ApplyVolume(songId, song);
    }
}

// The fade rises from the song's present volume, which is 0 after StopMusic. A song already
// playing is not restarted, so a fade-out can be turned round midway; for a module, an offset of
// -1 also keeps its position.
void FModMusicInterface::FadeIn(int songId, int startOffset, double speed, bool noLoop) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return;
    }
    FMOD_INSTANCE* fmod = FmodInstance();
    FModSong& song = it->second;
    song.fadeStep = speed;
    if (song.module != nullptr) {
        ApplyVolume(songId, song);
        fmod->FMUSIC_SetLooping(song.module, noLoop ? 1 : 2);
        if (!fmod->FMUSIC_IsPlaying(song.module)) {
            fmod->FMUSIC_PlaySong(song.module);
        }
        if (startOffset != -1) {
            fmod->FMUSIC_SetOrder(song.module, startOffset);
        }
    } else {
        if (!fmod->FSOUND_IsPlaying(songId)) {
            fmod->FSOUND_PlaySound(songId, song.sample);
            fmod->FSOUND_SetLoopMode(songId, song.loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
        }
        ApplyVolume(songId, song);
    }
}

void FModMusicInterface::StopMusic(int songId) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return;
    }
    // Zeroing the volume lets a later FadeIn start from silence; PlayMusic sets it back to full.
    it->second.volume = 0.0;
    it->second.fadeStep = 0.0;
    StopSong(songId, it->second);
}

void FModMusicInterface::StopAllMusic() {
    for (auto& [id, song] : songs) {
        song.volume = 0.0;
        song.fadeStep = 0.0;
        StopSong(id, song);
    }
}

// Only FMOD is told of the pause: the fade step stays, and Update goes on moving the volume of a
// paused song.
void FModMusicInterface::PauseMusic(int songId) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return;
    }
    if (it->second.module != nullptr) {
        FmodInstance()->FMUSIC_SetPaused(it->second.module, 1);
    } else {
        FmodInstance()->FSOUND_SetPaused(songId, 1);
    }
}

void FModMusicInterface::ResumeMusic(int songId) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return;
    }
    if (it->second.module != nullptr) {
        FmodInstance()->FMUSIC_SetPaused(it->second.module, 0);
    } else {
        FmodInstance()->FSOUND_SetPaused(songId, 0);
    }
}

// Only records the fade; Update carries it out. With stopAtZero false the song keeps playing
// silently at volume 0, and a speed of 0 means no fade at all.
void FModMusicInterface::FadeOut(int songId, bool stopAtZero, double speed) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return;
    }
    it->second.stopAfterFadeOut = stopAtZero;
    it->second.fadeStep = -speed;
}

void FModMusicInterface::FadeOutAll(bool stopAtZero, double speed) {
    for (auto& entry : songs) {
        entry.second.stopAfterFadeOut = stopAtZero;
        entry.second.fadeStep = -speed;
    }
}

// A running fade is not cancelled and carries on from the new value. The full volume is unchanged,
// so the next PlayMusic overrides what was set here.
void FModMusicInterface::SetSongVolume(int songId, double volume) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return;
    }
    it->second.volume = volume;
    ApplyVolume(songId, it->second);
}

bool FModMusicInterface::IsPlaying(int songId) {
    auto it = songs.find(songId);
    if (it == songs.end()) {
        return false;
    }
    // A sample song plays on the channel numbered like its id.
    if (it->second.module == nullptr) {
        return FmodInstance()->FSOUND_IsPlaying(songId) != 0;
    }
    return FmodInstance()->FMUSIC_IsPlaying(it->second.module) != 0;
}

void FModMusicInterface::SetMasterVolume(double volume) {
    masterVolume = volume;
    for (auto& [id, song] : songs) {
        ApplyVolume(id, song);
    }
}

// The step is applied once per call, not per unit of time, so the rate of calls sets how long a
// fade lasts.
void FModMusicInterface::Update() {
    for (auto& [id, song] : songs) {
        if (song.fadeStep == 0.0) {
            continue;
        }
        song.volume += song.fadeStep;
        // Both limits are tested strictly, so a fade ends on the call that passes the limit, not
        // the one that reaches it. From 0.5 with a step of -0.25 the volume goes to 0.25, then
        // 0.0, and the third call falls below zero, is clamped to 0 and stops the song if asked.
        if (song.volume > song.fullVolume) {
            song.volume = song.fullVolume;
            song.fadeStep = 0.0;
        } else if (song.volume < 0.0) {
            song.volume = 0.0;
            song.fadeStep = 0.0;
            if (song.stopAfterFadeOut) {
                StopSong(id, song);
            }
        }
        ApplyVolume(id, song);
    }
}

} // namespace Dovra
