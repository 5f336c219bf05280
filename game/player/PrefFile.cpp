/*
 * Holds a whole file as a byte vector: Open fills it, Read, Write and Truncate touch only that
 * vector, and Commit hands it over in one piece to replace the file. Open settles from the lock's
 * result whether Commit may go ahead, and Close withdraws that permission.
 */
#include "game/player/PrefFile.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskPath.h"

PrefFile::OpenResult PrefFile::Open(const std::string& path, int lockWaitMs) {
    path_ = path;
    error_.clear();
    reason_.clear();
    lockResult_ = lock_.Acquire(win32::MapDiskPath(path) + ".lock", lockWaitMs);
    // Without any locks on the file system nothing can hold one: the file is written as before.
    writable_ = lockResult_ == win32::ERROR_SUCCESS || lockResult_ == win32::ERROR_NOT_SUPPORTED;
    // A lock file refused as it stands (open to other users and not replaceable) is told as
    // such, never as a lock another copy holds.
    lockReason_ = writable_                 ? std::string()
                  : lock_.Refusal().empty() ? win32::DiskErrorText(lockResult_)
                                            : lock_.Refusal();
    std::string why;
    const win32::DWORD result = win32::ReadWholeFile(path, bytes_, SIZE_LIMIT, &why);
    if (result == win32::ERROR_SUCCESS) {
        return OpenResult::Opened;
    }
    // Missing and Failed both leave an empty image, so Size() is 0 and no bytes of an earlier Open
    // remain.
    bytes_.clear();
    // Not an error: the texts stay empty, and a Commit may still create the file if writable_ is
    // set.
    if (result == win32::ERROR_FILE_NOT_FOUND) {
        return OpenResult::Missing;
    }
    reason_ = why.empty() ? win32::DiskErrorText(result) : why;
    error_ = "cannot read " + path + ": " + reason_;
    return OpenResult::Failed;
}

size_t PrefFile::Read(size_t offset, uint8_t* out, size_t size) const {
    // Also keeps the subtraction below from wrapping when the offset lies past the end.
    if (offset >= bytes_.size()) {
        return 0;
    }
    // With 2700 bytes held, reading 2600 at offset 2640 copies 60; the rest of out keeps what the
    // caller put there, which QCPref::ReadTables relies on.
    size_t count = std::min(size, bytes_.size() - offset);
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
}

void PrefFile::Write(size_t offset, const uint8_t* data, size_t size) {
    if (bytes_.size() < offset + size) {
        bytes_.resize(offset + size, 0);
    }
    std::memcpy(bytes_.data() + offset, data, size);
}

void PrefFile::Truncate(size_t size) {
    if (size < bytes_.size()) {
        bytes_.resize(size);
    }
}

void PrefFile::Close() {
    lock_.Release();
    // A file that was never writable keeps the lock's own reason for a later Commit.
    if (writable_) {
        writable_ = false;
        lockReason_ = "the file was closed";
    }
}

bool PrefFile::Commit() {
    if (!writable_) {
        // The reason is empty when Commit is called before any Open.
        reason_ = lockReason_.empty() ? win32::DiskErrorText(win32::ERROR_ACCESS_DENIED)
                                      : lockReason_;
        error_ = "cannot write " + path_ + ": " + reason_;
        return false;
    }
    std::string why;
    const win32::DWORD result =
            win32::ReplaceFileContents(path_, bytes_.data(), bytes_.size(), &why);
    if (result != win32::ERROR_SUCCESS) {
        reason_ = why.empty() ? win32::DiskErrorText(result) : why;
        error_ = "cannot write " + path_ + ": " + reason_;
        return false;
    }
    error_.clear();
    reason_.clear();
    return true;
}
