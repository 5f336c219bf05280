#pragma once
// Encodes 16-bit mono samples as an Ogg Vorbis file with the reference encoder. The stream has a
// fixed serial number and no comments, so the same samples always give the same bytes.
//
// This library links the Vorbis encoder, whose function names are also those of the integer
// decoder the framework uses; it is therefore kept out of every program that links the
// framework and used through the program oggencode only.

#include <cstdint>
#include <vector>

bool EncodeOggVorbis(const std::vector<int16_t>& samples, int rate, float quality,
                     std::vector<uint8_t>& out);
