/*
 * Gives every music call an empty default body, so a derived interface overrides only the calls it
 * supports and the others stay harmless.
 */
#include "framework/core/MusicInterface.h"

namespace Dovra {

bool MusicInterface::LoadMusic(int, const std::string&) { return false; }
void MusicInterface::PlayMusic(int, int, bool) {}
void MusicInterface::StopMusic(int) {}
void MusicInterface::PauseMusic(int) {}
void MusicInterface::ResumeMusic(int) {}
void MusicInterface::StopAllMusic() {}
void MusicInterface::SpareSongHook(int) {}
void MusicInterface::SpareHookA() {}
void MusicInterface::SpareHookB() {}
void MusicInterface::SpareHookC() {}
void MusicInterface::FadeIn(int, int, double, bool) {}
void MusicInterface::FadeOut(int, bool, double) {}
void MusicInterface::FadeOutAll(bool, double) {}
void MusicInterface::SetSongVolume(int, double) {}
void MusicInterface::SpareSongLevelHookA(int, double) {}
bool MusicInterface::IsPlaying(int) { return false; }
void MusicInterface::SetMasterVolume(double) {}
void MusicInterface::SpareSongLevelHookB(int, double) {}
void MusicInterface::Update() {}

// Only the answer differs from the base: a caller sees a successful load, while playing does
// nothing and IsPlaying still says false.
bool DefaultMusicInterface::LoadMusic(int, const std::string&) { return true; }

} // namespace Dovra
