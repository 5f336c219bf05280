/*
 * Loads sound effects from XML and plays, pauses, stops and unloads them by name or by group.
 * LoadSound makes a SoundEntry for each element, and the entry does the playing and counts its
 * pauses. The volume is file-wide so that entries and channels can read it at each start. The bank
 * owns the entries, so a SoundChannel must not be played once its entry has been replaced or
 * unloaded.
 */
#include "engine/media/SoundBank.h"

#include "engine/media/SquallDevice.h"
#include "platform/squall/Squall.h"
#include "platform/win32/CodePage.h"

using namespace squall;

namespace {

int soundVolume = 100;

} // namespace

SoundBank::SoundBank() { soundVolume = 100; }

SoundBank::~SoundBank() {
    UnloadAll();
    groups_.clear();
}

int SoundBank::Volume() { return soundVolume; }

void SoundBank::Load(const XmlNode& root) {
    XmlForEachNode(
            root, u"sounds/sound",
            [](const XmlNode& node, void* bank, intptr_t) {
                static_cast<SoundBank*>(bank)->LoadSound(node);
                return true;
            },
            this, 0);
}

void SoundBank::LoadSound(const XmlNode& node) {
    char name[128] = {};
    char group[128] = {};
    char path[128] = {};
    bool loop = false;
    XmlGetAttrString(node, u"name", name, sizeof name, win32::CP_ACP);
    XmlGetAttrString(node, u"group", group, sizeof group, win32::CP_ACP);
    XmlGetAttrString(node, u"path", path, sizeof path, win32::CP_ACP);
    XmlGetAttrBool(node, u"loop", loop);

    auto known = groups_.find(group);
    if (known == groups_.end()) {
        // Counting up before use leaves 0 free as GroupId's answer for an unknown group. Sounds in
        // "game", "ui", "game" get 1, 2, 1.
        known = groups_.emplace(group, ++lastGroup_).first;
    }
    auto entry = std::make_unique<SoundEntry>();
    entry->path = path;
    entry->group = known->second;
    entry->loop = loop;
    // When the device is not ready the entry is still stored, with sample 0.
    if (SquallDevice::Ready()) {
        // The sample's channels belong to the entry's group unless a start says otherwise.
        SampleDefaults defaults{entry->group, 0, 0, 100, 50, 1.0f, 1.0e9f};
        entry->sample = SQUALL_Sample_LoadFile(path, 0, &defaults);
    }
    // A new name gets an empty slot here, so the null test below tells a first sound from a
    // replacement.
    std::unique_ptr<SoundEntry>& slot = sounds_[name];
    if (slot && slot->sample != 0 && SquallDevice::Ready()) {
        SQUALL_Sample_Unload(slot->sample);
    }
    slot = std::move(entry);
}

void SoundBank::Play(const std::string& name) {
    if (SoundEntry* entry = Find(name)) {
        entry->Play();
    }
}

std::unique_ptr<SoundChannel> SoundBank::CreateChannel(const std::string& name) {
    SoundEntry* entry = Find(name);
    if (entry == nullptr || !SquallDevice::Ready()) {
        return nullptr;
    }
    return std::make_unique<SoundChannel>(entry);
}

void SoundBank::SetVolume(int volume) {
    soundVolume = volume;
    if (!SquallDevice::Ready()) {
        return;
    }
    // The music group is not in this map, so music keeps its own volume.
    for (const auto& [group, id] : groups_) {
        SQUALL_ChannelGroup_SetVolume(id, volume);
    }
}

template <typename Action>
void SoundBank::ForGroup(const std::string& group, Action action) {
    // An action reaches each entry of the group, silent ones included, so their pause counts move
    // together and one group resume balances one group pause.
    const int id = GroupId(group);
    if (id == 0) {
        return;
    }
    for (auto& [name, entry] : sounds_) {
        if (entry->group == id) {
            action(*entry);
        }
    }
}

void SoundBank::PauseGroup(const std::string& group) {
    ForGroup(group, [](SoundEntry& e) { e.Pause(); });
}

void SoundBank::ResumeGroup(const std::string& group) {
    ForGroup(group, [](SoundEntry& e) { e.Resume(); });
}

void SoundBank::StopGroup(const std::string& group) {
    ForGroup(group, [](SoundEntry& e) { e.Stop(); });
}

void SoundBank::PauseAll() {
    for (auto& [name, entry] : sounds_) {
        entry->Pause();
    }
}

void SoundBank::ResumeAll() {
    for (auto& [name, entry] : sounds_) {
        entry->Resume();
    }
}

void SoundBank::UnloadAll() {
    if (SquallDevice::Ready()) {
        for (auto& [name, entry] : sounds_) {
            // Playback is stopped before the sample is unloaded.
            SQUALL_Sample_Stop(entry->sample);
            if (entry->sample != 0) {
                SQUALL_Sample_Unload(entry->sample);
            }
        }
    }
    // The group ids stay, so a later Load gives a known group the same number.
    sounds_.clear();
}

SoundEntry* SoundBank::Find(const std::string& name) const {
    // A sound loaded without a name is stored under the empty key. This test keeps it from being
    // played by name, though group and pause-all calls still reach it.
    if (name.empty()) {
        return nullptr;
    }
    auto it = sounds_.find(name);
    return it != sounds_.end() ? it->second.get() : nullptr;
}

int SoundBank::GroupId(const std::string& group) const {
    auto it = groups_.find(group);
    return it != groups_.end() ? it->second : 0;
}
