#pragma once
// "pref.dat" held in memory for one operation of the player data: opened (read whole), read and
// written at offsets like a file, then committed to the disk in one step. A commit replaces the
// file through a temporary file of its own and a rename, so a program stopped in the middle of a
// write, a full disk or a read-only folder leaves the file on the disk as it was before; a failed
// commit is reported with its reason, never taken as success. A pref.dat that is the player's own
// link (win32::FollowOwnFileLink) is read and committed through it, so the file it leads to (in a
// synced folder, say) gets the progress and the link stays; any other link, and a folder or FIFO
// in its place, is neither read nor written, and the reason names it.
//
// From Open until Close (or the object goes), the lock file "pref.dat.lock" beside the file is
// held (win32::DiskLock), so another copy of the game never reads, changes and writes the file in
// between. A lock file that others may open is replaced first (DiskLock). When the lock cannot be
// had (a read-only folder, a folder in the lock file's place, a lock file open to others that
// cannot be replaced, a holder that does not let go within the wait) the file is still read, but
// Commit refuses with the lock's reason. On a file system that offers no locks at all (LockResult()
// ERROR_NOT_SUPPORTED) the file is read and committed without the lock, as nothing could hold it.
// One PrefFile of a path is open at a time in a process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/DiskLock.h"

class PrefFile {
public:
    // Bigger files are not read: no player data comes near (a profile is 912 bytes).
    static constexpr size_t SIZE_LIMIT = 16u << 20;

    enum class OpenResult : int {
        Opened = 0,  // the file was read
        Missing = 1, // there is no file yet: the image starts empty
        Failed = 2,  // the file is there but cannot be read (ErrorText says why)
    };

    // Takes the lock, waiting up to lockWaitMs for another holder, and reads the file of that path
    // into the image.
    OpenResult Open(const std::string& path, int lockWaitMs = win32::DiskLock::DEFAULT_WAIT_MS);
    // Lets go of the lock; the image stays, but can no longer be committed.
    void Close();

    size_t Size() const { return bytes_.size(); }
    // Copies up to size bytes from the offset; the count copied (short at the end of the file).
    size_t Read(size_t offset, uint8_t* out, size_t size) const;
    // Writes at the offset, growing the image (with zeros before the offset when it lies past the
    // end).
    void Write(size_t offset, const uint8_t* data, size_t size);
    void Truncate(size_t size);

    // Replaces the file on the disk with the image; false with ErrorText when it could not.
    bool Commit();

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    const std::string& Path() const { return path_; }
    // What taking the lock at Open gave (DiskLock::Acquire's result).
    win32::DWORD LockResult() const { return lockResult_; }
    // Whether Commit may write: the lock is held, or the file system has none to hold.
    bool Writable() const { return writable_; }
    const std::string& ErrorText() const { return error_; }
    // The reason alone: the system's ("access denied", "disk full", "read-only file system"), or
    // one naming the file ("<path> is a folder, not a file", "<path> is a link another user
    // made"); empty after a success.
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    win32::DiskLock lock_;
    win32::DWORD lockResult_ = win32::ERROR_SUCCESS;
    bool writable_ = false;
    // Why the file may not be committed (the system's reason); empty while it may.
    std::string lockReason_;
    std::vector<uint8_t> bytes_;
    std::string error_;
    std::string reason_;
};
