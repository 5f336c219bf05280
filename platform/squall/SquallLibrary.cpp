/*
 * Keeps the samples and channels of the sound library and drives the mixer voices that play them.
 * Init registers the library as a clock listener; from then on the mixer's OnMixed calls advance
 * clock_, refill streams, drop ended channels and run due workers. LoadFile stores a sample either
 * as decoded frames or as its Ogg file, and PlayEx ties a voice to it through a Channel. lock_
 * guards this state: the methods expect their caller to hold it, apart from LoadFile and OnMixed,
 * which take it themselves.
 */
#include "platform/squall/SquallLibrary.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/squall/SampleDecoder.h"

namespace squall {

namespace {

constexpr int kDefaultChannels = 32;
// A sound file larger than this is refused before its memory is asked for.
constexpr long kMaxFileBytes = 256L << 20;
// An Ogg Vorbis sound longer than this (ten seconds at the device rate) is streamed: its file is
// kept and decoded as it plays. Shorter ones, the sound effects, are decoded whole once.
constexpr uint64_t kStreamAboveFrames = 10u * 44100u;
// A streaming channel's ring (about 1.5 s at the device rate), and the most decoded at once.
constexpr uint32_t kStreamRingFrames = 1u << 16;
constexpr uint32_t kStreamPieceFrames = 4096;

dsound::Mixer& TheMixer() { return dsound::Mixer::Instance(); }

// The library's own file callbacks: plain files of the disk.
intptr_t DiskOpen(const char* name) {
    FILE* f = std::fopen(name, "rb");
    // fopen's null becomes -1, because ReadWholeFile tells failure by a negative handle.
    return f != nullptr ? reinterpret_cast<intptr_t>(f) : -1;
}
long DiskSeek(intptr_t handle, long offset, int origin) {
    FILE* f = reinterpret_cast<FILE*>(handle);
    // fseek only reports success, so ftell supplies the new position; after a seek to the end that
    // is the file's length.
    return std::fseek(f, offset, origin) == 0 ? std::ftell(f) : -1;
}
long DiskRead(intptr_t handle, void* buffer, long size) {
    // A negative size would turn into a huge count in the cast to size_t.
    return size <= 0 ? 0
                     : static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(size),
                                                    reinterpret_cast<FILE*>(handle)));
}
void DiskClose(intptr_t handle) { std::fclose(reinterpret_cast<FILE*>(handle)); }
void* HeapAlloc(size_t size) { return std::malloc(size); }
void HeapFree(void* block) { std::free(block); }

int Clamp100(int value) { return std::clamp(value, 0, 100); }

} // namespace

Library& Library::Instance() {
    // Never deleted, so the object stays valid for threads and destructors that still use it while
    // the program exits.
    static Library* library = new Library();
    return *library;
}

// Counts from 1 to INT_MAX - 1 and then starts at 1 again. After such a wrap an id may still be in
// use, so callers ask again until they get a free one.
int Library::NextId(int& last) {
    last = last >= INT_MAX - 1 ? 1 : last + 1;
    return last;
}

int Library::Init(const InitRecord* record) {
    if (ready_) {
        return SQUALL_ERROR_ALREADY_READY;
    }
    if (record == nullptr || record->sampleRate != dsound::Mixer::kDeviceRate) {
        return SQUALL_ERROR_BAD_ARGUMENT;
    }
    if (!TheMixer().EnsureOutput()) {
        return SQUALL_ERROR_NO_DEVICE;
    }
    // Registered once; listening_ remembers it so that Free undoes it.
    if (!listening_) {
        listening_ = TheMixer().AddClockListener(this);
        if (!listening_) {
            return SQUALL_ERROR_MEMORY;
        }
    }
    record_ = *record;
    if (record_.channels < 1) {
        record_.channels = kDefaultChannels;
    }
    files_ = Files{};
    SetFileCallbacks(nullptr, nullptr, nullptr, nullptr);
    SetMemoryCallbacks(nullptr, nullptr);
    paused_ = false;
    // Set last, so a failure above leaves the library not ready.
    ready_ = true;
    return SQUALL_OK;
}

void Library::Free() {
    if (!ready_) {
        return;
    }
    // Must come first: StopAll refuses to work once ready_ is false, and the voices still point at
    // the sources that samples_.clear() destroys. The id counters are kept, so ids from before do
    // not come back right after a new Init.
    StopAll();
    samples_.clear();
    files_ = Files{};
    paused_ = false;
    speakerMode_ = 0;
    ready_ = false;
    if (listening_) {
        TheMixer().RemoveClockListener(this);
        listening_ = false;
    }
}

