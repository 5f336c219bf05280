#pragma once
// The program's one software mixer: every voice of every sound library of the program is mixed
// here into the host's one audio output (16-bit stereo at kDeviceRate).
//
// Rules kept here:
// - The audio thread never waits. Mix reads each voice's settings from atomics and plays from
//   blocks that are never changed while published; it takes no lock. Main-thread calls only ever
//   wait for a mix pass in progress to end (WaitForPass), never the other way round.
// - A voice plays a VoiceSource (a whole block of frames, swapped whole when its data changes)
//   or a StreamRing (frames pushed by one producer while it plays). Either way it has its own
//   gains, rate (source frames per second, resampled by linear interpolation), loop flag and
//   position.
// - Positions are 32.32 fixed-point frames. SetPosition is a request the mixer takes up the next
//   time it mixes the voice; Position reports a pending request until then.
// - A voice that reaches the end of its block without looping stops by itself at position 0.
// - The output is the sum of the voices times the master gain, rounded and clamped to 16 bits.
// - Clock listeners hear, at the end of every mix pass, how many frames the pass made: the
//   mixer's output is the clock of whatever runs at a period of sound time. They are called on
//   the mixing thread while the pass still counts as running (so RemoveClockListener returns only
//   once no call is running); there WaitForPass returns at once, since no voice is read any more.
//   A listener must not wait for other threads (try a lock, never block on one).
// - With no audio device the host still pulls the mixer (at the device's pace, discarding the
//   sound); the host says so once in the debugger log. The mixer itself does not change.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dsound/MixKernels.h"
#include "platform/dsound/PcmBlock.h"

namespace dsound {

// What a voice plays: the current block of a sound's data. Replace swaps in a new block and frees
// the old one once no mix pass can still read it.
class VoiceSource {
public:
    VoiceSource() = default;
    VoiceSource(const VoiceSource&) = delete;
    VoiceSource& operator=(const VoiceSource&) = delete;
    ~VoiceSource(); // no voice may still play from it

    void Replace(std::unique_ptr<PcmBlock> block);
    const PcmBlock* Current() const { return current_.load(std::memory_order_acquire); }

private:
    std::atomic<const PcmBlock*> current_{nullptr};
};

// Frames streamed into a voice by one producer thread while the mixer takes them out: a ring of
// float frames with a write count (the producer's) and a read count (the mixer's), no locks.
class StreamRing {
public:
    // Capacity is rounded up to a power of two (at least 64 frames).
    StreamRing(int channels, uint32_t capacityFrames);

    int Channels() const { return channels_; }
    uint32_t Capacity() const { return mask_ + 1; }
    // Producer side: copies as many interleaved 16-bit frames as fit; returns how many.
    uint32_t Write(const int16_t* frames, uint32_t count);
    uint32_t FreeFrames() const;
    // Frames written and not yet played.
    uint32_t QueuedFrames() const;
    // Frames the mixer has taken out so far.
    uint64_t FramesPlayed() const { return read_.load(std::memory_order_acquire); }

private:
    friend class Mixer;
    int channels_;
    uint32_t mask_;
    std::vector<float> data_;
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> read_{0};
};

// Told after each mix pass how many frames it made (see the rules above).
class MixClockListener {
public:
    virtual void OnMixed(uint32_t frames) = 0;

protected:
    ~MixClockListener() = default;
};

class Mixer {
public:
    static constexpr int kDeviceRate = 44100;
    static constexpr int kMaxVoices = 1024;
    static constexpr uint32_t kChunkFrames = 256;
    static constexpr int kMaxClockListeners = 4;

    // The process's mixer; made on first use and never deleted (the audio thread may outlive
    // static destruction).
    static Mixer& Instance();

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the host's audio output when it is not open (again, after a headless host was reset).
    // False when the host refused; the mixer works all the same and nothing is heard.
    bool EnsureOutput();

    // A stopped voice with unit gains at the device rate, or -1 when all are taken.
    int AcquireVoice();
    // Stops the voice and gives it back; returns once no mix pass can still read its source.
    void ReleaseVoice(int voice);

    // What the voice plays. Set while it is stopped.
    void SetSource(int voice, const VoiceSource* source);
    void SetStream(int voice, StreamRing* stream);

    void SetGains(int voice, float left, float right);
    void SetRate(int voice, uint32_t framesPerSecond);
    void Play(int voice, bool looping);
    void Stop(int voice);
    void SetPosition(int voice, uint32_t frame);
    uint32_t Position(int voice) const;
    bool IsPlaying(int voice) const;
    bool IsLooping(int voice) const;

    void SetMasterGain(float gain);
    float MasterGain() const { return masterGain_.load(std::memory_order_relaxed); }

    // Returns once a mix pass running at the call has ended (at once when none runs, and at once
    // on the mixing thread itself, inside a clock listener).
    void WaitForPass() const;

    // False when all slots are taken. Remove returns once no call to the listener is running.
    bool AddClockListener(MixClockListener* listener);
    void RemoveClockListener(MixClockListener* listener);

    // Adds every playing voice into `out` (interleaved stereo, `frames` frames), overwriting it.
    void Mix(int16_t* out, int frames);
    // The same with a chosen kernel set (benchmarks and tests compare them).
    void MixWith(const MixKernels& kernels, int16_t* out, int frames);

    int VoicesInUse() const;

    // Converts between DirectSound units and gains: hundredths of a decibel (0 = full, -10000 and
    // below = silent) and pan (-10000 left .. 10000 right, attenuating the other side).
    static float VolumeGain(int32_t hundredthsDb);
    static void PanGains(int32_t pan, float& left, float& right);

private:
    struct Voice {
        std::atomic<bool> taken{false};
        std::atomic<const VoiceSource*> source{nullptr};
        std::atomic<StreamRing*> stream{nullptr};
        // kPlaying | kLooping | generation << 2
        std::atomic<uint32_t> state{0};
        std::atomic<uint64_t> position{0};
        // frame | kSeekPending; 0 = none
        std::atomic<uint64_t> seek{0};
        std::atomic<uint64_t> step{uint64_t{1} << 32};
        std::atomic<float> gainLeft{1.0f};
        std::atomic<float> gainRight{1.0f};
    };
    static constexpr uint32_t kPlaying = 1;
    static constexpr uint32_t kLooping = 2;
    static constexpr uint64_t kSeekPending = uint64_t{1} << 63;

    void MixVoice(const MixKernels& kernels, Voice& voice, float* acc, uint32_t frames);
    void MixBlock(const MixKernels& kernels, Voice& voice, uint32_t state, uint64_t pos,
                  const PcmBlock& block, float* acc, uint32_t frames);
    void MixStream(Voice& voice, uint64_t pos, StreamRing& ring, float* acc, uint32_t frames);
    void EndVoice(Voice& voice, uint32_t state);
    Voice* At(int voice);
    const Voice* At(int voice) const;

    std::unique_ptr<Voice[]> voices_;
    std::atomic<int> highWater_{0};
    std::atomic<uint64_t> epoch_{0}; // odd while a mix pass runs
    std::atomic<float> masterGain_{1.0f};
    std::atomic<bool> silentNoted_{false};
    std::atomic<MixClockListener*> listeners_[kMaxClockListeners] = {};
};

} // namespace dsound
