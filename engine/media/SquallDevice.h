#pragma once
// The sound library's device: opened once for the process with the window that owns the output,
// reading every sound and music file through the archive helpers, paused while the application
// is in the background, closed at the end.
//
// Rules kept here:
// - Its state is process-wide: a ready flag (the library is initialised and usable) and an
//   initialisation count. Every audio call of the engine happens only while the flag is set;
//   with it clear the audio objects are silent.
// - Only the first Init does the work (no device, or a library that refuses, leaves the flag
//   clear); every Init counts, also a failed one. The device whose deletion takes the count from
//   1 stops and frees a ready library. A device deleted without an Init leaves the count at 0.

#include <cstddef>
#include <cstdint>

#include "platform/win32/Types.h"

class SquallDevice {
public:
    SquallDevice();
    SquallDevice(const SquallDevice&) = delete;
    SquallDevice& operator=(const SquallDevice&) = delete;
    ~SquallDevice();

    void Init(win32::HWND ownerWindow);
    // Pauses or resumes all output, music and sound effects alike.
    void SetPaused(bool pause);

    // The process-wide ready flag.
    static bool Ready();
};

// The engine's device: created by the engine's constructor, deleted by its destructor.
extern SquallDevice* SquallDeviceInstance;

// The library's file callbacks over the archive helpers: a handle is the archive file, -1 when
// the file cannot be opened.
intptr_t SquallOpenFile(const char* name);
long SquallSeekFile(intptr_t handle, long offset, int origin);
long SquallReadFile(intptr_t handle, void* buffer, long size);
void SquallCloseFile(intptr_t handle);
// The library's memory callbacks: null for size 0.
void* SquallAlloc(size_t size);
void SquallFree(void* block);
