/*
 * Creates the sound device object, finds its creation function by name, and makes primary,
 * secondary and duplicate buffers. A caller gets a DirectSound, sets a cooperative level and only
 * then can create buffers, which DirectSoundBuffer builds. Where a call has arguments to validate,
 * that comes before host::ShouldFail is asked by name whether the step should fail. Out pointers
 * are cleared once the basic checks pass, so a later refusal here leaves null.
 */
#include "platform/dsound/DirectSound.h"

#include "platform/dsound/Mixer.h"
#include "platform/host/Host.h"

namespace dsound {

HRESULT DirectSoundCreate(const GUID* device, DirectSound** out, void* outer) {
    if (out == nullptr || outer != nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (device != nullptr) {
        return DSERR_NODRIVER; // only the default device exists
    }
    if (host::ShouldFail("DirectSoundCreate")) {
        return DSERR_NODRIVER;
    }
    Mixer::Instance().EnsureOutput();
    *out = new DirectSound();
    return DS_OK;
}

void* GetDirectSoundProcAddress(const std::string& name) {
    if (host::ShouldFail("GetProcAddress " + name)) {
        return nullptr;
    }
    if (name == "DirectSoundCreate") {
        return reinterpret_cast<void*>(&DirectSoundCreate);
    }
    return nullptr;
}

// Asks for each named result in table order, and the first match wins. The plain name is asked
// last and means out of memory; DS_OK lets the duplication go ahead.
HRESULT DuplicateFailure() {
    static const struct {
        const char* name;
        HRESULT result;
    } kNamed[] = {
            {"DSERR_INVALIDPARAM", DSERR_INVALIDPARAM},
            {"DSERR_OUTOFMEMORY", DSERR_OUTOFMEMORY},
            {"DSERR_ALLOCATED", DSERR_ALLOCATED},
            {"DSERR_UNINITIALIZED", DSERR_UNINITIALIZED},
            {"DSERR_INVALIDCALL", DSERR_INVALIDCALL},
            {"DSERR_GENERIC", DSERR_GENERIC},
            {"DSERR_BADFORMAT", DSERR_BADFORMAT},
    };
    for (const auto& named : kNamed) {
        if (host::ShouldFail(std::string("DuplicateSoundBuffer ") + named.name)) {
            return named.result;
        }
    }
    return host::ShouldFail("DuplicateSoundBuffer") ? DSERR_OUTOFMEMORY : DS_OK;
}

HRESULT DirectSound::SetCooperativeLevel(HWND, DWORD level) {
    if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY && level != DSSCL_EXCLUSIVE &&
        level != DSSCL_WRITEPRIMARY) {
        return DSERR_INVALIDPARAM;
    }
    // Every level other than normal is asked about under the Priority name.
    if (host::ShouldFail(level == DSSCL_NORMAL ? "SetCooperativeLevel Normal"
                                               : "SetCooperativeLevel Priority")) {
        return DSERR_ALLOCATED;
    }
    // Stored only on success, so a refused call keeps the earlier level.
    level_ = level;
    return DS_OK;
}

HRESULT DirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, DirectSoundBuffer** out,
                                       void* outer) {
    if (desc == nullptr || out == nullptr || outer != nullptr || desc->dwSize < kBufferDescSize) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    // Accepted levels run from 1 to 4, so 0 can only mean that none has been set.
    if (level_ == 0) {
        return DSERR_UNINITIALIZED;
    }
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // A primary buffer must be described without size or format.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) {
            return DSERR_INVALIDPARAM;
        }
        if (host::ShouldFail("CreateSoundBuffer Primary") ||
            host::ShouldFail("CreateSoundBuffer")) {
            return DSERR_ALLOCATED;
        }
        *out = DirectSoundBuffer::MakePrimary();
        return DS_OK;
    }
    if (host::ShouldFail("CreateSoundBuffer Secondary") || host::ShouldFail("CreateSoundBuffer")) {
        return DSERR_OUTOFMEMORY;
    }
    return DirectSoundBuffer::MakeSecondary(*desc, out);
}

HRESULT DirectSound::DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** out) {
    if (original == nullptr || out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    const HRESULT injected = DuplicateFailure();
    if (FAILED(injected)) {
        return injected;
    }
    return original->Duplicate(out);
}

} // namespace dsound
