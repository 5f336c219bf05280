/*
 * Adds up the playing voices into 16-bit stereo and gives other threads lock-free calls to steer
 * them. A pass runs from MixWith through MixVoice to MixBlock or MixStream, chunk by chunk, and
 * then tells the clock listeners. Control calls store into per-voice atomics, which the pass loads
 * as it reaches each voice. The pass counter epoch_ ties memory to mixing: whoever takes a pointer
 * away stores the change first, calls WaitForPass next, and frees or reuses the memory last.
 */
#include "platform/dsound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/host/Host.h"

namespace dsound {

namespace {
// True on a thread while it tells the clock listeners of its pass.
thread_local bool tellingListeners = false;
} // namespace

// ---- VoiceSource ----

VoiceSource::~VoiceSource() { delete current_.load(std::memory_order_acquire); }

// The new block is published before the wait, so a pass that starts later finds it, and a pass
// already running is waited out before the old block is deleted. Deleting earlier would free
// samples that MixBlock may still be reading. A null block empties the source, and MixVoice then
// ends a voice playing from it.
void VoiceSource::Replace(std::unique_ptr<PcmBlock> block) {
    const PcmBlock* old = current_.exchange(block.release(), std::memory_order_seq_cst);
    if (old != nullptr) {
        Mixer::Instance().WaitForPass();
        delete old;
    }
}

// ---- StreamRing ----

StreamRing::StreamRing(int channels, uint32_t capacityFrames) : channels_(channels == 2 ? 2 : 1) {
    // Doubles from 64 until the request fits, stopping at 2^24 frames; a request for 100 gives
    // 128. The power of two lets `count & mask_` pick the slot without a division.
    uint32_t capacity = 64;
    while (capacity < capacityFrames && capacity < (1u << 24)) {
        capacity <<= 1;
    }
    mask_ = capacity - 1;
    data_.assign(static_cast<size_t>(capacity) * channels_, 0.0f);
}

// For the producer, which owns written_ and so can load it relaxed. The acquire load of read_
// pairs with the mixer's release store, so slots counted as free are ones the mixer has finished
// reading.
uint32_t StreamRing::FreeFrames() const {
    const uint64_t queued =
            written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
    return Capacity() - static_cast<uint32_t>(queued);
}

uint32_t StreamRing::QueuedFrames() const {
    return static_cast<uint32_t>(written_.load(std::memory_order_acquire) -
                                 read_.load(std::memory_order_acquire));
}

uint32_t StreamRing::Write(const int16_t* frames, uint32_t count) {
    const uint32_t n = std::min(count, FreeFrames());
    uint64_t w = written_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i, ++w) {
        // The counts run on without wrapping and only the slot index is masked. With 128 frames of
        // capacity, frame 130 lands in slot 2.
        float* slot = &data_[static_cast<size_t>(w & mask_) * channels_];
        for (int c = 0; c < channels_; ++c) {
            slot[c] = static_cast<float>(frames[static_cast<size_t>(i) * channels_ + c]);
        }
    }
    // Stored once, after all samples are in place. The release order lets MixStream, which loads
    // the count with acquire, see every frame it counts; storing earlier would expose slots not
    // yet filled.
    written_.store(w, std::memory_order_release);
    return n;
}

// ---- Mixer ----

Mixer& Mixer::Instance() {
    static Mixer* mixer = new Mixer();
    return *mixer;
}

Mixer::Mixer() : voices_(new Voice[kMaxVoices]) {}

// Each call tries again while the output is closed, but the silentNoted_ exchange lets the log
// line through once only.
bool Mixer::EnsureOutput() {
    host::Host& h = host::TheHost();
    if (h.AudioOpen()) {
        return true;
    }
    if (h.OpenAudio(kDeviceRate, [this](int16_t* out, int frames) { Mix(out, frames); })) {
        return true;
    }
    if (!silentNoted_.exchange(true)) {
        host::Log("No audio output could be opened; sound runs silent.");
    }
    return false;
}

Mixer::Voice* Mixer::At(int voice) {
    return voice >= 0 && voice < kMaxVoices ? &voices_[voice] : nullptr;
}

