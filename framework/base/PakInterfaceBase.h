#pragma once
// The file operations of the archive reader. They mirror the C library's, argument order
// included, so callers read members and disk files through one set of calls.

#include <cstddef>
#include <cstdint>

#include "platform/win32/FileMapping.h"

namespace Dovra {

struct PakFile;

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;

    virtual PakFile* OpenWide(const char16_t* name, const char16_t* mode) = 0;
    virtual PakFile* Open(const char* name, const char* mode) = 0;
    virtual int Close(PakFile* file) = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end (as fseek).
    virtual int Seek(PakFile* file, long offset, int origin) = 0;
    virtual long Tell(PakFile* file) = 0;
    virtual size_t Read(void* buffer, size_t elementSize, size_t count, PakFile* file) = 0;
    virtual int GetChar(PakFile* file) = 0;
    virtual uint16_t GetWideChar(PakFile* file) = 0;
    virtual int UngetChar(int c, PakFile* file) = 0;
    virtual char16_t* GetWideLine(char16_t* buffer, int size, PakFile* file) = 0;
    virtual char* GetLine(char* buffer, int size, PakFile* file) = 0;
    virtual int AtEnd(PakFile* file) = 0;
    // Search handles are the search state as an integer; -1 means nothing was found.
    virtual intptr_t FindFirst(const char* pattern, win32::WIN32_FIND_DATAA* found) = 0;
    virtual bool FindNext(intptr_t search, win32::WIN32_FIND_DATAA* found) = 0;
    virtual bool EndFind(intptr_t search) = 0;
};

} // namespace Dovra
