#pragma once
// The sound library the engine plays its sound effects and music through: exactly the operations
// the engine calls, over the program's one software mixer (platform/dsound/Mixer.h).
//
// Rules kept here:
// - Every call returns a value >= 0 on success and a negative result code on failure. Before
//   SQUALL_Init succeeded (and after SQUALL_Free) every call but SQUALL_GetNumDevice fails with
//   SQUALL_ERROR_NOT_READY and changes nothing.
// - Samples, channels and channel groups are plain integers. Sample and channel ids count up from
//   1 and are not given again soon, so an old id names nothing instead of a newer object.
//   Channel groups are any integers the caller chooses (the engine uses 1, 2, ... for sound
//   groups and -1 for music). A channel belongs to the group it was started in.
// - A sample is decoded whole at load (RIFF WAVE with 8- or 16-bit PCM, or Ogg Vorbis; one or two
//   channels) from a file read through the file callbacks. Loading reads and decodes without
//   holding the library, so playing goes on meanwhile. An Ogg Vorbis sound longer than ten
//   seconds (music) is kept as its file instead and decoded a buffer ahead as each channel plays
//   it; damage found while it plays ends that channel.
// - A channel plays one sample once or looping at its volume (gain volume / 100); pan 0 is left,
//   50 the centre (both sides full), 100 right. SQUALL_ChannelGroup_SetVolume sets the volume of
//   every channel of the group there is at the call; a later start gives its own volume. Frequency 44100 is
//   the sample's own speed (the channel plays at the sample's rate times frequency / 44100; 0 or
//   less is the sample's own rate too).
// - A channel exists from SQUALL_Sample_PlayEx until it ends: stopped (SQUALL_Channel_Stop,
//   SQUALL_Sample_Stop, SQUALL_Stop, unloading its sample) or, not looping, played to its end.
//   Pausing (the channel's own flag, also set by SQUALL_Sample_Pause) and the library's pause
//   (SQUALL_Pause) hold a channel where it is; a channel made with start 0 waits for
//   SQUALL_Channel_Start. None of these three undoes another.
// - Time is the mixer's output: a channel worker is called every `period` milliseconds of mixed
//   sound, from the mixing thread, with the library held (so it may call the library, also to
//   remove or replace itself). The mixing thread never waits for the library: when another thread
//   holds it, the time is kept and the workers that fell due are called after the next pass.
//   With no audio device the host still pulls the mixer, so workers keep their pace.
// - At most `channels` of the init record play at once (32 when it gives fewer than 1); a further
//   start fails with SQUALL_ERROR_CHANNELS_BUSY.
// - A call trace (SetCallTrace) hears every call as one line, "SQUALL_Channel_Stop(3) = 0", for
//   tests that follow what the engine asks of the library.

#include <cstdint>
#include <functional>
#include <string>

namespace squall {

// Result codes.
inline constexpr int SQUALL_OK = 0;
inline constexpr int SQUALL_ERROR_NOT_READY = -1;
inline constexpr int SQUALL_ERROR_BAD_ARGUMENT = -2;
inline constexpr int SQUALL_ERROR_NO_DEVICE = -3;
inline constexpr int SQUALL_ERROR_ALREADY_READY = -4;
inline constexpr int SQUALL_ERROR_FILE_OPEN = -5;
inline constexpr int SQUALL_ERROR_FILE_FORMAT = -6;
inline constexpr int SQUALL_ERROR_MEMORY = -7;
inline constexpr int SQUALL_ERROR_NO_SAMPLE = -8;
inline constexpr int SQUALL_ERROR_NO_CHANNEL = -9;
inline constexpr int SQUALL_ERROR_CHANNELS_BUSY = -10;

// What SQUALL_Channel_Status answers.
inline constexpr int SQUALL_CHANNEL_NONE = 0;     // no such channel (never made, or ended)
inline constexpr int SQUALL_CHANNEL_PLAYING = 1;  // started and not held
inline constexpr int SQUALL_CHANNEL_PAUSED = 2;   // held by its own or the library's pause
inline constexpr int SQUALL_CHANNEL_PREPARED = 3; // made with start 0, not started yet

// The initialisation record (13 values). The library uses the sample rate (only 44100 is
// accepted, the mixer's rate) and the channel count; the others are kept as given.
struct InitRecord {
    void* ownerWindow = nullptr;
    int device = 0;
    int sampleRate = 44100;
    int bitsPerSample = 16;
    int channels = 32;
    int stereo = 1;
    int softwareMixing = 1;
    int listenerMode = 0;
    int bufferMs = 500;
    int reserved = 0;
    float distanceScale = 0.0f;
    float rolloffScale = 0.0f;
    float dopplerScale = 0.0f;
};

// A sample's defaults (7 values), kept with the sample.
struct SampleDefaults {
    int channelGroup = 0;
    int priority = 0;
    int frequency = 0;
    int volume = 100;
    int pan = 50;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
};

// File callbacks: open gives a handle (>= 0) or -1; seek (origin as fseek's) gives the new
// position or a negative value; read gives the bytes read.
using OpenFileCallback = intptr_t (*)(const char* name);
using SeekFileCallback = long (*)(intptr_t handle, long offset, int origin);
using ReadFileCallback = long (*)(intptr_t handle, void* buffer, long size);
using CloseFileCallback = void (*)(intptr_t handle);
// Memory callbacks: the blocks a load reads its file into.
using AllocCallback = void* (*)(size_t size);
using FreeCallback = void (*)(void* block);
// A channel worker: called with its channel and the pointer given with it.
using ChannelWorker = void (*)(int channel, void* userData);

// The number of audio devices: 1 when the host's audio output opens, else 0.
int SQUALL_GetNumDevice();
int SQUALL_Init(const InitRecord* record);
// Accepted and kept; the output is always stereo.
int SQUALL_SetSpeakerMode(int mode);
// Any null callback puts back the library's own (plain files of the disk).
int SQUALL_SetFileCallbacks(OpenFileCallback open, SeekFileCallback seek, ReadFileCallback read,
                            CloseFileCallback close);
int SQUALL_SetMemoryCallbacks(AllocCallback alloc, FreeCallback free);
// Holds (1) or lets go (0) every channel.
int SQUALL_Pause(int pause);
// Ends every channel.
int SQUALL_Stop();
// Ends every channel, unloads every sample, forgets the callbacks: back to before SQUALL_Init.
void SQUALL_Free();

// Loads a sound file (memoryFlag must be 0) → sample id, or a result code.
int SQUALL_Sample_LoadFile(const char* path, int memoryFlag, const SampleDefaults* defaults);
int SQUALL_Sample_Unload(int sample);
// Starts a channel of the sample → channel id, or a result code.
int SQUALL_Sample_PlayEx(int sample, int loop, int group, int start, int priority, int volume,
                         int frequency, int pan);
int SQUALL_Sample_Pause(int sample, int pause);
int SQUALL_Sample_Stop(int sample);

int SQUALL_ChannelGroup_SetVolume(int group, int volume);

int SQUALL_Channel_Status(int channel);
int SQUALL_Channel_Start(int channel);
int SQUALL_Channel_Stop(int channel);
int SQUALL_Channel_Pause(int channel, int pause);
int SQUALL_Channel_SetVolume(int channel, int volume);
// A null worker removes the channel's worker; a worker needs a period of at least 1 ms.
int SQUALL_Channel_SetWorker(int channel, ChannelWorker worker, void* userData, int periodMs);

// Hears every call as one line (null: no trace). Called with the library held.
void SetCallTrace(std::function<void(const std::string& line)> trace);

} // namespace squall