int Library::SetSpeakerMode(int mode) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    speakerMode_ = mode;
    return SQUALL_OK;
}

int Library::SetFileCallbacks(OpenFileCallback open, SeekFileCallback seek, ReadFileCallback read,
                              CloseFileCallback close) {
    // The four are replaced together, since a handle from one set's open means nothing to another
    // set's read or close.
    if (open == nullptr || seek == nullptr || read == nullptr || close == nullptr) {
        open = &DiskOpen;
        seek = &DiskSeek;
        read = &DiskRead;
        close = &DiskClose;
    }
    files_.open = open;
    files_.seek = seek;
    files_.read = read;
    files_.close = close;
    return SQUALL_OK;
}

int Library::SetMemoryCallbacks(AllocCallback alloc, FreeCallback free) {
    // Also a pair: a block must go back to the allocator it came from.
    if (alloc == nullptr || free == nullptr) {
        alloc = &HeapAlloc;
        free = &HeapFree;
    }
    files_.alloc = alloc;
    files_.free = free;
    return SQUALL_OK;
}

Library::Channel* Library::Find(int channel) {
    auto it = channels_.find(channel);
    return it != channels_.end() ? &it->second : nullptr;
}

void Library::ApplyGains(const Channel& c) {
    const float gain = static_cast<float>(c.volume) / 100.0f;
    const float left = std::min(1.0f, static_cast<float>(100 - c.pan) / 50.0f);
    const float right = std::min(1.0f, static_cast<float>(c.pan) / 50.0f);
    TheMixer().SetGains(c.voice, gain * left, gain * right);
}

// Brings the voice in line with the channel's flags. A voice that has played out also reads as not
// playing and would be started again here, so callers that change flags run CollectEnded first.
void Library::ApplyRunning(const Channel& c) {
    if (!Audible(c)) {
        TheMixer().Stop(c.voice);
    } else if (!TheMixer().IsPlaying(c.voice)) {
        TheMixer().Play(c.voice, c.looping);
    }
}

void Library::End(std::map<int, Channel>::iterator it) {
    // The voice is released before the erase, which may destroy the stream ring the mixer reads
    // from.
    TheMixer().ReleaseVoice(it->second.voice);
    channels_.erase(it);
}

bool Library::PlayedOut(const Channel& c) const {
    // A ring that merely ran low does not end a stream; the decoder must have finished as well.
    if (c.stream) {
        // The frame after the last is the repeated last frame, which is never played itself.
        return c.stream->ended && c.stream->ring->QueuedFrames() <= 1;
    }
    return !TheMixer().IsPlaying(c.voice);
}

// Fills the ring until one free frame is left, which is kept for the repeated last frame. With
// 5000 free it asks for 4096, then for 903, and stops at 1 if the decoder delivers in full. Runs
// in PlayEx for the first fill and in OnMixed after that.
void Library::Feed(Stream& s) {
    const int channels = s.ring->Channels();
    int16_t piece[kStreamPieceFrames * 2];
    bool restarted = false;
    while (!s.ended && s.ring->FreeFrames() > 1) {
        const uint32_t want = std::min(s.ring->FreeFrames() - 1, kStreamPieceFrames);
        const long got = s.decoder.Read(piece, want);
        if (got > 0) {
            s.ring->Write(piece, static_cast<uint32_t>(got));
            // Remembers the newest frame: for 3 stereo frames it copies values 4 and 5 of the
            // piece.
            s.last.assign(piece + (got - 1) * channels, piece + got * channels);
            restarted = false;
            continue;
        }
        // The end of the file: a looping stream starts again, unless a fresh start gave nothing
        // either; the end, or damage: the last frame once more, so the mixer plays the last one.
        if (got == 0 && s.looping && !restarted && s.decoder.Restart()) {
            restarted = true;
            continue;
        }
        s.ended = true;
        if (!s.last.empty()) {
            s.ring->Write(s.last.data(), 1);
        }
    }
}

void Library::CollectEnded() {
    for (auto it = channels_.begin(); it != channels_.end();) {
        // Taken before End, because erasing invalidates the iterator of the erased entry only.
        auto next = std::next(it);
        // A voice the library lets play that the mixer no longer plays has reached its end.
        if (Audible(it->second) && PlayedOut(it->second)) {
            End(it);
        }
        it = next;
    }
}

