/*
 * Plays looping music one named stream at a time and cross-fades between tracks with callbacks the
 * sound library runs at intervals. Play starts the chosen stream silent and gives it to
 * FadeInWorker, while the stream it displaces goes to FadeOutWorker, which frees the channel and
 * sample at the end. The workers hold a raw pointer to their stream and share its atomic fields
 * and the music volume with the main thread. A worker must therefore be off before its stream is
 * reused or destroyed.
 */
#include "engine/media/MusicManager.h"

#include <algorithm>
#include <atomic>

#include "engine/media/SquallDevice.h"
#include "platform/squall/Squall.h"
#include "platform/win32/CodePage.h"

using namespace squall;

namespace {

// Read by the fade workers on the mixing thread.
std::atomic<int> musicVolume{100};

// The group music channels play in.
constexpr int kMusicGroup = -1;

} // namespace

MusicManager::MusicManager() { musicVolume = 100; }

MusicManager::~MusicManager() {
    if (SquallDevice::Ready()) {
        // The streams are destroyed only after this body ends, so the pointers passed here are
        // still valid.
        for (auto& [name, stream] : streams_) {
            const int channel = stream->channel;
            if (channel != 0) {
                SQUALL_Channel_SetWorker(channel, nullptr, stream.get(), 100);
            }
        }
    }
}

bool MusicManager::LoadStream(const XmlNode& node, void* context, intptr_t) {
    auto* self = static_cast<MusicManager*>(context);
    char name[128] = {};
    char path[128] = {};
    if (!XmlGetAttrString(node, u"name", name, sizeof name, win32::CP_ACP) ||
        !XmlGetAttrString(node, u"path", path, sizeof path, win32::CP_ACP) ||
        self->streams_.count(name) != 0) {
        self->loadFailed_ = true;
        return false;
    }
    // Each stream has its own allocation, so the address given to a worker stays the same as the
    // map grows.
    auto stream = std::make_unique<MusicStream>();
    stream->path = path;
    self->streams_.emplace(name, std::move(stream));
    return true;
}

bool MusicManager::Load(const XmlNode& root) {
    // Streams from an earlier Load stay registered, so a repeated name counts as a duplicate here.
    loadFailed_ = false;
    XmlForEachNode(root, u"music/stream", &MusicManager::LoadStream, this, 0);
    return !loadFailed_;
}

MusicStream* MusicManager::Find(const std::string& name) const {
    auto it = streams_.find(name);
    return it != streams_.end() ? it->second.get() : nullptr;
}

void MusicManager::EndFadeOut(MusicStream& stream) {
    const int fading = stream.channel;
    if (fading == 0) {
        return;
    }
    // Once the worker is off no call of it runs any more; its last call may have ended the
    // channel itself, so the channel is read again.
    SQUALL_Channel_SetWorker(fading, nullptr, &stream, 100);
    const int left = stream.channel;
    if (left != 0) {
        SQUALL_Channel_Stop(left);
        stream.channel = 0;
    }
}

void MusicManager::Play(const std::string& name) {
    if (name == current_) {
        return;
    }
    MusicStream* next = Find(name);
    if (next == nullptr) {
        return;
    }
    const bool ready = SquallDevice::Ready();
    if (ready) {
        // A stream not current that still has a channel is fading out.
        EndFadeOut(*next);
        // A fade-out cut short leaves the sample loaded and it is used again; one that finished
        // has set it to 0, so the file is loaded anew.
        if (next->sample == 0) {
            next->sample = SQUALL_Sample_LoadFile(next->path.c_str(), 0, nullptr);
        }
    }
    // This must come before the fade-in worker is set, because the worker adds to whatever value
    // it finds.
    next->fade = 0.0f;
    if (ready) {
        next->channel = SQUALL_Sample_PlayEx(next->sample, 1, kMusicGroup, 1, 0, 0, 44100, 50);
        SQUALL_Channel_SetWorker(next->channel, &MusicManager::FadeInWorker, next, 50);
    }
    // The lookup needs the old name, so current_ is assigned last.
    MusicStream* previous = Find(current_);
    if (previous != nullptr && ready) {
        SQUALL_Channel_SetWorker(previous->channel, &MusicManager::FadeOutWorker, previous, 100);
    }
    current_ = name;
}

void MusicManager::FadeInWorker(int channel, void* context) {
    auto* stream = static_cast<MusicStream*>(context);
    const float fade = stream->fade + 0.05f;
    stream->fade = fade;
    if (SquallDevice::Ready()) {
        const int volume = static_cast<int>(fade * static_cast<float>(musicVolume.load()));
        // A fade of 0.5 at music volume 80 sets 40. The cap matters when rounding carries the last
        // step past 1.
        SQUALL_Channel_SetVolume(channel, std::min(100, volume));
    }
    if (fade >= 1.0f) {
        SQUALL_Channel_SetWorker(channel, nullptr, stream, 100);
    }
}

void MusicManager::FadeOutWorker(int channel, void* context) {
    auto* stream = static_cast<MusicStream*>(context);
    // The fade goes on from where the fade-in left it, so a stream at 0.5 is silent after about 10
    // steps, not 20.
    const float fade = stream->fade - 0.05f;
    stream->fade = fade;
    const int volume = static_cast<int>(fade * static_cast<float>(musicVolume.load()));
    SQUALL_Channel_SetVolume(channel, std::max(0, volume));
    if (fade > 0.0f) {
        return;
    }
    SQUALL_Channel_SetWorker(channel, nullptr, stream, 100);
    SQUALL_Channel_Stop(channel);
    stream->channel = 0;
    SQUALL_Sample_Unload(stream->sample);
    // Zero makes the next Play load the file again.
    stream->sample = 0;
}

void MusicManager::SetVolume(int volume) {
    // The volume is stored even when the device is not ready, so later fades use it.
    musicVolume = volume;
    if (SquallDevice::Ready()) {
        SQUALL_ChannelGroup_SetVolume(kMusicGroup, volume);
    }
}

int MusicManager::GetVolume() { return musicVolume; }

void MusicManager::PauseCurrent() {
    // A stream that is fading out is no longer the current one, so pausing leaves it alone.
    MusicStream* stream = Find(current_);
    if (stream != nullptr && SquallDevice::Ready()) {
        SQUALL_Channel_Pause(stream->channel, 1);
    }
}

void MusicManager::ResumeCurrent() {
    MusicStream* stream = Find(current_);
    if (stream != nullptr && SquallDevice::Ready()) {
        SQUALL_Channel_Pause(stream->channel, 0);
    }
}
