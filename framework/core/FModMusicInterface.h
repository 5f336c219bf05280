#pragma once
// Music through the outside fmod library: module songs and samples by song id, with fades, a
// master volume, intro-plus-loop samples and a cache of decoded samples. Never chosen on this
// platform (the library is absent); kept working against the library's operations.
//
// Rules:
// - Applied volume: v = volume × masterVolume × scale (moduleVolumeScale or sampleVolumeScale),
//   truncated; module songs through FMUSIC_SetMasterVolume, samples through FSOUND_SetVolume on
//   the channel numbered like the song id.
// - Loading under an id that already has a song keeps the old song; the new handle is freed.
// - Update moves every fading song by its step: up to fullVolume, or down to 0 (stopping the song
//   when asked).
// - A sample's decoded copy is cached by the file's name without folder and extension as a plain
//   WAV file (no "dep " or "xor " chunk) and never compared with its source.

#include <map>
#include <string>

#include "framework/core/FmodLibrary.h"
#include "framework/core/MusicInterface.h"

namespace Dovra {

struct FModSong {
    FSOUND_SAMPLE* sample = nullptr;
    FMUSIC_MODULE* module = nullptr;
    double volume = 0.0;
    double fadeStep = 0.0;
    double fullVolume = 1.0;
    bool stopAfterFadeOut = false;
    bool loop = false;
};

class FModMusicInterface : public MusicInterface {
public:
    explicit FModMusicInterface(win32::HWND window);
    ~FModMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int startOffset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int startOffset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopAtZero, double speed) override;
    void FadeOutAll(bool stopAtZero, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetMasterVolume(double volume) override;
    void Update() override;

    virtual bool LoadIntroAndLoop(int songId, const std::string& introFile,
                                  const std::string& loopFile, bool loop);
    virtual bool LoadSample(int songId, const std::string& fileName, bool loop);

    FSOUND_SAMPLE* LoadSampleCached(const std::string& fileName);
    // The song of an id, null when there is none (tests).
    const FModSong* Song(int songId) const;

    std::map<int, FModSong> songs;
    double masterVolume = 1.0;
    int moduleVolumeScale = 100;
    int sampleVolumeScale = 100;

private:
    void ApplyVolume(int songId, FModSong& song);
    void StopSong(int songId, FModSong& song);
    void StartLooping(int songId, FModSong& song, bool noLoop);
    bool Insert(int songId, const FModSong& song);
};

} // namespace Dovra