int Library::Pause(bool pause) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    // Must run while paused_ still has its old value. After a resume, voices that the pause had
    // stopped would look played out and their channels would be ended.
    CollectEnded();
    paused_ = pause;
    for (auto& [id, c] : channels_) {
        ApplyRunning(c);
    }
    return SQUALL_OK;
}

int Library::StopAll() {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    while (!channels_.empty()) {
        End(channels_.begin());
    }
    return SQUALL_OK;
}

// On success data holds a block from files.alloc that the caller must give back with files.free.
// size is the number of bytes really read, which may be less than the length when a read stops
// early; the decoders then judge what there is.
int Library::ReadWholeFile(const Files& files, const char* path, void*& data, size_t& size) {
    data = nullptr;
    size = 0;
    const intptr_t handle = files.open(path);
    if (handle < 0) {
        return SQUALL_ERROR_FILE_OPEN;
    }
    const long length = files.seek(handle, 0, SEEK_END);
    int result = SQUALL_OK;
    // The seek back must answer position 0; an empty file and a failed seek count as a format
    // error.
    if (length <= 0 || files.seek(handle, 0, SEEK_SET) != 0) {
        result = SQUALL_ERROR_FILE_FORMAT;
    } else if (length > kMaxFileBytes) {
        result = SQUALL_ERROR_MEMORY;
    } else if ((data = files.alloc(static_cast<size_t>(length))) == nullptr) {
        result = SQUALL_ERROR_MEMORY;
    } else {
        long got = 0;
        while (got < length) {
            const long n = files.read(handle, static_cast<char*>(data) + got, length - got);
            if (n <= 0) {
                break;
            }
            got += n;
        }
        size = static_cast<size_t>(got);
    }
    files.close(handle);
    return result;
}

int Library::LoadFile(const char* path, int memoryFlag, const SampleDefaults* defaults) {
    Files files;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (!ready_) {
            return SQUALL_ERROR_NOT_READY;
        }
        if (path == nullptr || memoryFlag != 0) {
            return SQUALL_ERROR_BAD_ARGUMENT;
        }
        // A private copy, so that a change of callbacks during the load cannot free the block with
        // another allocator's function.
        files = files_;
    }
    // The file is read and decoded without the library held, so mixing and workers go on.
    void* data = nullptr;
    size_t size = 0;
    int result = ReadWholeFile(files, path, data, size);
    SampleDecoder decoder;
    OggStream::Bytes streamed;
    OggStream::Head head;
    std::string error;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The limit counts frames, not seconds: 441000 frames are still decoded whole and 441001 are
    // streamed, so a 22050 Hz file streams only above 20 seconds. When Probe refuses the file,
    // Decode below gets it and decides.
    if (result == SQUALL_OK && size >= 4 && std::equal(bytes, bytes + 4, "OggS") &&
        OggStream::Probe(bytes, size, head, error) && head.frames > kStreamAboveFrames) {
        // Copied, since the block read from the file is freed just below; channels later share
        // this copy.
        streamed = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
    } else if (result == SQUALL_OK && !decoder.Decode(bytes, size)) {
        result = SQUALL_ERROR_FILE_FORMAT;
    }
    if (data != nullptr) {
        files.free(data);
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    // The library may have been freed while the file was being read.
    if (result == SQUALL_OK && !ready_) {
        result = SQUALL_ERROR_NOT_READY;
    }
    if (result == SQUALL_OK) {
        Sample sample;
        if (streamed) {
            sample.streamed = std::move(streamed);
            sample.rate = head.rate;
        } else {
            sample.source = std::make_unique<dsound::VoiceSource>();
            sample.source->Replace(decoder.TakeBlock());
            sample.rate = decoder.Rate();
        }
        if (defaults != nullptr) {
            sample.defaults = *defaults;
        }
        int id = NextId(lastSample_);
        while (samples_.count(id) != 0) {
            id = NextId(lastSample_);
        }
        samples_.emplace(id, std::move(sample));
        result = id;
    }
    if (Tracing()) {
        Trace("SQUALL_Sample_LoadFile",
              std::string(path) + ", " + std::to_string(memoryFlag) + ", " +
                      (defaults != nullptr ? "group " + std::to_string(defaults->channelGroup)
                                           : std::string("none")),
              result);
    }
    return result;
}

