#pragma once
// The outside fmod library ("fmod.dll"), loaded at run time and shared by the sound manager and the
// fmod music interface through a process-wide reference count. On this platform the library is
// never present, so the first AcquireFmod ends the program after its message box; tests put a fake
// library under the same name (win32::RegisterLibraryProc) to drive the callers.
//
// Rules:
// - AcquireFmod increments the count; the first user loads the library and looks up all 30 entry
//   points by their decorated names. A missing library: "Can't find fmod.dll." (title "Error",
//   error icon). A missing entry point: "\"<name>\" function not found in fmod.dll" (title
//   "Error"). Either ends the program with exit code 1.
// - ReleaseFmod decrements the count; at 0 (or below) the instance is deleted and the library freed.

#include <atomic>
#include <cstdint>

#include "platform/win32/Types.h"

namespace Dovra {

struct FSOUND_SAMPLE;
struct FMUSIC_MODULE;
struct FSOUND_STREAM;

// Sample mode bits used here.
inline constexpr unsigned FSOUND_LOOP_OFF = 0x01;
inline constexpr unsigned FSOUND_LOOP_NORMAL = 0x02;
inline constexpr unsigned FSOUND_8BITS = 0x08;
inline constexpr unsigned FSOUND_MONO = 0x20;

struct FMOD_INSTANCE {
    win32::HMODULE module = nullptr;
    signed char (*FSOUND_SetBufferSize)(int ms) = nullptr;
    signed char (*FSOUND_SetHWND)(void* window) = nullptr;
    signed char (*FSOUND_Init)(int mixRate, int maxChannels, unsigned flags) = nullptr;
    void (*FSOUND_Close)() = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Load)(int index, const char* name, unsigned mode,
                                         int length) = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Alloc)(int index, int length, unsigned mode, int frequency,
                                          int volume, int pan, int priority) = nullptr;
    void (*FSOUND_Sample_Free)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_Lock)(FSOUND_SAMPLE* sample, int offset, int length, void** part1,
                                      void** part2, unsigned* length1, unsigned* length2) = nullptr;
    signed char (*FSOUND_Sample_Unlock)(FSOUND_SAMPLE* sample, void* part1, void* part2,
                                        unsigned length1, unsigned length2) = nullptr;
    signed char (*FSOUND_Sample_SetLoopPoints)(FSOUND_SAMPLE* sample, int start, int end) = nullptr;
    unsigned (*FSOUND_Sample_GetLength)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_GetDefaults)(FSOUND_SAMPLE* sample, int* frequency, int* volume,
                                             int* pan, int* priority) = nullptr;
    unsigned (*FSOUND_Sample_GetMode)(FSOUND_SAMPLE* sample) = nullptr;
    int (*FSOUND_PlaySound)(int channel, FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_StopSound)(int channel) = nullptr;
    signed char (*FSOUND_SetVolume)(int channel, int volume) = nullptr;
    signed char (*FSOUND_SetPaused)(int channel, signed char paused) = nullptr;
    signed char (*FSOUND_SetLoopMode)(int channel, unsigned mode) = nullptr;
    signed char (*FSOUND_IsPlaying)(int channel) = nullptr;
    FSOUND_STREAM* (*FSOUND_Stream_OpenFile)(const char* name, unsigned mode, int length) = nullptr;
    signed char (*FSOUND_Stream_Close)(FSOUND_STREAM* stream) = nullptr;
    int (*FSOUND_Stream_Play)(int channel, FSOUND_STREAM* stream) = nullptr;
    FMUSIC_MODULE* (*FMUSIC_LoadSong)(const char* name) = nullptr;
    signed char (*FMUSIC_PlaySong)(FMUSIC_MODULE* module) = nullptr;
    signed char (*FMUSIC_StopSong)(FMUSIC_MODULE* module) = nullptr;
    signed char (*FMUSIC_SetLooping)(FMUSIC_MODULE* module, signed char looping) = nullptr;
    signed char (*FMUSIC_SetOrder)(FMUSIC_MODULE* module, int order) = nullptr;
    signed char (*FMUSIC_SetPaused)(FMUSIC_MODULE* module, signed char paused) = nullptr;
    signed char (*FMUSIC_SetMasterVolume)(FMUSIC_MODULE* module, int volume) = nullptr;
    signed char (*FMUSIC_IsPlaying)(FMUSIC_MODULE* module) = nullptr;

    ~FMOD_INSTANCE();
};

// The decorated entry-point names, in lookup order.
extern const char* const kFmodEntryPoints[30];

void AcquireFmod();
void ReleaseFmod();
// The shared instance while the count is above 0, else null.
FMOD_INSTANCE* FmodInstance();
int FmodReferenceCount();

} // namespace Dovra
