#pragma once
// The packed archive's fixed values, shared by the reader and the packer.
//
// Layout (plain values, little-endian; every stored byte is the plain byte XOR kPakScrambleByte):
//   magic u32, version u32,
//   directory records: flags u8 (0x80 = end marker, then nothing else), name length u8,
//                      name, size u32, FILETIME u64,
//   the members' bytes back to back in directory order, starting right after the end marker.

#include <cstdint>

namespace Dovra {

inline constexpr uint32_t kPakMagic = 0xBAC04AC0u;
inline constexpr uint32_t kPakVersion = 0;
inline constexpr uint8_t kPakScrambleByte = 0xF7;
inline constexpr uint8_t kPakEndOfDirectory = 0x80;
inline constexpr int kPakMaxNameLength = 255;
// flags, name length, size and FILETIME around the name.
inline constexpr int kPakRecordOverhead = 14;

} // namespace Dovra