// StopSample also checks readiness and the id. The channels end before the erase because their
// voices may play straight from the sample's source.
int Library::Unload(int sample) {
    const int stopped = StopSample(sample);
    if (stopped < 0) {
        return stopped;
    }
    samples_.erase(sample);
    return SQUALL_OK;
}

int Library::PlayEx(int sample, bool loop, int group, bool start, int priority, int volume,
                    int frequency, int pan) {
    (void)priority;
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    auto s = samples_.find(sample);
    if (s == samples_.end()) {
        return SQUALL_ERROR_NO_SAMPLE;
    }
    // Channels that have played out would otherwise still count against the limit.
    CollectEnded();
    if (static_cast<int>(channels_.size()) >= record_.channels) {
        return SQUALL_ERROR_CHANNELS_BUSY;
    }
    Channel c;
    c.voice = TheMixer().AcquireVoice();
    if (c.voice < 0) {
        return SQUALL_ERROR_CHANNELS_BUSY;
    }
    c.sample = sample;
    c.group = group;
    c.looping = loop;
    c.started = start;
    c.volume = Clamp100(volume);
    c.pan = Clamp100(pan);
    if (s->second.streamed) {
        // The first buffer is decoded now; the mixing thread tops it up as it plays.
        c.stream = std::make_shared<Stream>(s->second.streamed);
        if (!c.stream->decoder.Restart()) {
            // The voice is not in a stored Channel yet, so End cannot give it back and this path
            // must.
            TheMixer().ReleaseVoice(c.voice);
            return SQUALL_ERROR_FILE_FORMAT;
        }
        // The ring needs the channel count, which the decoder knows only after Restart.
        c.stream->ring = std::make_unique<dsound::StreamRing>(c.stream->decoder.Channels(),
                                                              kStreamRingFrames);
        c.stream->looping = loop;
        // Filled before SetStream, so the mixer finds frames from its first pass on.
        Feed(*c.stream);
        TheMixer().SetStream(c.voice, c.stream->ring.get());
    } else {
        TheMixer().SetSource(c.voice, s->second.source.get());
    }
    // Frequency 88200 gives speed 2, so a sample at 22050 plays at 44100; 0 or less gives speed 1.
    const double speed =
            frequency > 0 ? frequency / static_cast<double>(dsound::Mixer::kDeviceRate) : 1.0;
    // The bounds keep the rate at 1 or more and inside uint32_t for the cast below.
    const double rate = std::clamp(s->second.rate * speed, 1.0, 1.0e6);
    TheMixer().SetRate(c.voice, static_cast<uint32_t>(rate));
    ApplyGains(c);
    int id = NextId(lastChannel_);
    while (channels_.count(id) != 0) {
        id = NextId(lastChannel_);
    }
    // The stored copy shares the stream through its shared_ptr, so the ring pointer given to the
    // mixer stays valid after c is gone.
    const Channel& stored = channels_.emplace(id, c).first->second;
    ApplyRunning(stored);
    return id;
}

int Library::PauseSample(int sample, bool pause) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    if (samples_.count(sample) == 0) {
        return SQUALL_ERROR_NO_SAMPLE;
    }
    // Has to precede the flag change for the same reason as in Pause.
    CollectEnded();
    for (auto& [id, c] : channels_) {
        if (c.sample == sample) {
            c.paused = pause;
            ApplyRunning(c);
        }
    }
    return SQUALL_OK;
}

int Library::StopSample(int sample) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    if (samples_.count(sample) == 0) {
        return SQUALL_ERROR_NO_SAMPLE;
    }
    for (auto it = channels_.begin(); it != channels_.end();) {
        auto next = std::next(it);
        if (it->second.sample == sample) {
            End(it);
        }
        it = next;
    }
    return SQUALL_OK;
}

int Library::SetGroupVolume(int group, int volume) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    for (auto& [id, c] : channels_) {
        if (c.group == group) {
            c.volume = Clamp100(volume);
            ApplyGains(c);
        }
    }
    return SQUALL_OK;
}

int Library::Status(int channel) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    // Without this a channel that has just played out would still be reported as playing.
    CollectEnded();
    const Channel* c = Find(channel);
    if (c == nullptr) {
        return SQUALL_CHANNEL_NONE;
    }
    // Tested before the pauses, so a channel that is both unstarted and paused answers PREPARED.
    if (!c->started) {
        return SQUALL_CHANNEL_PREPARED;
    }
    return c->paused || paused_ ? SQUALL_CHANNEL_PAUSED : SQUALL_CHANNEL_PLAYING;
}

