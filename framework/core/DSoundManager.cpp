#include "framework/core/DSoundManager.h"

namespace Dovra {

DSoundManager::DSoundManager(win32::HWND window, bool) : ownerWindow(window) {}
DSoundManager::~DSoundManager() = default;
SoundInstance* DSoundManager::NewInstance(int) { return nullptr; }
void DSoundManager::SetEffectsVolume(double volume) { effectsVolume = volume; }
double DSoundManager::GetSystemVolume() { return systemVolume; }
void DSoundManager::SetSystemVolume(double volume) { systemVolume = volume; }
void DSoundManager::StopAll() {}
void DSoundManager::SetOwnerWindow(win32::HWND window, bool) { ownerWindow = window; }

} // namespace Dovra
