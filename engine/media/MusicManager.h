#pragma once
// The music streams named in "cfg\cfg.xml" ("music/stream"). Playing a stream by name cross-fades
// from the current one: the new stream fades in over one second (20 steps of 0.05 every 50 ms,
// up to the music volume) and the old one fades out over two seconds (20 steps every 100 ms from
// full), then stops and unloads its sample.
//
// Rules kept here:
// - Loading stops at the first stream without "name" or "path" or with a name already loaded;
//   that stream and all later ones are not registered. Samples load when first played.
// - Choosing a stream again while it still fades out takes its fade-out worker off and stops its
//   old channel first, so the new playback has the stream to itself (its fade is not shared by two
//   workers, and the old fade-out cannot unload the sample the new channel plays).
// - Deleting the manager takes every fade worker off before the streams go, so no worker is
//   called with a deleted stream; channels and samples are left to the library's shutdown.
// - Library calls happen only while the device is ready; the music volume (0 to 100) is the
//   process's, 100 when a manager is made.

#include <map>
#include <memory>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/media/MusicStream.h"

class MusicManager {
public:
    MusicManager();
    MusicManager(const MusicManager&) = delete;
    MusicManager& operator=(const MusicManager&) = delete;
    ~MusicManager();

    // False when a stream ended the loading early.
    bool Load(const XmlNode& root);
    void Play(const std::string& name);

    void SetVolume(int volume);
    static int GetVolume();
    void PauseCurrent();
    void ResumeCurrent();

    const std::string& Current() const { return current_; }
    MusicStream* Find(const std::string& name) const;
    size_t Count() const { return streams_.size(); }

    // The library calls these for a stream's channel (the pointer is the stream).
    static void FadeInWorker(int channel, void* stream);
    static void FadeOutWorker(int channel, void* stream);

private:
    static bool LoadStream(const XmlNode& node, void* manager, intptr_t);
    // Takes a fade-out still running off the stream and stops its channel.
    static void EndFadeOut(MusicStream& stream);

    std::string current_;
    std::map<std::string, std::unique_ptr<MusicStream>> streams_;
    bool loadFailed_ = false;
};
