#pragma once
// The sound manager on our DirectSound (platform/dsound, a software mixer feeding the host's audio
// output). Holds up to 256 loaded sounds as static buffers and up to 32 playing instances.
//
// Rules:
// - Made with the main window, or with none when sound is off. Without a window, without the
//   "DirectSoundCreate" entry point or when creating DirectSound fails, the manager works without
//   sound: loads succeed without loading anything and instances are silent.
// - Ids run 0..255; ids outside are refused (false, -1 or null).
// - Channels: 32. A new instance takes the first empty channel or the first whose instance is
//   released (deleting it); at most once a second (GetTickCount) every released instance is swept
//   first. With all 32 busy there is no instance.
// - StopAll stops every instance but keeps its autoRelease setting, so auto-release instances
//   free their channels at the next check and the others only stop.
// - Threads: the main thread and the resource-loading thread both use the manager. The id tables
//   are guarded by a lock held only to read or install an entry, never while a file is read or
//   decoded; the mixer never takes it.
// - Loading a file into an id and the decoded-sound cache: DSoundManagerLoad.cpp.
//
// Map of the sources:
//   DSoundManager.cpp      construction, ids, channels, volumes, the system volume
//   DSoundManagerLoad.cpp  the search order, WAV, Ogg Vorbis, AU and MP3 readers, the cache writer
//   DSoundInstance.cpp     one playing instance

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/core/SoundManager.h"
#include "platform/dsound/DirectSound.h"
#include "platform/win32/FileMapping.h"

namespace Dovra {

class DSoundInstance;
struct PakFile;

class DSoundManager : public SoundManager {
public:
    static constexpr int kChannels = 32;
    // Applied to every byte of a cache file's sample data.
    static constexpr uint8_t kCacheScramble = 0x5A;

    DSoundManager(win32::HWND window, bool useFmod);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool IsReady() override;
    int LoadNamedSound(const std::string& name) override;
    bool LoadSoundInto(int id, const std::string& name) override;
    void UnloadSound(int id) override;
    void SetEffectsVolume(double volume) override;
    bool SetDefaultVolume(int id, double volume) override;
    bool SetDefaultPan(int id, int pan) override;
    SoundInstance* NewInstance(int id) override;
    void UnloadAllSounds() override;
    void ReleaseAllInstances() override;
    double GetSystemVolume() override;
    void SetSystemVolume(double volume) override;
    void SpareHook() override;
    void SetOwnerWindow(win32::HWND window, bool windowed) override;
    void StopAll() override;
    int FindFreeSoundId() override;
    int CountLoadedSounds() override;

    // The loaders; each fills the id's buffer and reports success.
    bool LoadWave(int id, const std::string& fileName);
    bool LoadMp3(int id, const std::string& fileName);
    bool LoadOgg(int id, const std::string& fileName);
    bool LoadAu(int id, const std::string& fileName);
    bool WriteCachedWave(int id, const std::string& cachePath, const std::string& sourceFileName);
    // The last-write time of the file the name reads from: the archive holding it, else the disk
    // file; false (time 0) when neither exists.
    static bool SourceFileTime(const std::string& fileName, win32::FILETIME& time);
    // Where the decoded copy of a sound name is cached; empty for absolute names.
    static std::string CachePath(const std::string& soundName);

    // What the last failed load said (for the resource manager's message and for tests).
    const std::string& ErrorText() const { return errorText; }

    // Read-only views for the application and tests.
    double EffectsVolume() const { return volume; }
    SoundInstance* Channel(int index);
    dsound::IDirectSound* Device() const { return directSound.get(); }
    dsound::IDirectSoundBuffer* Buffer(int id);
    int DataSize(int id);
    std::string Name(int id);
    bool UsesFmod() const { return useFmod; }

private:
    using BufferPtr = std::unique_ptr<dsound::IDirectSoundBuffer, dsound::ComRelease>;
    using DevicePtr = std::unique_ptr<dsound::IDirectSound, dsound::ComRelease>;

    int FindFreeChannel();
    void SweepReleased();
    bool ValidId(int id) const { return id >= 0 && id < kMaxSounds; }
    // A static secondary buffer of the format and size (not yet installed).
    BufferPtr MakeBuffer(int channels, int bits, int rate, uint32_t bytes);
    // Puts the buffer into the id (under the lock).
    void Install(int id, BufferPtr buffer, uint32_t bytes);
    bool Fail(const std::string& text);
    bool ReadWaveChunks(PakFile* file, int id, const std::string& fileName);

    // The id tables, guarded by tableLock.
    std::recursive_mutex tableLock;
    std::array<BufferPtr, kMaxSounds> buffers;
    std::array<std::string, kMaxSounds> names;
    BufferPtr primaryBuffer;
    std::array<uint32_t, kMaxSounds> dataSizes{};
    std::array<double, kMaxSounds> baseVolumes;
    std::array<int, kMaxSounds> basePans{};

    std::array<std::unique_ptr<DSoundInstance>, kChannels> channels;
    double volume = 1.0;
    uint32_t lastSweepTick = 0;
    DevicePtr directSound;
    bool useFmod;
    bool fmodAcquired = false;
    std::string errorText;
};

} // namespace Dovra
