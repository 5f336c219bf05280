// Levels and the counted mute, one-shot sounds, the music interface choice, URL launching with its
// later verdict, the version text, the clipboard and the application's part of a crash report.

#include "framework/core/DovraAppBase.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/core/DSoundManager.h"
#include "framework/core/FModMusicInterface.h"
#include "framework/core/MusicInterface.h"
#include "framework/core/SoundInstance.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

namespace Dovra {

// The fields hold the wanted levels, not what is heard. While muteCount is above zero the setters
// below send 0.0 to the sound objects but store the level they were given, so these getters keep
// reporting the wanted level through a mute.
double DovraAppBase::GetMusicLevel() { return musicLevel; }
double DovraAppBase::GetEffectsLevel() { return effectsLevel; }
bool DovraAppBase::IsSoundMuted() { return muteCount > 0; }

double DovraAppBase::GetSystemVolume() {
    return soundManager ? soundManager->GetSystemVolume() : 0.0;
}

void DovraAppBase::SetSystemVolume(double volume) {
    effectsLevel = volume;
    if (soundManager) {
        soundManager->SetSystemVolume(volume);
    }
}

// The level is kept even when there is no music interface yet. With a level of 0.8 and muteCount
// at 1, the interface gets 0.0 and musicLevel stays 0.8, ready for the unmute.
void DovraAppBase::SetMusicLevel(double level) {
    musicLevel = level;
    if (musicInterface) {
        musicInterface->SetMasterVolume(muteCount > 0 ? 0.0 : level);
    }
}

void DovraAppBase::SetEffectsLevel(double level) {
    effectsLevel = level;
    if (soundManager) {
        soundManager->SetEffectsVolume(muteCount > 0 ? 0.0 : level);
    }
}

// Mutes nest: sound returns only after as many unmutes as mutes. The automatic ones are also
// counted apart, so that SaveSettings can leave them out of the stored setting.
void DovraAppBase::MuteSound(bool automatic) {
    ++muteCount;
    if (automatic) {
        ++autoMuteCount;
    }
    // Setting each level to its own value changes no field; it sends the level out again under the
    // new count.
    SetMusicLevel(musicLevel);
    SetEffectsLevel(effectsLevel);
}

// A surplus unmute is ignored, so muteCount is not taken below zero here. The flag must match the
// one given to the paired MuteSound, or the two counts drift apart and SaveSettings stores the
// wrong mute state.
void DovraAppBase::UnmuteSound(bool automatic) {
    if (muteCount <= 0) {
        return;
    }
    --muteCount;
    if (automatic) {
        --autoMuteCount;
    }
    SetMusicLevel(musicLevel);
    SetEffectsLevel(effectsLevel);
}

void DovraAppBase::PlaySound(int soundId, int pan) {
    if (!soundManager) {
        return;
    }
    if (SoundInstance* instance = soundManager->NewInstance(soundId)) {
        instance->SetPanShift(pan);
        instance->Play(false, true);
    }
}

void DovraAppBase::PlaySound(int soundId) {
    if (!soundManager) {
        return;
    }
    if (SoundInstance* instance = soundManager->NewInstance(soundId)) {
        instance->Play(false, true);
    }
}

// noSound is tested first and so wins over useFmod. Each call allocates a new object and keeps no
// pointer to it, so the caller has to take it over.
MusicInterface* DovraAppBase::MakeMusicInterface(win32::HWND) {
    if (noSound) {
        return new MusicInterface();
    }
    if (useFmod) {
        return new FModMusicInterface(invisibleWindow);
    }
    return new DefaultMusicInterface();
}

// True means only that the shell accepted the request or that the same URL is already pending; the
// outcome comes later through OnUrlLaunched or OnUrlLaunchFailed. A different URL replaces the
// pending one, along with its quit choice.
bool DovraAppBase::LaunchUrl(const std::string& url, bool quitAfterOpen) {
    if (urlLaunchPending && url == pendingUrl) {
        return true;
    }
    // The pending state is set before the shell call because the failure path below clears it. Set
    // afterwards, it would stay up after a failure and a retry of the same URL would return at the
    // top without launching.
    urlQuitAfterOpen = quitAfterOpen;
    urlLaunchPending = true;
    pendingUrl = url;
    urlLaunchTime = win32::GetTickCount();
    win32::HINSTANCE result = win32::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr,
                                                   win32::SW_SHOWNORMAL);
    // ShellExecute returns a status dressed as a handle: values above 32 mean success, lower ones
    // are error codes, such as 2 for a file not found.
    if (reinterpret_cast<intptr_t>(result) > 32) {
        return true;
    }
    OnUrlLaunchFailed(url);
    return false;
}

void DovraAppBase::OnUrlLaunchFailed(const std::string&) { urlLaunchPending = false; }

// Quits only if the latest LaunchUrl call asked for it. The pending flag goes down first, so the
// same URL can be launched again if the program stays open.
void DovraAppBase::OnUrlLaunched(const std::string&) {
    urlLaunchPending = false;
    if (urlQuitAfterOpen) {
        Quit();
    }
}

