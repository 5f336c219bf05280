/*
 * Turns the functions of fmod.dll into one table of typed pointers that its users share. The first
 * AcquireFmod runs Load, which resolves the names of kFmodEntryPoints into an array and deals that
 * array out to the members in the same order. The last ReleaseFmod deletes the table, and its
 * destructor frees the library. A failed load ends the program instead of returning, so a table
 * that gets published has its 30 pointers set.
 */
#include "framework/core/FmodLibrary.h"

#include <string>

#include "framework/core/DovraAppBase.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

namespace Dovra {

// The index ties a name to its pointer: Load binds in this order, so a name moved without its Bind
// line lands behind the wrong signature. The number after @ is the argument size in bytes for
// 32-bit stdcall, as 12 for the three arguments of FSOUND_Init.
const char* const kFmodEntryPoints[30] = {
        "_FSOUND_SetBufferSize@4",
        "_FSOUND_SetHWND@4",
        "_FSOUND_Init@12",
        "_FSOUND_Close@0",
        "_FSOUND_Sample_Load@16",
        "_FSOUND_Sample_Alloc@28",
        "_FSOUND_Sample_Free@4",
        "_FSOUND_Sample_Lock@28",
        "_FSOUND_Sample_Unlock@20",
        "_FSOUND_Sample_SetLoopPoints@12",
        "_FSOUND_Sample_GetLength@4",
        "_FSOUND_Sample_GetDefaults@20",
        "_FSOUND_Sample_GetMode@4",
        "_FSOUND_PlaySound@8",
        "_FSOUND_StopSound@4",
        "_FSOUND_SetVolume@8",
        "_FSOUND_SetPaused@8",
        "_FSOUND_SetLoopMode@8",
        "_FSOUND_IsPlaying@4",
        "_FSOUND_Stream_OpenFile@12",
        "_FSOUND_Stream_Close@4",
        "_FSOUND_Stream_Play@8",
        "_FMUSIC_LoadSong@4",
        "_FMUSIC_PlaySong@4",
        "_FMUSIC_StopSong@4",
        "_FMUSIC_SetLooping@8",
        "_FMUSIC_SetOrder@8",
        "_FMUSIC_SetPaused@8",
        "_FMUSIC_SetMasterVolume@8",
        "_FMUSIC_IsPlaying@4",
};

namespace {

std::atomic<int> references{0};
std::atomic<FMOD_INSTANCE*> instance{nullptr};

template <typename F>
void Bind(F& slot, win32::FARPROC proc) {
    // The cast takes its type from the slot and checks nothing, so the order of calls is all that
    // keeps pointer and signature together.
    slot = reinterpret_cast<F>(proc);
}

[[noreturn]] void Fatal(const std::string& text) {
    win32::MessageBoxA(nullptr, text.c_str(), "Error", win32::MB_ICONERROR);
    // Load relies on this not returning, since it would go on with a null module or entry point.
    ExitNow(1);
}

FMOD_INSTANCE* Load() {
    win32::HMODULE module = win32::LoadLibraryA("fmod.dll");
    if (module == nullptr) {
        Fatal("Can't find fmod.dll.");
    }
    auto* fmod = new FMOD_INSTANCE;
    fmod->module = module;
    win32::FARPROC procs[30];
    for (int i = 0; i < 30; ++i) {
        procs[i] = win32::GetProcAddress(module, kFmodEntryPoints[i]);
        if (procs[i] == nullptr) {
            std::string text = "\"";
            text += kFmodEntryPoints[i];
            text += "\" function not found in fmod.dll";
            Fatal(text);
        }
    }
    int i = 0;
    Bind(fmod->FSOUND_SetBufferSize, procs[i++]);
    Bind(fmod->FSOUND_SetHWND, procs[i++]);
    Bind(fmod->FSOUND_Init, procs[i++]);
    Bind(fmod->FSOUND_Close, procs[i++]);
    Bind(fmod->FSOUND_Sample_Load, procs[i++]);
    Bind(fmod->FSOUND_Sample_Alloc, procs[i++]);
    Bind(fmod->FSOUND_Sample_Free, procs[i++]);
    Bind(fmod->FSOUND_Sample_Lock, procs[i++]);
    Bind(fmod->FSOUND_Sample_Unlock, procs[i++]);
    Bind(fmod->FSOUND_Sample_SetLoopPoints, procs[i++]);
    Bind(fmod->FSOUND_Sample_GetLength, procs[i++]);
    Bind(fmod->FSOUND_Sample_GetDefaults, procs[i++]);
    Bind(fmod->FSOUND_Sample_GetMode, procs[i++]);
    Bind(fmod->FSOUND_PlaySound, procs[i++]);
    Bind(fmod->FSOUND_StopSound, procs[i++]);
    Bind(fmod->FSOUND_SetVolume, procs[i++]);
    Bind(fmod->FSOUND_SetPaused, procs[i++]);
    Bind(fmod->FSOUND_SetLoopMode, procs[i++]);
    Bind(fmod->FSOUND_IsPlaying, procs[i++]);
    Bind(fmod->FSOUND_Stream_OpenFile, procs[i++]);
    Bind(fmod->FSOUND_Stream_Close, procs[i++]);
    Bind(fmod->FSOUND_Stream_Play, procs[i++]);
    Bind(fmod->FMUSIC_LoadSong, procs[i++]);
    Bind(fmod->FMUSIC_PlaySong, procs[i++]);
    Bind(fmod->FMUSIC_StopSong, procs[i++]);
    Bind(fmod->FMUSIC_SetLooping, procs[i++]);
    Bind(fmod->FMUSIC_SetOrder, procs[i++]);
    Bind(fmod->FMUSIC_SetPaused, procs[i++]);
    Bind(fmod->FMUSIC_SetMasterVolume, procs[i++]);
    Bind(fmod->FMUSIC_IsPlaying, procs[i++]);
    return fmod;
}

} // namespace

FMOD_INSTANCE::~FMOD_INSTANCE() {
    if (module != nullptr) {
        win32::FreeLibrary(module);
    }
}

void AcquireFmod() {
    // fetch_add gives the count before the call, so only the step from 0 to 1 loads.
    if (references.fetch_add(1) == 0) {
        instance.store(Load());
    }
}

void ReleaseFmod() {
    // From 1 this gives 0 and frees the table. One release too many gives -1, and storing 0 lets
    // the next acquire load again.
    if (references.fetch_sub(1) - 1 <= 0) {
        references.store(0);
        delete instance.exchange(nullptr);
    }
}

FMOD_INSTANCE* FmodInstance() { return instance.load(); }

int FmodReferenceCount() { return references.load(); }

} // namespace Dovra