const Mixer::Voice* Mixer::At(int voice) const {
    return voice >= 0 && voice < kMaxVoices ? &voices_[voice] : nullptr;
}

// Claims the first free slot by compare-exchange, so two threads cannot get the same voice. The
// relaxed load before it just skips slots plainly in use. The settings are reset after the claim,
// since a former owner's gains, rate and pending seek are still in the slot.
int Mixer::AcquireVoice() {
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = voices_[i];
        bool expected = false;
        if (v.taken.load(std::memory_order_relaxed) ||
            !v.taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            continue;
        }
        v.state.store(0, std::memory_order_seq_cst);
        v.source.store(nullptr, std::memory_order_relaxed);
        v.stream.store(nullptr, std::memory_order_relaxed);
        v.position.store(0, std::memory_order_relaxed);
        v.seek.store(0, std::memory_order_relaxed);
        v.step.store(uint64_t{1} << 32, std::memory_order_relaxed);
        v.gainLeft.store(1.0f, std::memory_order_relaxed);
        v.gainRight.store(1.0f, std::memory_order_relaxed);
        int high = highWater_.load(std::memory_order_relaxed);
        // Raises highWater_ to cover this slot. A failed exchange reloads `high`, so the loop also
        // ends when another thread has raised it far enough. The mark never falls, and passes
        // visit only the slots below it.
        while (high < i + 1 &&
               !highWater_.compare_exchange_weak(high, i + 1, std::memory_order_acq_rel)) {
        }
        return i;
    }
    return -1;
}

// Taken is cleared last, after the wait; otherwise a new owner could claim the slot while a pass
// still plays the old source through it. Once this returns, the caller may free the source or
// ring. An invalid index or a free slot is ignored.
void Mixer::ReleaseVoice(int voice) {
    Voice* v = At(voice);
    if (v == nullptr || !v->taken.load(std::memory_order_acquire)) {
        return;
    }
    v->state.store(0, std::memory_order_seq_cst);
    v->source.store(nullptr, std::memory_order_seq_cst);
    v->stream.store(nullptr, std::memory_order_seq_cst);
    WaitForPass();
    v->taken.store(false, std::memory_order_release);
}

// The stream is cleared as well because MixVoice looks at it first, and a leftover ring would hide
// the new source. Position and play state are left alone.
void Mixer::SetSource(int voice, const VoiceSource* source) {
    if (Voice* v = At(voice)) {
        v->stream.store(nullptr, std::memory_order_release);
        v->source.store(source, std::memory_order_release);
    }
}

void Mixer::SetStream(int voice, StreamRing* stream) {
    if (Voice* v = At(voice)) {
        v->source.store(nullptr, std::memory_order_release);
        v->stream.store(stream, std::memory_order_release);
    }
}

void Mixer::SetGains(int voice, float left, float right) {
    if (Voice* v = At(voice)) {
        v->gainLeft.store(left, std::memory_order_relaxed);
        v->gainRight.store(right, std::memory_order_relaxed);
    }
}

void Mixer::SetRate(int voice, uint32_t framesPerSecond) {
    if (Voice* v = At(voice)) {
        // The step is source frames per output frame in 32.32 form. A rate of 22050 gives 2^31,
        // half a frame, and 44100 gives exactly 2^32, which lets MixBlock use the copy kernels. A
        // rate of 0 becomes step 1, because both mixing paths divide by the step.
        const uint64_t step = (static_cast<uint64_t>(framesPerSecond) << 32) / kDeviceRate;
        v->step.store(step == 0 ? 1 : step, std::memory_order_relaxed);
    }
}

// Each call raises the generation in the bits above the two flags, so the state value changes even
// when a playing voice is played again. From state 5 (generation 1, playing), a looping Play
// stores 11: generation 2 with both flags. The position is not touched, so a rewind needs
// SetPosition.
void Mixer::Play(int voice, bool looping) {
    Voice* v = At(voice);
    if (v == nullptr) {
        return;
    }
    uint32_t old = v->state.load(std::memory_order_relaxed);
    const uint32_t generation = (old >> 2) + 1;
    v->state.store((generation << 2) | kPlaying | (looping ? kLooping : 0),
                   std::memory_order_seq_cst);
}

