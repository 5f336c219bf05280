#pragma once
// Music by integer song id. The base does nothing (every query answers false); the default
// interface answers LoadMusic with true without loading anything. The engine plays its music
// through its own audio library.

#include <string>

namespace Dovra {

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    virtual bool LoadMusic(int songId, const std::string& fileName);
    virtual void PlayMusic(int songId, int startOffset, bool noLoop);
    virtual void StopMusic(int songId);
    virtual void PauseMusic(int songId);
    virtual void ResumeMusic(int songId);
    virtual void StopAllMusic();
    virtual void SpareSongHook(int songId);
    virtual void SpareHookA();
    virtual void SpareHookB();
    virtual void SpareHookC();
    virtual void FadeIn(int songId, int startOffset, double speed, bool noLoop);
    virtual void FadeOut(int songId, bool stopAtZero, double speed);
    virtual void FadeOutAll(bool stopAtZero, double speed);
    virtual void SetSongVolume(int songId, double volume);
    virtual void SpareSongLevelHookA(int songId, double level);
    virtual bool IsPlaying(int songId);
    virtual void SetMasterVolume(double volume);
    virtual void SpareSongLevelHookB(int songId, double level);
    virtual void Update();
};

class DefaultMusicInterface : public MusicInterface {
public:
    bool LoadMusic(int songId, const std::string& fileName) override;
};

} // namespace Dovra