int Library::Start(int channel) { return SetRunFlag(channel, &Channel::started, true); }

int Library::StopChannel(int channel) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    auto it = channels_.find(channel);
    if (it == channels_.end()) {
        return SQUALL_ERROR_NO_CHANNEL;
    }
    End(it);
    return SQUALL_OK;
}

int Library::PauseChannel(int channel, bool pause) {
    return SetRunFlag(channel, &Channel::paused, pause);
}

// Shared by Start and PauseChannel: flag names the Channel member to set, and ApplyRunning then
// weighs it with the others, so starting a paused channel does not lift its pause.
int Library::SetRunFlag(int channel, bool Channel::*flag, bool value) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    CollectEnded();
    Channel* c = Find(channel);
    if (c == nullptr) {
        return SQUALL_ERROR_NO_CHANNEL;
    }
    c->*flag = value;
    ApplyRunning(*c);
    return SQUALL_OK;
}

int Library::SetChannelVolume(int channel, int volume) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    Channel* c = Find(channel);
    if (c == nullptr) {
        return SQUALL_ERROR_NO_CHANNEL;
    }
    c->volume = Clamp100(volume);
    ApplyGains(*c);
    return SQUALL_OK;
}

int Library::SetWorker(int channel, ChannelWorker worker, void* userData, int periodMs) {
    if (!ready_) {
        return SQUALL_ERROR_NOT_READY;
    }
    Channel* c = Find(channel);
    if (c == nullptr) {
        return SQUALL_ERROR_NO_CHANNEL;
    }
    // A null worker only removes the old one, so its period is not checked.
    if (worker != nullptr && periodMs < 1) {
        return SQUALL_ERROR_BAD_ARGUMENT;
    }
    c->worker = worker;
    c->userData = userData;
    if (worker != nullptr) {
        // 10 ms gives 441 frames and 1 ms gives 44, the fraction being dropped. A period of at
        // least 1 ms therefore never becomes 0 frames, which the catch-up loop in RunWorkers needs
        // to finish.
        c->periodFrames = static_cast<uint64_t>(periodMs) * dsound::Mixer::kDeviceRate / 1000;
        c->due = clock_ + c->periodFrames;
    }
    return SQUALL_OK;
}

void Library::RunWorkers() {
    // The ids are collected first, because a worker may erase channels and so break a running walk
    // over the map.
    std::vector<int> due;
    for (const auto& [id, c] : channels_) {
        if (c.worker != nullptr && c.due <= clock_) {
            due.push_back(id);
        }
    }
    // A worker may end channels or replace itself, so each call looks its channel up again.
    for (int id : due) {
        // Makes up for missed periods: with period 441, due at 441 and the clock at 1000, the
        // worker is called for 441 and 882, and the loop stops with due at 1323.
        for (;;) {
            Channel* c = Find(id);
            if (c == nullptr || c->worker == nullptr || c->due > clock_) {
                break;
            }
            // Moved on before the call, so a worker that sets itself anew keeps the due time
            // SetWorker gave it; c may no longer exist after the call.
            c->due += c->periodFrames;
            c->worker(id, c->userData);
        }
    }
}

void Library::OnMixed(uint32_t frames) {
    // Counted before trying the lock, so a pass that finds it taken loses no time: 512 frames left
    // behind and 512 new ones move the clock by 1024 at the next success.
    unclaimedFrames_.fetch_add(frames, std::memory_order_relaxed);
    std::unique_lock<std::recursive_mutex> g(lock_, std::try_to_lock);
    if (!g.owns_lock()) {
        return;
    }
    // The exchange reads and clears in one step, so frames are counted once; the clock moves on
    // even when the library is not ready.
    clock_ += unclaimedFrames_.exchange(0, std::memory_order_relaxed);
    if (ready_) {
        for (auto& [id, c] : channels_) {
            if (c.stream) {
                Feed(*c.stream);
            }
        }
        // After feeding, so that a stream is judged by its refilled ring, and before the workers,
        // so that a channel which has ended gets no further call.
        CollectEnded();
        RunWorkers();
    }
}

void Library::SetTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

void Library::Trace(const char* call, const std::string& args, long long result) {
    if (trace_) {
        trace_(std::string(call) + "(" + args + ") = " + std::to_string(result));
    }
}

} // namespace squall
