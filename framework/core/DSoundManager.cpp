/*
 * Hands out sounds by id and owns the instances that play them. A load fills an id's buffer;
 * NewInstance then pairs that buffer with a channel, copies the id's default pan and volume into
 * the instance and returns an unowned pointer. Released instances are deleted only when a later
 * request looks for a channel, so channels need no separate cleanup call. The id tables are read
 * and changed under tableLock, while the channel array has no lock. The system volume is separate
 * from all this and goes through the Windows mixer on each call.
 */
#include "framework/core/DSoundManager.h"

#include "framework/core/DSoundInstance.h"
#include "framework/core/FmodLibrary.h"
#include "platform/dsound/WaveMixer.h"
#include "platform/win32/Time.h"

namespace Dovra {

// The first three early returns leave directSound null, which is what IsReady and the sound-off
// paths test. The last one keeps the device and skips only the primary buffer's format.
DSoundManager::DSoundManager(win32::HWND window, bool useFmod) : useFmod(useFmod) {
    // Filled before any return, because instances read their default volume even with sound off.
    baseVolumes.fill(1.0);
    if (window == nullptr) {
        return; // sound off
    }
    auto create = reinterpret_cast<dsound::DirectSoundCreateFunction>(
            dsound::GetDirectSoundProcAddress("DirectSoundCreate"));
    if (create == nullptr) {
        return;
    }
    dsound::IDirectSound* device = nullptr;
    if (dsound::FAILED(create(nullptr, &device, nullptr)) || device == nullptr) {
        return;
    }
    directSound.reset(device);
    if (useFmod) {
        AcquireFmod();
        fmodAcquired = true;
        FMOD_INSTANCE* fmod = FmodInstance();
        // The window and buffer size must be set before FSOUND_Init, which starts the output with
        // them.
        fmod->FSOUND_SetHWND(window);
        fmod->FSOUND_SetBufferSize(200);
        fmod->FSOUND_Init(44100, 64, 2);
    }
    // Setting the primary buffer's format needs at least priority level, so the fallback to normal
    // returns without trying.
    if (dsound::FAILED(directSound->SetCooperativeLevel(window, dsound::DSSCL_PRIORITY))) {
        directSound->SetCooperativeLevel(window, dsound::DSSCL_NORMAL);
        return;
    }
    dsound::DSBUFFERDESC desc;
    desc.dwSize = dsound::kBufferDescSize;
    desc.dwFlags = dsound::DSBCAPS_PRIMARYBUFFER;
    dsound::IDirectSoundBuffer* primary = nullptr;
    if (dsound::SUCCEEDED(directSound->CreateSoundBuffer(&desc, &primary, nullptr)) && primary) {
        primaryBuffer.reset(primary);
        dsound::WAVEFORMATEX format;
        format.wFormatTag = dsound::WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = 44100;
        // 2 channels × 16 bits / 8 gives 4 bytes a frame, and 44100 × 4 = 176400 bytes a second.
        format.nAvgBytesPerSec = 176400;
        format.nBlockAlign = 4;
        format.wBitsPerSample = 16;
        format.cbSize = 18;
        primaryBuffer->SetFormat(&format);
    }
}

// Takes things down in order of dependence: instances point at the id buffers and at this manager,
// and buffers come from the device. FMOD is closed before its library reference is given back.
DSoundManager::~DSoundManager() {
    ReleaseAllInstances();
    UnloadAllSounds();
    primaryBuffer.reset();
    if (directSound) {
        if (useFmod && FmodInstance() != nullptr) {
            FmodInstance()->FSOUND_Close();
        }
        directSound.reset();
        if (fmodAcquired) {
            ReleaseFmod();
        }
    }
}

bool DSoundManager::IsReady() { return directSound != nullptr; }

// Returns false so that a loader can record its message and leave in one statement.
bool DSoundManager::Fail(const std::string& text) {
    errorText = text;
    return false;
}

// Returns the id already holding this name, otherwise loads into the highest free id, so the first
// new name gets 255. The lock ends before LoadSoundInto, which reads files.
int DSoundManager::LoadNamedSound(const std::string& name) {
    int id = -1;
    {
        std::lock_guard<std::recursive_mutex> g(tableLock);
        for (int i = 0; i < kMaxSounds; ++i) {
            if (names[i] == name) {
                return i;
            }
        }
        for (int i = kMaxSounds - 1; i >= 0; --i) {
            if (!buffers[i]) {
                id = i;
                break;
            }
        }
    }
    if (id < 0 || !LoadSoundInto(id, name)) {
        return -1;
    }
    return id;
}

void DSoundManager::UnloadSound(int id) {
    if (!ValidId(id)) {
        return;
    }
    // Declared outside the locked block so the buffer is released after the lock is given up. The
    // id's default volume and pan stay, and so survive a reload.
    BufferPtr old;
    {
        std::lock_guard<std::recursive_mutex> g(tableLock);
        old = std::move(buffers[id]);
        names[id].clear();
        dataSizes[id] = 0;
    }
}

void DSoundManager::SetEffectsVolume(double value) {
    // Stored first, since each instance computes its applied volume from the manager's value.
    volume = value;
    for (auto& channel : channels) {
        if (channel) {
            channel->ApplyVolume();
        }
    }
}

// Affects only instances made afterwards; the id need not have a sound loaded.
bool DSoundManager::SetDefaultVolume(int id, double value) {
    if (!ValidId(id)) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> g(tableLock);
    baseVolumes[id] = value;
    return true;
}

bool DSoundManager::SetDefaultPan(int id, int pan) {
    if (!ValidId(id)) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> g(tableLock);
    basePans[id] = pan;
    return true;
}

void DSoundManager::SweepReleased() {
    for (auto& channel : channels) {
        if (channel && channel->IsReleased()) {
            channel.reset();
        }
    }
}

int DSoundManager::FindFreeChannel() {
    const uint32_t now = win32::GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 500 is 756
    // ms, so no sweep yet.
    if (now - lastSweepTick > 1000) {
        SweepReleased();
        lastSweepTick = now;
    }
    for (int i = 0; i < kChannels; ++i) {
        if (!channels[i]) {
            return i;
        }
        // Catches instances released since the last sweep.
        if (channels[i]->IsReleased()) {
            channels[i].reset();
            return i;
        }
    }
    return -1;
}

// The pointer stays the manager's and is valid only until the instance is released and its channel
// reused or swept. Null means a bad id, no free channel or, with DirectSound, an id without a
// buffer.
SoundInstance* DSoundManager::NewInstance(int id) {
    if (!ValidId(id)) {
        return nullptr;
    }
    const int ch = FindFreeChannel();
    if (ch < 0) {
        return nullptr;
    }
    std::unique_ptr<DSoundInstance> instance;
    int pan = 0;
    double baseVolume = 1.0;
    {
        // Held while the instance is built, so the loading thread cannot unload the source buffer
        // in the middle of it.
        std::lock_guard<std::recursive_mutex> g(tableLock);
        if (directSound) {
            if (!buffers[id]) {
                return nullptr;
            }
            instance = std::make_unique<DSoundInstance>(this, buffers[id].get());
        } else {
            instance = std::make_unique<DSoundInstance>(this, nullptr);
        }
        pan = basePans[id];
        baseVolume = baseVolumes[id];
    }
    channels[ch] = std::move(instance);
    channels[ch]->SetPan(pan);
    channels[ch]->SetVolume(baseVolume);
    return channels[ch].get();
}

void DSoundManager::UnloadAllSounds() {
    std::lock_guard<std::recursive_mutex> g(tableLock);
    for (auto& buffer : buffers) {
        buffer.reset();
    }
    dataSizes.fill(0);
}

// Deletes instances even while they play, so every pointer from NewInstance is invalid afterwards.
void DSoundManager::ReleaseAllInstances() {
    for (auto& channel : channels) {
        channel.reset();
    }
}

namespace {

// The wave-out volume control of mixer 0, as a (mixer, control id) pair; false when any step fails.
struct WaveOutVolume {
    // Non-null exactly while open; the destructor closes it even when a later step failed.
    dsound::HMIXER mixer = nullptr;
    dsound::DWORD controlId = 0;
    bool ok = false;