void Mixer::Stop(int voice) {
    if (Voice* v = At(voice)) {
        const uint32_t old = v->state.load(std::memory_order_relaxed);
        v->state.store(old & ~(kPlaying | kLooping), std::memory_order_seq_cst);
    }
}

void Mixer::SetPosition(int voice, uint32_t frame) {
    if (Voice* v = At(voice)) {
        // The flag bit keeps a request for frame 0 apart from no request. A second call before the
        // mixer takes the first replaces it, and a stopped voice holds its request until it is
        // played.
        v->seek.store(frame | kSeekPending, std::memory_order_release);
    }
}

uint32_t Mixer::Position(int voice) const {
    const Voice* v = At(voice);
    if (v == nullptr) {
        return 0;
    }
    const uint64_t seek = v->seek.load(std::memory_order_acquire);
    if (seek & kSeekPending) {
        return static_cast<uint32_t>(seek);
    }
    return static_cast<uint32_t>(v->position.load(std::memory_order_acquire) >> 32);
}

bool Mixer::IsPlaying(int voice) const {
    const Voice* v = At(voice);
    return v != nullptr && (v->state.load(std::memory_order_acquire) & kPlaying) != 0;
}

bool Mixer::IsLooping(int voice) const {
    const Voice* v = At(voice);
    return v != nullptr && (v->state.load(std::memory_order_acquire) & kLooping) != 0;
}

void Mixer::SetMasterGain(float gain) {
    // The range limits the master gain to attenuating, with 1 leaving the sum as it is.
    masterGain_.store(std::clamp(gain, 0.0f, 1.0f), std::memory_order_relaxed);
}

void Mixer::WaitForPass() const {
    // Inside OnMixed this thread is itself the running pass, so waiting for the pass to end would
    // spin forever.
    if (tellingListeners) {
        return;
    }
    const uint64_t e = epoch_.load(std::memory_order_seq_cst);
    if ((e & 1) == 0) {
        return;
    }
    // Waits for the count to change, not for it to become even. If 7 was read, both 8 and 9 end
    // the wait, so a new pass starting straight away cannot hold the caller longer.
    while (epoch_.load(std::memory_order_seq_cst) == e) {
        std::this_thread::yield();
    }
}

int Mixer::VoicesInUse() const {
    int n = 0;
    for (int i = 0; i < highWater_.load(std::memory_order_acquire); ++i) {
        n += voices_[i].taken.load(std::memory_order_relaxed) ? 1 : 0;
    }
    return n;
}

