/*
 * Sends each file call to the registered reader, or carries it out on the handle's own C stream
 * when there is none. The reader is looked up anew on every call, so the route can change during a
 * handle's life. Without a reader, a null handle or one that has no stream gets the call's failure
 * value instead of reaching the C library.
 */
#include "framework/base/PakFileHelpers.h"

#include "framework/base/PakInterface.h"
#include "platform/win32/DiskPath.h"

namespace Dovra {

// The slot is one process-wide atomic, so there is no per-caller cache to build and the helpers
// may be called from any thread from the first call on.
PakInterface* FindPakInterface() { return PakInterfacePointer().load(std::memory_order_acquire); }

PakFile* PakOpen(const char* name, const char* mode) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->Open(name, mode);
    }
    if (!name || !mode) {
        return nullptr;
    }
    // Without a reader the name goes to the disk as given, in any mode, and no archive is
    // consulted.
    std::FILE* stream = win32::OpenDiskFile(name, mode);
    if (!stream) {
        return nullptr;
    }
    auto* file = new PakFile;
    file->stream = stream;
    return file;
}

int PakClose(PakFile* file) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->Close(file);
    }
    if (!file) {
        return EOF;
    }
    // A member handle that outlived its reader has no stream. It is still deleted, but the result
    // is EOF.
    int result = file->stream ? std::fclose(file->stream) : EOF;
    delete file;
    return result;
}

int PakSeek(PakFile* file, long offset, int origin) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->Seek(file, offset, origin);
    }
    return file && file->stream ? std::fseek(file->stream, offset, origin) : -1;
}

long PakTell(PakFile* file) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->Tell(file);
    }
    return file && file->stream ? std::ftell(file->stream) : -1;
}

size_t PakRead(void* buffer, size_t elementSize, size_t count, PakFile* file) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->Read(buffer, elementSize, count, file);
    }
    return file && file->stream && buffer ? std::fread(buffer, elementSize, count, file->stream)
                                          : 0;
}

int PakGetChar(PakFile* file) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->GetChar(file);
    }
    return file && file->stream ? std::fgetc(file->stream) : EOF;
}

uint16_t PakGetWideChar(PakFile* file) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->GetWideChar(file);
    }
    // A null stream needs no check here, since StreamGetWideChar answers it with 0xFFFF.
    return file ? PakInterface::StreamGetWideChar(file->stream) : 0xFFFF;
}

int PakUngetChar(PakFile* file, int c) {
    if (PakInterface* reader = FindPakInterface()) {
        // The argument order is reversed here: the reader takes the character first.
        return reader->UngetChar(c, file);
    }
    return file && file->stream ? std::ungetc(c, file->stream) : EOF;
}

int PakAtEnd(PakFile* file) {
    if (PakInterface* reader = FindPakInterface()) {
        return reader->AtEnd(file);
    }
    return file && file->stream ? std::feof(file->stream) : 1;
}

} // namespace Dovra
