/*
 * Converts the head of the file between its bytes and a struct, field by field at fixed offsets,
 * and tests whether it carries this layout's mark.
 */
#include "game/player/PrefHeader.h"

#include <cstring>

PrefHeader PrefHeader::Defaults() {
    PrefHeader header;
    std::memcpy(header.signature, pref::SIGNATURE, sizeof header.signature);
    header.version = pref::VERSION;
    header.musicVolume = 60;
    header.soundVolume = 60;
    header.windowed = 0;
    header.mute = 0;
    header.currentProfile = -1;
    return header;
}

PrefHeader PrefHeader::FromBytes(const uint8_t* bytes) {
    // Values are taken as found, without range checks; QCPref::ReadProfileAt is what rejects an
    // index outside the file's records.
    PrefHeader header;
    std::memcpy(header.signature, bytes, sizeof header.signature);
    header.version = pref::GetInt(bytes + 16);
    header.musicVolume = pref::GetInt(bytes + 20);
    header.soundVolume = pref::GetInt(bytes + 24);
    header.windowed = bytes[28];
    header.mute = bytes[29];
    header.currentProfile = pref::GetInt(bytes + 32);
    return header;
}

void PrefHeader::ToBytes(uint8_t* bytes) const {
    // Must come first: QCPref::Save passes a buffer still holding score table bytes, which would
    // otherwise reach the file through the gaps between fields.
    std::memset(bytes, 0, pref::HEADER_SIZE);
    std::memcpy(bytes, signature, sizeof signature);
    pref::PutInt(bytes + 16, version);
    pref::PutInt(bytes + 20, musicVolume);
    pref::PutInt(bytes + 24, soundVolume);
    bytes[28] = windowed;
    bytes[29] = mute;
    pref::PutInt(bytes + 32, currentProfile);
}

bool PrefHeader::HasOurMark() const {
    return std::memcmp(signature, pref::SIGNATURE, sizeof signature) == 0 &&
           version == pref::VERSION;
}
