#pragma once
// An open file of the archive layer: either a member of a mounted archive or a disk file.
// Exactly one of `entry` and `stream` is set. Made by PakOpen / PakInterface::Open, deleted by
// PakClose / PakInterface::Close.

#include <cstdint>
#include <cstdio>

namespace Dovra {

struct ArchiveEntry;

struct PakFile {
    const ArchiveEntry* entry = nullptr; // the member read, null for a disk file
    int64_t position = 0;                // read position from the member's start
    std::FILE* stream = nullptr;         // the disk file, null for a member
};

} // namespace Dovra
