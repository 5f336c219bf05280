#pragma once
// The multimedia mixer functions, as far as the sound manager uses them: mixer 0 has one
// destination (the speakers) with one source line of component type
// MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, whose single control is a MIXERCONTROL_CONTROLTYPE_VOLUME of
// 0..65535 (uniform over the channels). That value is this process's wave-out volume: it scales
// the software mixer's whole output (the mixer's master gain = value / 65535). It starts at 65535
// and lives as long as the process.
//
// Failures can be injected through the host's failure table: "mixerOpen",
// "mixerGetControlDetails", "mixerSetControlDetails".

#include <cstdint>

#include "platform/dsound/DSoundTypes.h"

namespace dsound {

using MMRESULT = uint32_t;
struct MixerDevice;
using HMIXER = MixerDevice*;
using HMIXEROBJ = MixerDevice*;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

inline constexpr DWORD MIXER_OBJECTF_HMIXER = 0x80000000u;
inline constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x00000000u;
inline constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x00000001u;
inline constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x00000002u;
inline constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x00000003u;
inline constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0x0000000Fu;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x00000000u;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 0x00000001u;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x00000002u;
inline constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0x0000000Fu;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x00000000u;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x00000000u;

inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x00000004u;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x00001008u;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001u;

struct MIXERCAPSA {
    WORD wMid = 0;
    WORD wPid = 0;
    DWORD vDriverVersion = 0;
    char szPname[32] = {};
    DWORD fdwSupport = 0;
    DWORD cDestinations = 0;
};

struct MIXERLINEA {
    DWORD cbStruct = sizeof(MIXERLINEA);
    DWORD dwDestination = 0;
    DWORD dwSource = 0;
    DWORD dwLineID = 0;
    DWORD fdwLine = 0;
    uintptr_t dwUser = 0;
    DWORD dwComponentType = 0;
    DWORD cChannels = 0;
    DWORD cConnections = 0;
    DWORD cControls = 0;
    char szShortName[16] = {};
    char szName[64] = {};
};

struct MIXERCONTROLA {
    DWORD cbStruct = sizeof(MIXERCONTROLA);
    DWORD dwControlID = 0;
    DWORD dwControlType = 0;
    DWORD fdwControl = 0;
    DWORD cMultipleItems = 0;
    char szShortName[16] = {};
    char szName[64] = {};
    DWORD dwMinimum = 0;
    DWORD dwMaximum = 0;
    DWORD cSteps = 0;
};

struct MIXERLINECONTROLSA {
    DWORD cbStruct = sizeof(MIXERLINECONTROLSA);
    DWORD dwLineID = 0;
    DWORD dwControlType = 0; // or the control's id with MIXER_GETLINECONTROLSF_ONEBYID
    DWORD cControls = 0;
    DWORD cbmxctrl = sizeof(MIXERCONTROLA);
    MIXERCONTROLA* pamxctrl = nullptr;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue = 0;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct = sizeof(MIXERCONTROLDETAILS);
    DWORD dwControlID = 0;
    DWORD cChannels = 0;
    DWORD cMultipleItems = 0;
    DWORD cbDetails = 0;
    void* paDetails = nullptr;
};

MMRESULT mixerOpen(HMIXER* mixer, UINT deviceId, uintptr_t callback, uintptr_t instance,
                   DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCapsA(HMIXER mixer, MIXERCAPSA* caps, UINT size);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

} // namespace dsound
