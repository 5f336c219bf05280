#pragma once
// The sound effects named in "cfg\cfg.xml" ("sounds/sound"): each loaded as a sample of the sound
// library, grouped into channel groups by group name. Sounds play by name, fire and forget;
// SoundChannel serves sounds their caller starts and stops itself; a whole group pauses, resumes
// and stops at once (the play board pauses "game" while the game is paused).
//
// Rules kept here:
// - Group ids are 1, 2, 3, ... in order of first appearance; a sound without "group" belongs to
//   the group of the empty name, a group like any other.
// - A later sound of a name takes the name over; the sample of the one it replaces is unloaded,
//   since nothing could reach it any more.
// - Every library call happens only while the device is ready (SquallDevice::Ready); otherwise
//   the bank keeps its entries and plays nothing.
// - Loading happens on the loading thread before the main thread plays anything; everything else
//   on the main thread.
// - The sound volume (0 to 100) is the process's: 100 when a bank is made.

#include <map>
#include <memory>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/media/SoundChannel.h"
#include "engine/media/SoundEntry.h"

class SoundBank {
public:
    SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;
    ~SoundBank();

    // Every "sounds/sound" element under the configuration's root, in document order.
    void Load(const XmlNode& root);

    // Plays a sound once at the sound volume; an empty or unknown name plays nothing.
    void Play(const std::string& name);
    // A channel of the sound for the caller; null when the device is not ready or the name is
    // unknown.
    std::unique_ptr<SoundChannel> CreateChannel(const std::string& name);

    void SetVolume(int volume);
    static int Volume();

    // A group name the bank has never seen does nothing.
    void PauseGroup(const std::string& group);
    void ResumeGroup(const std::string& group);
    void StopGroup(const std::string& group);
    void PauseAll();
    void ResumeAll();
    // Stops and unloads every sound and forgets it.
    void UnloadAll();

    SoundEntry* Find(const std::string& name) const;
    // The group's id; 0 for a name the bank has never seen.
    int GroupId(const std::string& group) const;
    size_t Count() const { return sounds_.size(); }

private:
    void LoadSound(const XmlNode& node);
    template <typename Action>
    void ForGroup(const std::string& group, Action action);

    std::map<std::string, std::unique_ptr<SoundEntry>> sounds_;
    std::map<std::string, int> groups_;
    int lastGroup_ = 0;
};