    WaveOutVolume() {
        if (dsound::mixerOpen(&mixer, 0, 0, 0, 0) != dsound::MMSYSERR_NOERROR) {
            mixer = nullptr;
            return;
        }
        dsound::MIXERCAPSA caps;
        // Only the success of this call matters; the capabilities are not used.
        if (dsound::mixerGetDevCapsA(mixer, &caps, sizeof caps) != dsound::MMSYSERR_NOERROR) {
            return;
        }
        dsound::MIXERLINEA line;
        line.dwComponentType = dsound::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
        if (dsound::mixerGetLineInfoA(mixer, &line,
                                      dsound::MIXER_OBJECTF_HMIXER |
                                              dsound::MIXER_GETLINEINFOF_COMPONENTTYPE) !=
            dsound::MMSYSERR_NOERROR) {
            return;
        }
        dsound::MIXERCONTROLA control;
        dsound::MIXERLINECONTROLSA controls;
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = dsound::MIXERCONTROL_CONTROLTYPE_VOLUME;
        controls.cControls = 1;
        controls.pamxctrl = &control;
        if (dsound::mixerGetLineControlsA(mixer, &controls,
                                          dsound::MIXER_OBJECTF_HMIXER |
                                                  dsound::MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
            dsound::MMSYSERR_NOERROR) {
            return;
        }
        controlId = control.dwControlID;
        ok = true;
    }
    ~WaveOutVolume() {
        if (mixer != nullptr) {
            dsound::mixerClose(mixer);
        }
    }
    // The result points at value, which must outlive it. One channel means a single level for the
    // whole line.
    dsound::MIXERCONTROLDETAILS Details(dsound::MIXERCONTROLDETAILS_UNSIGNED& value) const {
        dsound::MIXERCONTROLDETAILS details;
        details.dwControlID = controlId;
        details.cChannels = 1;
        details.cbDetails = sizeof value;
        details.paDetails = &value;
        return details;
    }
};

} // namespace

// Maps 0..65535 to 0..1. A failure also gives 0.0, so callers cannot tell it from silence.
double DSoundManager::GetSystemVolume() {
    WaveOutVolume wave;
    if (!wave.ok) {
        return 0.0;
    }
    dsound::MIXERCONTROLDETAILS_UNSIGNED value;
    dsound::MIXERCONTROLDETAILS details = wave.Details(value);
    if (dsound::mixerGetControlDetailsA(wave.mixer, &details, dsound::MIXER_OBJECTF_HMIXER) !=
        dsound::MMSYSERR_NOERROR) {
        return 0.0;
    }
    return value.dwValue / 65535.0;
}

// Expects 0..1 and truncates: 0.5 becomes 32767. Failures are silent.
void DSoundManager::SetSystemVolume(double value) {
    WaveOutVolume wave;
    if (!wave.ok) {
        return;
    }
    dsound::MIXERCONTROLDETAILS_UNSIGNED level;
    level.dwValue = static_cast<dsound::DWORD>(value * 65535.0);
    dsound::MIXERCONTROLDETAILS details = wave.Details(level);
    dsound::mixerSetControlDetails(wave.mixer, &details, dsound::MIXER_OBJECTF_HMIXER);
}

void DSoundManager::SpareHook() {}

void DSoundManager::SetOwnerWindow(win32::HWND window, bool) {
    if (directSound) {
        directSound->SetCooperativeLevel(window, dsound::DSSCL_NORMAL);
    }
}

void DSoundManager::StopAll() {
    for (auto& channel : channels) {
        if (channel) {
            // Stop clears the setting, so it is read before and put back after; otherwise a
            // stopped auto-release instance would keep its channel.
            const bool keep = channel->AutoRelease();
            channel->Stop();
            channel->SetAutoRelease(keep);
        }
    }
}

// Searches from 0 upwards, the opposite end from LoadNamedSound. The id is not reserved: it counts
// as free until a buffer is installed.
int DSoundManager::FindFreeSoundId() {
    std::lock_guard<std::recursive_mutex> g(tableLock);
    for (int i = 0; i < kMaxSounds; ++i) {
        if (!buffers[i]) {
            return i;
        }
    }
    return -1;
}

int DSoundManager::CountLoadedSounds() {
    std::lock_guard<std::recursive_mutex> g(tableLock);
    int n = 0;
    for (const auto& buffer : buffers) {
        n += buffer ? 1 : 0;
    }
    return n;
}

SoundInstance* DSoundManager::Channel(int index) {
    return index >= 0 && index < kChannels ? channels[index].get() : nullptr;
}

// The lock covers only the lookup; the pointer is not an added reference and lasts until the id is
// unloaded or reloaded.
dsound::IDirectSoundBuffer* DSoundManager::Buffer(int id) {
    if (!ValidId(id)) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(tableLock);
    return buffers[id].get();
}

int DSoundManager::DataSize(int id) {
    if (!ValidId(id)) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(tableLock);
    return static_cast<int>(dataSizes[id]);
}

// Returns a copy, so the text stays valid after the lock is gone.
std::string DSoundManager::Name(int id) {
    if (!ValidId(id)) {
        return {};
    }
    std::lock_guard<std::recursive_mutex> g(tableLock);
    return names[id];
}

} // namespace Dovra