float Mixer::VolumeGain(int32_t hundredthsDb) {
    // At and below this limit the gain is a true zero, where the formula would still give 0.00001.
    // Between the limits, -2000 gives 0.1 and -600 about 0.5.
    if (hundredthsDb <= -10000) {
        return 0.0f;
    }
    if (hundredthsDb >= 0) {
        return 1.0f;
    }
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// Only the side away from the pan is turned down. A pan of 600 leaves the right at 1 and gives the
// left VolumeGain(-600), about 0.5.
void Mixer::PanGains(int32_t pan, float& left, float& right) {
    left = pan > 0 ? VolumeGain(-pan) : 1.0f;
    right = pan < 0 ? VolumeGain(pan) : 1.0f;
}

void Mixer::Mix(int16_t* out, int frames) { MixWith(ActiveMixKernels(), out, frames); }

void Mixer::MixWith(const MixKernels& kernels, int16_t* out, int frames) {
    // Makes the count odd before any voice is read, so a thread that has just withdrawn a pointer
    // knows to wait. The matching add at the end must be reached on every path, or WaitForPass
    // would never return.
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    alignas(32) float acc[kChunkFrames * 2];
    const float master = masterGain_.load(std::memory_order_relaxed);
    int done = 0;
    while (done < frames) {
        // Cuts the request into pieces that fit the accumulator: 600 frames are mixed as 256, 256
        // and 88. Voice settings are loaded anew for each piece, so a change can take hold in the
        // middle of a pass.
        const auto n = static_cast<uint32_t>(std::min<int>(frames - done, kChunkFrames));
        std::memset(acc, 0, sizeof(float) * 2 * n);
        const int high = highWater_.load(std::memory_order_acquire);
        for (int i = 0; i < high; ++i) {
            MixVoice(kernels, voices_[i], acc, n);
        }
        kernels.output(acc, master, out + 2 * done, 2 * n);
        done += static_cast<int>(n);
    }
    if (frames > 0) {
        // Listeners are called once for the whole pass, not per chunk. The flag is per thread, so
        // other threads still wait in WaitForPass while a listener runs.
        tellingListeners = true;
        for (auto& slot : listeners_) {
            if (MixClockListener* listener = slot.load(std::memory_order_acquire)) {
                listener->OnMixed(static_cast<uint32_t>(frames));
            }
        }
        tellingListeners = false;
    }
    epoch_.fetch_add(1, std::memory_order_seq_cst);
}

bool Mixer::AddClockListener(MixClockListener* listener) {
    for (auto& slot : listeners_) {
        MixClockListener* expected = nullptr;
        if (slot.compare_exchange_strong(expected, listener, std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

void Mixer::RemoveClockListener(MixClockListener* listener) {
    for (auto& slot : listeners_) {
        MixClockListener* expected = listener;
        slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    // Emptying the slot stops later calls, and the wait covers one already under way, after which
    // the listener may be destroyed.
    WaitForPass();
}

// Clears the flags only if the state is still the one the pass loaded. The generation is what
// makes this work: a Play with the same flags during the pass would otherwise look unchanged, and
// the freshly started sound would be stopped.
void Mixer::EndVoice(Voice& voice, uint32_t state) {
    uint32_t expected = state;
    // A Play or Stop from the main thread since the pass began wins.
    voice.state.compare_exchange_strong(expected, state & ~(kPlaying | kLooping),
                                        std::memory_order_acq_rel);
}

void Mixer::MixVoice(const MixKernels& kernels, Voice& voice, float* acc, uint32_t frames) {
    const uint32_t state = voice.state.load(std::memory_order_seq_cst);
    if ((state & kPlaying) == 0) {
        return;
    }
    uint64_t pos = voice.position.load(std::memory_order_relaxed);
    // Taken only once the voice is known to be playing. The exchange removes the request in one
    // step, so one that arrives just afterwards stays pending for the next chunk.
    const uint64_t seek = voice.seek.exchange(0, std::memory_order_acq_rel);
    if (seek & kSeekPending) {
        pos = static_cast<uint64_t>(static_cast<uint32_t>(seek)) << 32;
    }
    if (StreamRing* ring = voice.stream.load(std::memory_order_seq_cst)) {
        MixStream(voice, pos, *ring, acc, frames);
        return;
    }
    const VoiceSource* source = voice.source.load(std::memory_order_seq_cst);
    const PcmBlock* block = source != nullptr ? source->Current() : nullptr;
    // With nothing to play, the voice stops and rewinds. An empty block must not get further,
    // since MixBlock would take a remainder by an `end` of zero.
    if (block == nullptr || block->Frames() == 0) {
        voice.position.store(0, std::memory_order_release);
        EndVoice(voice, state);
        return;
    }
    MixBlock(kernels, voice, state, pos, *block, acc, frames);
}

void Mixer::MixBlock(const MixKernels& kernels, Voice& voice, uint32_t state, uint64_t pos,
                     const PcmBlock& block, float* acc, uint32_t frames) {
    const uint64_t step = voice.step.load(std::memory_order_relaxed);
    const float gl = voice.gainLeft.load(std::memory_order_relaxed);
    const float gr = voice.gainRight.load(std::memory_order_relaxed);
    const bool looping = (state & kLooping) != 0;
    const uint64_t end = static_cast<uint64_t>(block.Frames()) << 32;
    const int16_t* samples = block.Samples();
    const bool stereo = block.Channels() == 2;
    uint32_t done = 0;
    while (done < frames) {
        // Reached by a seek beyond the block, by a shorter block swapped in, or by a loop running
        // over its end. The remainder keeps the overshoot, so a loop does not drift: in a
        // 100-frame block, position 100.25 goes on at 0.25.
        if (pos >= end) {
            if (!looping) {
                voice.position.store(0, std::memory_order_release);
                EndVoice(voice, state);
                return;
            }
            pos %= end;
        }
        // Frames that can be made before the position passes the block's end.
        const uint64_t left = (end - pos + step - 1) / step;
        // Here `left` is the distance to the end divided by the step, rounded up. With end 4.0,
        // position 2.5 and step 1.0 it is 2: frames are made at 2.5 and 3.5, and the next
        // position, 4.5, is past the end. This bound is what lets the kernels run without tests.
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(frames - done, left));
        float* a = acc + 2 * done;
        // At the device rate and on a whole frame no interpolation is needed. The copy kernels
        // take a pointer to the starting frame, while the resampling ones take the block's start
        // and the position.
        if (step == (uint64_t{1} << 32) && (pos & 0xFFFFFFFFu) == 0) {
            const int16_t* s = samples + (pos >> 32) * block.Channels();
            (stereo ? kernels.stereoCopy : kernels.monoCopy)(s, gl, gr, a, n);
        } else {
            (stereo ? kernels.stereoResample : kernels.monoResample)(samples, pos, step, gl, gr, a,
                                                                     n);
        }
        pos += static_cast<uint64_t>(n) * step;
        done += n;
    }
    // A voice that ends exactly with the chunk is stopped now, so IsPlaying does not stay true
    // until the next chunk.
    if (pos >= end && !looping) {
        pos = 0;
        voice.position.store(pos, std::memory_order_release);
        EndVoice(voice, state);
        return;
    }
    voice.position.store(looping ? pos % end : pos, std::memory_order_release);
}

void Mixer::MixStream(Voice& voice, uint64_t pos, StreamRing& ring, float* acc, uint32_t frames) {
    // Positions count from the ring's read point; a frame and the next must both be queued.
    const uint64_t step = voice.step.load(std::memory_order_relaxed);
    // The ring already holds floats at 16-bit scale, so this loop mixes them directly and needs no
    // kernel.
    const float gl = voice.gainLeft.load(std::memory_order_relaxed);
    const float gr = voice.gainRight.load(std::memory_order_relaxed);
    const uint64_t read = ring.read_.load(std::memory_order_relaxed);
    const uint64_t queued = ring.written_.load(std::memory_order_acquire) - read;
    pos &= 0xFFFFFFFFu; // the whole part is always consumed below
    const float* data = ring.data_.data();
    const uint32_t mask = ring.mask_;
    const int ch = ring.channels_;
    uint32_t i = 0;
    uint64_t p = pos;
    if (queued >= 2) {
        // With 3 frames queued, `limit` is 2.0. From position 0.5 at step 1.0 two frames are made,
        // at 0.5 and 1.5; `p` ends at 2.5, so two frames are consumed and the half is kept for the
        // next chunk. The newest frame stays queued as the left neighbour of the one to come.
        const uint64_t limit = (queued - 1) << 32; // the last position with a next frame queued
        const uint64_t can = p < limit ? (limit - p + step - 1) / step : 0;
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(frames, can));
        for (; i < n; ++i, p += step) {
            const uint64_t at = read + (p >> 32);
            // The top 24 bits of the fraction fit a float exactly, so `f` stays below 1. A
            // fraction of 0x80000000 becomes 8388608 / 16777216 = 0.5.
            const float f =
                    static_cast<float>(static_cast<uint32_t>(p) >> 8) * (1.0f / 16777216.0f);
            const float* a = data + static_cast<size_t>(at & mask) * ch;
            const float* b = data + static_cast<size_t>((at + 1) & mask) * ch;
            const float l = a[0] + (b[0] - a[0]) * f;
            // Index `ch - 1` is the second sample of a stereo frame and the only one of a mono
            // frame, which thus feeds both sides.
            const float r = a[ch - 1] + (b[ch - 1] - a[ch - 1]) * f;
            acc[2 * i] += l * gl;
            acc[2 * i + 1] += r * gr;
        }
    }
    // An underrun leaves the rest of the chunk silent; the voice goes on when frames come.
    ring.read_.store(read + (p >> 32), std::memory_order_release);
    // Only the fraction is kept, so Position reports 0 for a stream once it has been mixed;
    // progress is read from FramesPlayed.
    voice.position.store(p & 0xFFFFFFFFu, std::memory_order_release);
}

} // namespace dsound
