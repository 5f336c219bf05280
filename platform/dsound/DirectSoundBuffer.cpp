/*
 * Puts DirectSound's buffer calls on top of mixer voices: a setter checks its arguments, keeps the
 * value in the buffer and passes it to the voice. The samples sit in a Data object shared with
 * duplicates. Lock hands out writable memory, and Unlock turns it into a block and publishes it
 * through the shared source that the voices were given. The primary buffer has neither data nor
 * voice, so the calls that need them turn it away or answer for it first.
 */
#include "platform/dsound/DirectSoundBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/host/Host.h"

namespace dsound {

namespace {

// nBlockAlign must agree with the other fields because byte offsets and frames are converted with
// it: 16-bit stereo needs 2 * 16 / 8 = 4.
bool ValidPcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

} // namespace

// Leaves voice_ at -1 and data_ empty, so the destructor has no voice to release.
DirectSoundBuffer* DirectSoundBuffer::MakePrimary() {
    auto* buffer = new DirectSoundBuffer();
    buffer->primary_ = true;
    buffer->primaryFormat_.wFormatTag = WAVE_FORMAT_PCM;
    buffer->primaryFormat_.nChannels = 2;
    buffer->primaryFormat_.nSamplesPerSec = Mixer::kDeviceRate;
    buffer->primaryFormat_.wBitsPerSample = 16;
    buffer->primaryFormat_.nBlockAlign = 4;
    buffer->primaryFormat_.nAvgBytesPerSec = Mixer::kDeviceRate * 4;
    return buffer;
}

HRESULT DirectSoundBuffer::MakeSecondary(const DSBUFFERDESC& desc, DirectSoundBuffer** out) {
    if (desc.lpwfxFormat == nullptr || !ValidPcm(*desc.lpwfxFormat) ||
        desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) {
        return DSERR_INVALIDPARAM;
    }
    auto data = std::make_shared<Data>();
    data->format = *desc.lpwfxFormat;
    data->format.cbSize = 0;
    // Worked out anew because ValidPcm does not check the caller's value: 22050 Hz at 4 bytes a
    // frame gives 88200.
    data->format.nAvgBytesPerSec = data->format.nSamplesPerSec * data->format.nBlockAlign;
    data->size = desc.dwBufferBytes;
    if (data->format.wBitsPerSample == 16) {
        // The guard frames leave room for a part frame at the end.
        data->pending = PcmBlock::Make(data->format.nChannels,
                                       desc.dwBufferBytes / data->format.nBlockAlign);
        if (!data->pending) {
            return DSERR_OUTOFMEMORY;
        }
    } else {
        try {
            data->bytes8.assign(desc.dwBufferBytes, 0);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
    }
    // The voice is taken after the sample memory, so the error returns above have no voice to give
    // back.
    const int voice = Mixer::Instance().AcquireVoice();
    if (voice < 0) {
        return DSERR_ALLOCATED;
    }
    auto* buffer = new DirectSoundBuffer();
    buffer->data_ = std::move(data);
    buffer->voice_ = voice;
    buffer->flags_ = desc.dwFlags;
    buffer->frequency_ = buffer->data_->format.nSamplesPerSec;
    Mixer& mixer = Mixer::Instance();
    mixer.SetSource(voice, &buffer->data_->source);
    mixer.SetRate(voice, buffer->frequency_);
    *out = buffer;
    return DS_OK;
}

// Gives the copy a voice of its own on the same source, so no samples are copied. Frequency,
// volume and pan start at the original's present values; the play position is not carried over.
HRESULT DirectSoundBuffer::Duplicate(DirectSoundBuffer** out) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    const int voice = Mixer::Instance().AcquireVoice();
    if (voice < 0) {
        return DSERR_ALLOCATED;
    }
    auto* copy = new DirectSoundBuffer();
    copy->data_ = data_;
    copy->voice_ = voice;
    copy->flags_ = flags_;
    copy->frequency_ = frequency_;
    copy->volume_ = volume_;
    copy->pan_ = pan_;
    Mixer& mixer = Mixer::Instance();
    mixer.SetSource(voice, &data_->source);
    mixer.SetRate(voice, frequency_);
    // The copied volume_ and pan_ have no effect on the new voice until they are sent to it.
    copy->ApplyGains();
    *out = copy;
    return DS_OK;
}

// The mixer was given a bare pointer to data_->source. The body runs before the data_ member is
// destroyed, so the voice is released while the source still exists.
DirectSoundBuffer::~DirectSoundBuffer() {
    if (voice_ >= 0) {
        Mixer::Instance().ReleaseVoice(voice_);
    }
}

DWORD DirectSoundBuffer::Size() const { return data_ ? data_->size : 0; }

// Must not be called on the primary buffer, which has no data_. Locks made before the next Unlock
// get the same pending block, also when they come through different duplicates, because it belongs
// to the shared Data.
uint8_t* DirectSoundBuffer::WritableBytes() {
    if (data_->format.wBitsPerSample != 16) {
        return data_->bytes8.data();
    }
    if (!data_->pending) {
        // The published block may be playing: changes go to a copy.
        const PcmBlock* current = data_->source.Current();
        data_->pending = current != nullptr
                                 ? current->Copy()
                                 : PcmBlock::Make(data_->format.nChannels,
                                                  data_->size / data_->format.nBlockAlign);
    }
    return data_->pending ? reinterpret_cast<uint8_t*>(data_->pending->Samples()) : nullptr;
}

// Volume and pan end in one pair of gains, so a change of either is computed from both stored
// fields; sending one alone would lose the other.
void DirectSoundBuffer::ApplyGains() {
    float left = 1.0f, right = 1.0f;
    Mixer::PanGains(pan_, left, right);
    const float gain = Mixer::VolumeGain(volume_);
    Mixer::Instance().SetGains(voice_, gain * left, gain * right);
}

HRESULT DirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated,
                                     DWORD* sizeWritten) {
    const WAVEFORMATEX& f = primary_ ? primaryFormat_ : data_->format;
    if (format == nullptr) {
        if (sizeWritten == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        *sizeWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX)) {
        return DSERR_INVALIDPARAM;
    }
    *format = f;
    if (sizeWritten != nullptr) {
        *sizeWritten = sizeof(WAVEFORMATEX);
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    if (!primary_) {
        return DSERR_INVALIDCALL;
    }
    if (format == nullptr || format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels == 0 ||
        format->nChannels > 2 || (format->wBitsPerSample != 8 && format->wBitsPerSample != 16)) {
        return DSERR_BADFORMAT;
    }
    if (host::ShouldFail("SetFormat")) {
        return DSERR_BADFORMAT;
    }
    // The mixer's output format does not change; the request is kept for GetFormat.
    primaryFormat_ = *format;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFrequency(DWORD* frequency) {
    if (primary_ || frequency == nullptr) {
        return primary_ ? DSERR_INVALIDCALL : DSERR_INVALIDPARAM;
    }
    *frequency = frequency_;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFrequency(DWORD frequency) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    // Filled in before the range test, which would refuse 0. A 22050 Hz buffer that was set to
    // 44100 returns to 22050 this way.
    if (frequency == 0) {
        frequency = data_->format.nSamplesPerSec; // DSBFREQUENCY_ORIGINAL
    }
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    frequency_ = frequency;
    Mixer::Instance().SetRate(voice_, frequency);
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetVolume(LONG* volume) {
    if (volume == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *volume = volume_;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetVolume(LONG volume) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    volume_ = volume;
    ApplyGains();
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetPan(LONG* pan) {
    if (pan == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *pan = pan_;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetPan(LONG pan) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    if ((flags_ & DSBCAPS_CTRLPAN) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    pan_ = pan;
    ApplyGains();
    return DS_OK;
}

HRESULT DirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1,
                                void** part2, DWORD* bytes2, DWORD flags) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    if (part1 == nullptr || bytes1 == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const DWORD size = Size();
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        // The voice's position replaces the caller's offset. The product is taken in 64 bits so
        // that it cannot wrap before the modulo: frame 300 at 4 bytes a frame in a 1000-byte
        // buffer gives 1200 % 1000 = 200.
        offset = static_cast<DWORD>((static_cast<uint64_t>(Mixer::Instance().Position(voice_)) *
                                     data_->format.nBlockAlign) %
                                    size);
    }
    if (flags & DSBLOCK_ENTIREBUFFER) {
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    // Asked after the argument tests and before WritableBytes, so an injected failure makes no
    // pending block.
    if (host::ShouldFail("Lock")) {
        return DSERR_INVALIDCALL;
    }
    uint8_t* base = WritableBytes();
    if (base == nullptr) {
        return DSERR_OUTOFMEMORY;
    }
    // In a 1000-byte buffer, 300 bytes from offset 900 give a first part of 100 bytes and a second
    // of 200 from the start. As bytes is at most size, the region wraps no more than once.
    const DWORD first = std::min(bytes, size - offset);
    *part1 = base + offset;
    *bytes1 = first;
    if (part2 != nullptr && bytes2 != nullptr) {
        *part2 = first < bytes ? base : nullptr;
        *bytes2 = bytes - first;
    } else if (first < bytes) {
        return DSERR_INVALIDPARAM;
    }
    return DS_OK;
}

// Publishes the whole data whatever the byte counts say; part1 only has to point inside it.
// Publishing a 16-bit buffer uses up its pending block, so another Unlock without a Lock fails
// with DSERR_INVALIDPARAM.
HRESULT DirectSoundBuffer::Unlock(void* part1, DWORD, void*, DWORD) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    const bool sixteen = data_->format.wBitsPerSample == 16;
    const uint8_t* base =
            sixteen ? (data_->pending ? reinterpret_cast<const uint8_t*>(data_->pending->Samples())
                                      : nullptr)
                    : data_->bytes8.data();
    const auto* p = static_cast<const uint8_t*>(part1);
    if (base == nullptr || p == nullptr || p < base || p >= base + data_->size) {
        return DSERR_INVALIDPARAM;
    }
    // Comes before the pending block is moved out, so the written data is still there for another
    // Unlock after an injected failure.
    if (host::ShouldFail("Unlock")) {
        return DSERR_INVALIDCALL;
    }
    // The sound of every buffer sharing the data changes from here on.
    std::unique_ptr<PcmBlock> block;
    if (sixteen) {
        block = std::move(data_->pending);
        // Done while the block is still private; after Replace the mixer may be reading it.
        block->FillGuard();
    } else {
        // bytes8 is kept after the conversion, so the next Lock shows the bytes last written. If
        // the conversion fails, the published block stays in place.
        block = PcmBlock::FromPcm(base, data_->size, data_->format.nChannels, 8);
        if (!block) {
            return DSERR_OUTOFMEMORY;
        }
    }
    data_->source.Replace(std::move(block));
    return DS_OK;
}

HRESULT DirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    if (primary_) {
        return DS_OK; // the primary buffer always plays
    }
    if (host::ShouldFail("Play")) {
        return DSERR_GENERIC;
    }
    Mixer::Instance().Play(voice_, (flags & DSBPLAY_LOOPING) != 0);
    return DS_OK;
}

HRESULT DirectSoundBuffer::Stop() {
    if (!primary_) {
        Mixer::Instance().Stop(voice_);
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetCurrentPosition(DWORD byteOffset) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    if (byteOffset >= Size()) {
        return DSERR_INVALIDPARAM;
    }
    // Rounds down to a whole frame: byte 10 at 4 bytes a frame gives frame 2, which is byte 8.
    Mixer::Instance().SetPosition(voice_, byteOffset / data_->format.nBlockAlign);
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    // The same conversion as in Lock. Both cursors get this one value, so the write cursor is
    // never ahead of the play cursor.
    const DWORD at = static_cast<DWORD>((static_cast<uint64_t>(Mixer::Instance().Position(voice_)) *
                                         data_->format.nBlockAlign) %
                                        Size());
    if (playCursor != nullptr) {
        *playCursor = at;
    }
    if (writeCursor != nullptr) {
        *writeCursor = at;
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetStatus(DWORD* status) {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (host::ShouldFail("GetStatus")) {
        return DSERR_INVALIDCALL;
    }
    *status = 0;
    if (primary_) {
        *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    Mixer& mixer = Mixer::Instance();
    // Looping is reported only together with playing; a stopped voice leaves the status at 0.
    if (mixer.IsPlaying(voice_)) {
        *status = DSBSTATUS_PLAYING | (mixer.IsLooping(voice_) ? DSBSTATUS_LOOPING : 0);
    }
    return DS_OK;
}

} // namespace dsound
