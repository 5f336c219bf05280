#pragma once
// The DirectSound object on the software mixer. Creating it opens the host's audio output through
// the one mixer (when no device opens, the program runs silent; the host log says so once).
//
// Rules of this implementation:
// - SetCooperativeLevel accepts DSSCL_NORMAL and DSSCL_PRIORITY on any window; the level only
//   decides whether the primary buffer may take a format.
// - CreateSoundBuffer makes the primary buffer (DSBCAPS_PRIMARYBUFFER, no size, no format) or a
//   secondary buffer (PCM, see DirectSoundBuffer.h). DuplicateSoundBuffer shares the data.
// - Failures can be injected through the host's failure table: "DirectSoundCreate",
//   "SetCooperativeLevel Priority" / "SetCooperativeLevel Normal", "CreateSoundBuffer Primary" /
//   "CreateSoundBuffer Secondary", and "DuplicateSoundBuffer" (DSERR_OUTOFMEMORY) or
//   "DuplicateSoundBuffer <result name>" for one of the results listed in DuplicateFailure.

#include <string>

#include "platform/dsound/ComObject.h"
#include "platform/dsound/DSoundTypes.h"
#include "platform/dsound/DirectSoundBuffer.h"

namespace dsound {

class DirectSound : public ComObject {
public:
    DirectSound() = default;

    HRESULT SetCooperativeLevel(HWND window, DWORD level);
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, DirectSoundBuffer** out, void* outer);
    HRESULT DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** out);

    DWORD CooperativeLevel() const { return level_; }

private:
    ~DirectSound() override = default;
    DWORD level_ = 0;
};

using IDirectSound = DirectSound;

HRESULT DirectSoundCreate(const GUID* device, DirectSound** out, void* outer);
using DirectSoundCreateFunction = HRESULT (*)(const GUID*, DirectSound**, void*);

// An entry point by name, as the loaded DirectSound library gives it: "DirectSoundCreate"; null
// for any other name and when the host's failure table hides it ("GetProcAddress
// DirectSoundCreate").
void* GetDirectSoundProcAddress(const std::string& name);

// The duplication results that can be injected by name (for tests of their handling).
HRESULT DuplicateFailure();

} // namespace dsound
