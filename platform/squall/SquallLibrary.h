#pragma once
// The state behind the SQUALL_* calls (platform/squall/Squall.h has the rules): samples, channels
// with their mixer voices, the workers and the clock that calls them.
//
// Thread rules: every member is touched only with `lock_` held. Calls from the program's threads
// take it; the mixing thread only tries it (OnMixed) and keeps the time it could not hand on in
// `unclaimedFrames_` for the next pass.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dsound/Mixer.h"
#include "platform/squall/OggStream.h"
#include "platform/squall/Squall.h"

namespace squall {

class Library : public dsound::MixClockListener {
public:
    // The process's library; never deleted (the mixing thread may call it until the end).
    static Library& Instance();

    std::recursive_mutex& Lock() { return lock_; }

    int Init(const InitRecord* record);
    void Free();
    bool Ready() const { return ready_; }
    int SetSpeakerMode(int mode);
    int SetFileCallbacks(OpenFileCallback open, SeekFileCallback seek, ReadFileCallback read,
                         CloseFileCallback close);
    int SetMemoryCallbacks(AllocCallback alloc, FreeCallback free);
    int Pause(bool pause);
    int StopAll();

    int LoadFile(const char* path, int memoryFlag, const SampleDefaults* defaults);
    int Unload(int sample);
    int PlayEx(int sample, bool loop, int group, bool start, int priority, int volume,
               int frequency, int pan);
    int PauseSample(int sample, bool pause);
    int StopSample(int sample);
    int SetGroupVolume(int group, int volume);

    int Status(int channel);
    int Start(int channel);
    int StopChannel(int channel);
    int PauseChannel(int channel, bool pause);
    int SetChannelVolume(int channel, int volume);
    int SetWorker(int channel, ChannelWorker worker, void* userData, int periodMs);

    void SetTrace(std::function<void(const std::string&)> trace);
    bool Tracing() const { return static_cast<bool>(trace_); }
    // Hands a call's line to the trace, when there is one: "call(args) = result".
    void Trace(const char* call, const std::string& args, long long result);

    void OnMixed(uint32_t frames) override;

private:
    struct Sample {
        std::unique_ptr<dsound::VoiceSource> source; // the frames of a sample decoded whole
        OggStream::Bytes streamed;                   // the file of a sample streamed as it plays
        int rate = 0;
        SampleDefaults defaults;
    };
    // A channel's stream: its decoder and the ring its voice plays from, filled a buffer ahead.
    struct Stream {
        explicit Stream(OggStream::Bytes bytes) : decoder(std::move(bytes)) {}
        OggStream decoder;
        std::unique_ptr<dsound::StreamRing> ring;
        bool looping = false;
        bool ended = false;        // no more frames will come (the end, or damage)
        std::vector<int16_t> last; // the last frame written, repeated once after the end
    };
    struct Channel {
        int sample = 0;
        int group = 0;
        int voice = -1;
        bool looping = false;
        bool started = false;
        bool paused = false;
        int volume = 100;
        int pan = 50;
        ChannelWorker worker = nullptr;
        void* userData = nullptr;
        uint64_t periodFrames = 0;
        uint64_t due = 0;
        std::shared_ptr<Stream> stream; // null for a sample decoded whole
    };
    struct Files {
        OpenFileCallback open = nullptr;
        SeekFileCallback seek = nullptr;
        ReadFileCallback read = nullptr;
        CloseFileCallback close = nullptr;
        AllocCallback alloc = nullptr;
        FreeCallback free = nullptr;
    };

    // Reads a whole file through the callbacks into `data` (a block of files.alloc).
    static int ReadWholeFile(const Files& files, const char* path, void*& data, size_t& size);
    Channel* Find(int channel);
    // Whether the mixer should be playing the channel's voice now.
    bool Audible(const Channel& c) const { return c.started && !c.paused && !paused_; }
    void ApplyGains(const Channel& c);
    void ApplyRunning(const Channel& c);
    // Ends the channel: its voice goes back to the mixer.
    void End(std::map<int, Channel>::iterator it);
    // Ends channels whose sound has played out.
    void CollectEnded();
    // Sets the channel's started or paused flag and lets the mixer play or hold its voice.
    int SetRunFlag(int channel, bool Channel::*flag, bool value);
    void RunWorkers();
    // Tops the stream's ring up; at the end of the file a looping stream starts again.
    static void Feed(Stream& stream);
    // Whether the channel's sound has played out (the voice stopped, or its stream ran dry).
    bool PlayedOut(const Channel& c) const;
    static int NextId(int& last);

    std::recursive_mutex lock_;
    bool ready_ = false;
    bool listening_ = false;
    bool paused_ = false;
    InitRecord record_;
    int speakerMode_ = 0;
    Files files_;
    std::map<int, Sample> samples_;
    std::map<int, Channel> channels_;
    int lastSample_ = 0;
    int lastChannel_ = 0;
    uint64_t clock_ = 0;
    std::atomic<uint64_t> unclaimedFrames_{0};
    std::function<void(const std::string&)> trace_;
};

} // namespace squall
