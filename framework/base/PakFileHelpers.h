#pragma once
// The file functions every component reads its data through. Each call asks the process-wide
// slot for the registered archive reader and forwards to it; with no reader registered the same
// work is done on the disk through the C library. A handle opened before a reader registered stays
// a disk file and keeps working afterwards, since the reader serves disk handles too.

#include <cstddef>
#include <cstdint>

#include "framework/base/PakFile.h"

namespace Dovra {

class PakInterface;

PakInterface* FindPakInterface();

PakFile* PakOpen(const char* name, const char* mode);
int PakClose(PakFile* file);
int PakSeek(PakFile* file, long offset, int origin);
long PakTell(PakFile* file);
size_t PakRead(void* buffer, size_t elementSize, size_t count, PakFile* file);
int PakGetChar(PakFile* file);
uint16_t PakGetWideChar(PakFile* file);
int PakUngetChar(PakFile* file, int c);
int PakAtEnd(PakFile* file);

} // namespace Dovra