std::string DovraAppBase::ReadVersionResource(const std::string& path) {
    using SizeProc = win32::DWORD (*)(const char*, win32::DWORD*);
    using InfoProc = win32::BOOL (*)(const char*, win32::DWORD, win32::DWORD, void*);
    using QueryProc = win32::BOOL (*)(const void*, const char*, void**, win32::UINT*);
    // Loaded on the first call and kept for the life of the process. A failed load is remembered
    // too, so later calls also return an empty string, as does every other failure in this method.
    static win32::HMODULE library = win32::LoadLibraryA("version.dll");
    if (!library) {
        return std::string();
    }
    auto sizeOf =
            reinterpret_cast<SizeProc>(win32::GetProcAddress(library, "GetFileVersionInfoSizeA"));
    auto read = reinterpret_cast<InfoProc>(win32::GetProcAddress(library, "GetFileVersionInfoA"));
    auto query = reinterpret_cast<QueryProc>(win32::GetProcAddress(library, "VerQueryValueA"));
    if (!sizeOf || !read || !query) {
        return std::string();
    }
    win32::DWORD ignored = 0;
    win32::DWORD size = sizeOf(path.c_str(), &ignored);
    if (size == 0) {
        return std::string();
    }
    std::vector<uint8_t> block(size);
    if (!read(path.c_str(), 0, size, block.data())) {
        return std::string();
    }
    // The path names a language and a code page in hex: 0409 is US English, 04B0 is 1200 (Unicode)
    // and 04E4 is 1252 (Western). The first one found wins.
    for (const char* key : {"\\StringFileInfo\\040904B0\\ProductVersion",
                            "\\StringFileInfo\\040904E4\\ProductVersion"}) {
        void* value = nullptr;
        win32::UINT length = 0;
        if (query(block.data(), key, &value, &length) && value) {
            // The value points into block, so it must be copied out before the vector is destroyed
            // on return.
            return std::string(static_cast<const char*>(value));
        }
    }
    return std::string();
}

void DovraAppBase::OnCrash() {
    SetMusicLevel(0.0);
    if (mainWindow) {
        win32::ShowWindow(mainWindow, win32::SW_HIDE);
    }
    // The flag is set before ApplyCursor runs, so the cursor is chosen with the crash already
    // known.
    crashed = true;
    ApplyCursor();
}

std::string DovraAppBase::DescribeForCrashReport() {
    char line[128];
    std::string text;
    text += "Product: " + productName + "\r\n";
    text += "Version: " + productVersion + "\r\n";
    uint32_t seconds = (win32::GetTickCount() - startTick) / 1000;
    // Hours are not wrapped at 24, while minutes and seconds are. For example, 3725 seconds gives
    // 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, printed as 01:02:05.
    std::snprintf(line, sizeof line, "Time Loaded: %02d:%02d:%02d\r\n",
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    text += line;
    text += std::string("Fullscreen: ") + (windowedMode ? "No" : "Yes") + "\r\n";
    std::snprintf(line, sizeof line, "Primary ThreadId: %X\r\n",
                  static_cast<unsigned>(mainThreadId));
    text += line;
    return text;
}

// Offers the text in two formats, each in its own block, so that one can fail without losing the
// other. Playback, or a clipboard that another program holds open, leaves the contents untouched.
void DovraAppBase::WriteClipboardText(const std::string& text) {
    if (playingDemo || !win32::OpenClipboard(mainWindow)) {
        return;
    }
    // Emptying also makes the window that opened the clipboard its owner, which has to happen
    // before data is placed on it.
    win32::EmptyClipboard();
    const int length = static_cast<int>(text.size());

    // The bytes as they are, with a terminating zero.
    win32::HGLOBAL narrow =
            win32::GlobalAlloc(win32::GMEM_DDESHARE | win32::GMEM_MOVEABLE, text.size() + 1);
    // If the allocation failed, locking the null handle gives null as well, and only this format
    // is skipped.
    if (auto* bytes = static_cast<char*>(win32::GlobalLock(narrow))) {
        std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
        win32::GlobalUnlock(narrow);
        // The clipboard owns a block it took; one it refused is still ours.
        if (!win32::SetClipboardData(win32::CF_TEXT, narrow)) win32::GlobalFree(narrow);
    }

    // The same text in UTF-16 through the system code page.
    const int chars = win32::MultiByteToWideChar(win32::CP_ACP, win32::MB_PRECOMPOSED, text.data(),
                                                 length, nullptr, 0);
    // The size is in bytes: two for each UTF-16 unit and two for the terminator, so 5 units need
    // 12. The length was passed explicitly above, so chars does not include a terminator.
    win32::HGLOBAL wide = win32::GlobalAlloc(win32::GMEM_DDESHARE | win32::GMEM_MOVEABLE,
                                             2 * static_cast<size_t>(chars) + 2);
    if (auto* units = static_cast<char16_t*>(win32::GlobalLock(wide))) {
        // Empty text gives chars of 0; the conversion is skipped and the block holds just the
        // terminator.
        if (chars > 0) {
            win32::MultiByteToWideChar(win32::CP_ACP, win32::MB_PRECOMPOSED, text.data(), length,
                                       units, chars);
        }
        units[chars] = u'\0';
        win32::GlobalUnlock(wide);
        if (!win32::SetClipboardData(win32::CF_UNICODETEXT, wide)) win32::GlobalFree(wide);
    }
    win32::CloseClipboard();
}

std::string DovraAppBase::ReadClipboardText() {
    std::string text;
    if (!playingDemo && win32::OpenClipboard(mainWindow)) {
        win32::HANDLE block = win32::GetClipboardData(win32::CF_TEXT);
        // The handle belongs to the clipboard, so it is unlocked after the copy but not freed.
        // With no text on the clipboard the lock gives null and the result stays empty.
        if (const auto* bytes = static_cast<const char*>(win32::GlobalLock(block))) {
            // The block ends in a zero; its size bounds the read all the same.
            text.assign(bytes, strnlen(bytes, win32::GlobalSize(block)));
            win32::GlobalUnlock(block);
        }
        win32::CloseClipboard();
    }
    // Runs once on every path, including playback and a clipboard that would not open, so the
    // sequence of synced calls does not depend on the clipboard's state.
    diagnostics->DemoSyncString(text);
    return text;
}

} // namespace Dovra
