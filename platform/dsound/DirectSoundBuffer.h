#pragma once
// A DirectSound buffer on the software mixer.
//
// Rules of this implementation (what callers may rely on):
// - Secondary buffers hold PCM (8-bit unsigned or 16-bit signed, mono or stereo, 100..100000
//   frames per second) and play through one mixer voice each. Duplicates share the data of their
//   original and have a voice, volume, pan, frequency and position of their own.
// - Lock gives pointers into the data (two parts when the region wraps); what was written shows in
//   the sound from Unlock on, for every buffer sharing the data. A new buffer is silent.
// - Volume is in hundredths of a decibel (-10000..0), pan -10000..10000, frequency 100..100000 Hz;
//   values outside fail with DSERR_INVALIDPARAM.
// - The primary buffer has no data: it takes a format (the mixer's output stays 16-bit stereo at
//   44100 Hz) and refuses the secondary buffers' operations with DSERR_INVALIDCALL.
// - Operations can be made to fail through the host's failure table (host::ShouldFail with the
//   method's name: "Lock", "Unlock", "Play", "SetFormat", ...).

#include <memory>
#include <vector>

#include "platform/dsound/ComObject.h"
#include "platform/dsound/DSoundTypes.h"
#include "platform/dsound/Mixer.h"

namespace dsound {

class DirectSoundBuffer : public ComObject {
public:
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten);
    HRESULT SetFormat(const WAVEFORMATEX* format);
    HRESULT GetFrequency(DWORD* frequency);
    HRESULT SetFrequency(DWORD frequency);
    HRESULT GetVolume(LONG* volume);
    HRESULT SetVolume(LONG volume);
    HRESULT GetPan(LONG* pan);
    HRESULT SetPan(LONG pan);
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                 DWORD* bytes2, DWORD flags);
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT SetCurrentPosition(DWORD byteOffset);
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor);
    HRESULT GetStatus(DWORD* status);

    // The size of the data in bytes (0 for the primary buffer).
    DWORD Size() const;
    // The mixer voice (-1 for the primary buffer).
    int Voice() const { return voice_; }

private:
    friend class DirectSound;
    // The data shared by a buffer and its duplicates. 16-bit data is written straight into a
    // block that is not yet published (the one a Lock made, or a copy of the published one) and
    // published by Unlock, so a load costs no copy; 8-bit data is kept as written and converted
    // on Unlock.
    struct Data {
        WAVEFORMATEX format;
        DWORD size = 0;
        std::unique_ptr<PcmBlock> pending;
        std::vector<uint8_t> bytes8;
        VoiceSource source;
    };

    // The bytes a Lock hands out (null when memory ran out).
    uint8_t* WritableBytes();

    DirectSoundBuffer() = default;
    ~DirectSoundBuffer() override;
    static DirectSoundBuffer* MakePrimary();
    static HRESULT MakeSecondary(const DSBUFFERDESC& desc, DirectSoundBuffer** out);
    HRESULT Duplicate(DirectSoundBuffer** out);
    void ApplyGains();

    bool primary_ = false;
    std::shared_ptr<Data> data_;
    int voice_ = -1;
    DWORD flags_ = 0;
    DWORD frequency_ = 0;
    LONG volume_ = 0;
    LONG pan_ = 0;
    WAVEFORMATEX primaryFormat_;
};

using IDirectSoundBuffer = DirectSoundBuffer;

} // namespace dsound
