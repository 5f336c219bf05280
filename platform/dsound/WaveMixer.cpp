/*
 * Implements the Windows mixer calls over a fixed model: device 0 with one speakers line, one
 * wave-out line feeding it, and one volume control on the wave-out line. Callers open a handle,
 * look up a line, then its control, and then read or set the value. The volume is one process-wide
 * number, shared by all handles; setting it also sets the software mixer's master gain, so it acts
 * on every voice.
 */
#include "platform/dsound/WaveMixer.h"

#include <atomic>
#include <cstring>

#include "platform/dsound/Mixer.h"
#include "platform/host/Host.h"

namespace dsound {

// What a mixer handle points to. Valid compares the magic before a call uses the handle.
struct MixerDevice {
    uint32_t magic = 0x4D495852; // "MIXR"
};

namespace {

constexpr DWORD kSpeakersLine = 0xFFFF0000u;
constexpr DWORD kWaveOutLine = 0x00000000u;
constexpr DWORD kVolumeControl = 1;

// Keeps the number as it was set, so a reader gets back the exact value and not one rounded
// through the float gain. It starts at full, which matches the mixer's initial gain of 1.
std::atomic<DWORD>& WaveOutVolume() {
    static std::atomic<DWORD> volume{65535};
    return volume;
}

bool Valid(HMIXEROBJ mixer) { return mixer != nullptr && mixer->magic == 0x4D495852; }

// strncpy writes no terminator when the name fills the space, so the last byte is set by hand. The
// size must be at least 1.
void Name(char* to, size_t size, const char* name) {
    std::strncpy(to, name, size - 1);
    to[size - 1] = '\0';
}

// Sets single fields and does not clear the structure, so the caller's cbStruct survives. The
// speakers line reports one connection and no controls; the wave-out line reports no connections
// and one control.
void FillLine(MIXERLINEA& line, bool waveOut) {
    line.dwDestination = 0;
    line.dwSource = 0;
    line.dwLineID = waveOut ? kWaveOutLine : kSpeakersLine;
    line.fdwLine = 1; // active
    line.dwComponentType =
            waveOut ? MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    line.cChannels = 2;
    line.cConnections = waveOut ? 0 : 1;
    line.cControls = waveOut ? 1 : 0;
    Name(line.szShortName, sizeof line.szShortName, waveOut ? "Wave" : "Speakers");
    Name(line.szName, sizeof line.szName, waveOut ? "Wave Out" : "Speakers");
}

} // namespace

MMRESULT mixerOpen(HMIXER* mixer, UINT deviceId, uintptr_t, uintptr_t, DWORD) {
    if (mixer == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *mixer = nullptr;
    // Device 0 is the only one there is. The handle has already been set to null, so a failed open
    // leaves no stale pointer with the caller.
    if (deviceId != 0 || host::ShouldFail("mixerOpen")) {
        return MMSYSERR_BADDEVICEID;
    }
    *mixer = new MixerDevice();
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    if (!Valid(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    mixer->magic = 0;
    delete mixer;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(HMIXER mixer, MIXERCAPSA* caps, UINT size) {
    if (!Valid(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (caps == nullptr || size < sizeof(MIXERCAPSA)) {
        return MMSYSERR_INVALPARAM;
    }
    *caps = MIXERCAPSA{};
    caps->vDriverVersion = 0x0100;
    Name(caps->szPname, sizeof caps->szPname, "Software Mixer");
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
    if (!Valid(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) {
        return MMSYSERR_INVALPARAM;
    }
    // The query kind decides which fields of `line` are input. They are checked before FillLine
    // overwrites them with the answer.
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        if (line->dwDestination != 0) {
            return MIXERR_INVALLINE;
        }
        FillLine(*line, false);
        return MMSYSERR_NOERROR;
    // Both indexes must be 0, as the single destination has a single source.
    case MIXER_GETLINEINFOF_SOURCE:
        if (line->dwDestination != 0 || line->dwSource != 0) {
            return MIXERR_INVALLINE;
        }
        FillLine(*line, true);
        return MMSYSERR_NOERROR;
    case MIXER_GETLINEINFOF_LINEID:
        if (line->dwLineID != kWaveOutLine && line->dwLineID != kSpeakersLine) {
            return MIXERR_INVALLINE;
        }
        FillLine(*line, line->dwLineID == kWaveOutLine);
        return MMSYSERR_NOERROR;
    // Looks the line up by type; types other than these two are reported as an invalid line.
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        if (line->dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT ||
            line->dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) {
            FillLine(*line, line->dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
            return MMSYSERR_NOERROR;
        }
        return MIXERR_INVALLINE;
    default:
        return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
    if (!Valid(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    // The caller supplies the array for the result and must have room for at least one entry,
    // since one is all that is ever written.
    if (controls == nullptr || controls->pamxctrl == nullptr || controls->cControls < 1 ||
        controls->cbmxctrl < sizeof(MIXERCONTROLA)) {
        return MMSYSERR_INVALPARAM;
    }
    const DWORD query = flags & MIXER_GETLINECONTROLSF_QUERYMASK;
    bool found = false;
    if (query == MIXER_GETLINECONTROLSF_ONEBYTYPE || query == MIXER_GETLINECONTROLSF_ALL) {
        // Only the wave-out line has a control, so asking for the speakers line finds nothing,
        // even with the query for all.
        found = controls->dwLineID == kWaveOutLine &&
                (query == MIXER_GETLINECONTROLSF_ALL ||
                 controls->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME);
    } else if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
        // The Windows structure keeps the control's id and type in one union, so the id arrives in
        // the type field. The line id is not looked at here.
        found = controls->dwControlType == kVolumeControl;
    } else {
        return MMSYSERR_INVALFLAG;
    }
    if (!found) {
        return MIXERR_INVALCONTROL;
    }
    MIXERCONTROLA& c = *controls->pamxctrl;
    c = MIXERCONTROLA{};
    c.dwControlID = kVolumeControl;
    c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    c.fdwControl = 1; // uniform
    Name(c.szShortName, sizeof c.szShortName, "Volume");
    Name(c.szName, sizeof c.szName, "Wave Out Volume");
    c.dwMinimum = 0;
    // The same top value to which mixerSetControlDetails limits its input and by which it divides
    // to get the gain.
    c.dwMaximum = 65535;
    c.cSteps = 65535;
    return MMSYSERR_NOERROR;
}

namespace {

// Shared by the get and set calls. The handle is tested first, then the buffer, then the control
// id, which settles the error returned when several are wrong. At least one channel is required,
// because the setter reads entry 0.
MMRESULT CheckDetails(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details) {
    if (!Valid(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (details == nullptr || details->paDetails == nullptr || details->cChannels < 1 ||
        details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED)) {
        return MMSYSERR_INVALPARAM;
    }
    if (details->dwControlID != kVolumeControl) {
        return MIXERR_INVALCONTROL;
    }
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    if (MMRESULT r = CheckDetails(mixer, details); r != MMSYSERR_NOERROR) {
        return r;
    }
    if (host::ShouldFail("mixerGetControlDetails")) {
        return MMSYSERR_ERROR;
    }
    auto* values = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
    // Each channel gets the same number, as only one is stored. The caller's array must hold
    // cChannels entries.
    for (DWORD i = 0; i < details->cChannels; ++i) {
        values[i].dwValue = WaveOutVolume().load();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    if (MMRESULT r = CheckDetails(mixer, details); r != MMSYSERR_NOERROR) {
        return r;
    }
    if (host::ShouldFail("mixerSetControlDetails")) {
        return MMSYSERR_ERROR;
    }
    // One value for all channels: the first one given.
    DWORD value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)[0].dwValue;
    // Limited before it is stored, so later reads never report more than the control's maximum.
    value = value > 65535 ? 65535 : value;
    WaveOutVolume().store(value);
    // The scale is linear in amplitude, not in decibels: 65535 gives 1.0 and 32768 about 0.5.
    Mixer::Instance().SetMasterGain(static_cast<float>(value) / 65535.0f);
    return MMSYSERR_NOERROR;
}

} // namespace dsound
