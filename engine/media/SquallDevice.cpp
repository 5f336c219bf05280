/*
 * Opens the Squall library for the process and lends it the archive for files and malloc for
 * memory. Init fills the settings record, looks for a device, starts the library and then
 * registers the free functions at the end as its callbacks. The ready flag and the count are
 * shared by the SquallDevice objects, so the last counted one to go closes the library.
 */
#include "engine/media/SquallDevice.h"

#include <atomic>
#include <cstdlib>

#include "framework/base/PakFileHelpers.h"
#include "platform/squall/Squall.h"

namespace {

// Read by the fade workers on the mixing thread as well.
std::atomic<bool> squallReady{false};
int squallInitCount = 0;

Dovra::PakFile* FileOf(intptr_t handle) { return reinterpret_cast<Dovra::PakFile*>(handle); }

} // namespace

SquallDevice::SquallDevice() { squallReady = false; }

bool SquallDevice::Ready() { return squallReady; }

void SquallDevice::Init(win32::HWND ownerWindow) {
    // The test sees the count before this call: the first Init finds 0 and goes on, a second finds
    // 1, leaves 2 and keeps the open library.
    if (squallInitCount++ != 0) {
        return;
    }
    squall::InitRecord record;
    record.ownerWindow = ownerWindow;
    record.device = 0;
    record.sampleRate = 44100;
    record.bitsPerSample = 16;
    record.channels = 32;
    record.stereo = 1;
    record.softwareMixing = 1;
    record.listenerMode = 0;
    record.bufferMs = 500;
    record.reserved = 0;
    record.distanceScale = 0.0f;
    record.rolloffScale = 0.0f;
    record.dopplerScale = 0.0f;
    // The count is already 1 here, so a later Init does not try again.
    if (squall::SQUALL_GetNumDevice() == 0) {
        squallReady = false;
        return;
    }
    squallReady = squall::SQUALL_Init(&record) >= 0;
    if (squallReady) {
        squall::SQUALL_SetSpeakerMode(3);
        squall::SQUALL_SetFileCallbacks(&SquallOpenFile, &SquallSeekFile, &SquallReadFile,
                                        &SquallCloseFile);
        squall::SQUALL_SetMemoryCallbacks(&SquallAlloc, &SquallFree);
    }
}

void SquallDevice::SetPaused(bool pause) {
    if (squallReady) {
        squall::SQUALL_Pause(pause ? 1 : 0);
    }
}

SquallDevice::~SquallDevice() {
    if (squallInitCount == 0) {
        return;
    }
    // With two Inits, the first deletion goes from 2 to 1 and keeps the library; the second
    // reaches 0 and frees it.
    if (--squallInitCount == 0 && squallReady) {
        squall::SQUALL_Stop();
        squall::SQUALL_Free();
        squallReady = false;
    }
}

intptr_t SquallOpenFile(const char* name) {
    Dovra::PakFile* file = Dovra::PakOpen(name, "rb");
    return file != nullptr ? reinterpret_cast<intptr_t>(file) : -1;
}

long SquallSeekFile(intptr_t handle, long offset, int origin) {
    Dovra::PakSeek(FileOf(handle), offset, origin);
    return Dovra::PakTell(FileOf(handle));
}

long SquallReadFile(intptr_t handle, void* buffer, long size) {
    // A negative size would turn into a huge size_t in the cast below.
    if (size <= 0) {
        return 0;
    }
    return static_cast<long>(Dovra::PakRead(buffer, 1, static_cast<size_t>(size), FileOf(handle)));
}

void SquallCloseFile(intptr_t handle) { Dovra::PakClose(FileOf(handle)); }

void* SquallAlloc(size_t size) { return size == 0 ? nullptr : std::malloc(size); }

void SquallFree(void* block) { std::free(block); }
