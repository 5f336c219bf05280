// The sync points: every outside value that enters a run travels through one of them, written
// while recording and handed back while playing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/base/PakFileHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/DemoCommand.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/win32/DebugOutput.h"

namespace Dovra {

namespace {

// Bytes still stored after the read position: a recorded count is never trusted beyond it.
uint32_t BytesLeft(const Buffer& s) {
    // Whole bytes only, rounded down: with bitSize 100 and readPos 37, 63 bits remain and the
    // result is 7. A read position at or past the end gives 0.
    const int bits = s.bitSize - s.readPos;
    return bits <= 0 ? 0u : static_cast<uint32_t>(bits / 8);
}

} // namespace

// A head of the wrong kind is counted and logged but still returns true, so the caller goes on to
// read its own payload layout from whatever bits follow. False means that nothing was read from
// the stream.
bool DeveloperDiagnostics::TakeSyncHead(int expectedCode) {
    if (app.demoCloseSeen) {
        return false;
    }
    // The result is ignored on purpose: a sync point takes its command whether or not the update
    // it was recorded at is due.
    DemoNextCommandDue();
    if (app.demoHeadIsMouse || app.demoHeadCode != expectedCode) {
        ++outOfStepCount;
        win32::OutputDebugStringA("Demo playback: a sync point read a command of another kind\n");
    }
    app.demoNeedHead = true;
    return true;
}

// Recording leaves data as it is and writes a copy to the stream; playing replaces the content
// with the recorded bytes. Once a close was seen, or with no demo running, the caller keeps its
// live value.
void DeveloperDiagnostics::DemoSyncData(Buffer& data) {
    Buffer& s = app.demoStream;
    if (app.recordingDemo) {
        WriteHead(false, DEMO_DATA);
        s.PutUInt32(static_cast<uint32_t>(data.ByteCount()));
        s.PutByteArray(data.Bytes(), data.ByteCount());
    } else if (app.playingDemo) {
        if (!TakeSyncHead(DEMO_DATA)) {
            return;
        }
        const uint32_t count = std::min(s.TakeUInt32(), BytesLeft(s));
        std::vector<uint8_t> bytes(count);
        s.TakeByteArray(bytes.data(), static_cast<int>(count));
        data.Reset();
        data.Assign(bytes.data(), static_cast<int>(count));
        data.writePos = data.bitSize;
    }
}

void DeveloperDiagnostics::DemoSyncString(std::string& text) {
    if (!app.recordingDemo && !app.playingDemo) {
        return;
    }
    // Through a buffer, so a text too long for the stream is cut the same way when recording and
    // when playing.
    Buffer value;
    value.PutString(text);
    DemoSyncData(value);
    // Reading has to start at the first bit again, whether the buffer still holds the live text or
    // the recorded one.
    value.Rewind();
    text = value.TakeString();
}

// The flag travels as a data command, just like texts and raw data, so the code check in
// TakeSyncHead cannot tell these three apart.
void DeveloperDiagnostics::DemoSyncBool(bool& flag) {
    if (!app.recordingDemo && !app.playingDemo) {
        return;
    }
    Buffer value;
    value.PutFlag(flag);
    DemoSyncData(value);
    value.Rewind();
    flag = value.TakeFlag();
}

// In playback the live result in found is ignored and the recorded one returned. The payload is
// one found bit, followed by type, size and bytes if that bit is set.
bool DeveloperDiagnostics::DemoSyncRegistryRead(bool found, uint32_t* type, uint8_t* data,
                                                uint32_t* size) {
    Buffer& s = app.demoStream;
    if (app.recordingDemo) {
        WriteHead(false, DEMO_REGISTRY_READ);
        s.PutBits(found ? 1 : 0, 1);
        if (found) {
            const uint32_t n = size ? *size : 0;
            s.PutUInt32(type ? *type : 0);
            s.PutUInt32(n);
            if (data) {
                s.PutByteArray(data, static_cast<int>(n));
            } else {
                // A query without a data buffer still writes n bytes, as zeros, because the player
                // reads as many bytes as the size announces.
                for (uint32_t i = 0; i < n; ++i) s.PutByte(0);
            }
        }
        return found;
    }
    if (!app.playingDemo) {
        return found;
    }
    // The found bit is read only if the head was taken. On false the caller's type, data and size
    // stay untouched.
    if (!TakeSyncHead(DEMO_REGISTRY_READ) || s.TakeBits(1, false) == 0) {
        return false;
    }
    const uint32_t recordedType = s.TakeUInt32();
    const uint32_t recordedSize = std::min(s.TakeUInt32(), BytesLeft(s));
    std::vector<uint8_t> bytes(recordedSize);
    s.TakeByteArray(bytes.data(), static_cast<int>(recordedSize));
    if (type) *type = recordedType;
    // At most what the caller's buffer holds is copied, and the size says what was.
    const uint32_t room = size ? *size : 0;
    // With room for 16 bytes and 40 recorded, 16 are copied and the size becomes 16. Without a
    // data buffer nothing is copied and the size becomes 40.
    const uint32_t copied = data ? std::min(room, recordedSize) : 0;
    if (copied > 0) std::memcpy(data, bytes.data(), copied);
    if (size) *size = data ? copied : recordedSize;
    return true;
}

bool DeveloperDiagnostics::DemoSyncRegistryWrite(bool written) {
    if (app.recordingDemo) {
        WriteHead(false, DEMO_REGISTRY_WRITE);
        app.demoStream.PutBits(written ? 1 : 0, 1);
        return written;
    }
    if (!app.playingDemo) {
        return written;
    }
    if (!TakeSyncHead(DEMO_REGISTRY_WRITE)) {
        // After a close no recorded result is read, and the write is reported as done.
        return true;
    }
    return app.demoStream.TakeBits(1, false) != 0;
}

bool DeveloperDiagnostics::ReadFileToBuffer(const std::string& path, Buffer& out, bool noDemoSync) {
    Buffer& s = app.demoStream;
    // With noDemoSync the real file is read even during playback, and the stream is left alone.
    const bool sync = !noDemoSync && (app.recordingDemo || app.playingDemo);
    if (sync && app.playingDemo) {
        if (!TakeSyncHead(DEMO_FILE_READ) || s.TakeBits(1, false) == 0) {
            return false;
        }
        const uint32_t length = std::min(s.TakeUInt32(), BytesLeft(s));
        std::vector<uint8_t> bytes(length);
        s.TakeByteArray(bytes.data(), static_cast<int>(length));
        out.Reset();
        out.Assign(bytes.data(), static_cast<int>(length));
        out.writePos = out.bitSize;
        return true;
    }
    PakFile* file = PakOpen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    if (file) {
        PakSeek(file, 0, SEEK_END);
        const long length = PakTell(file);
        PakSeek(file, 0, SEEK_SET);
        bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
        const size_t got = bytes.empty() ? 0 : PakRead(bytes.data(), 1, bytes.size(), file);
        // Shrunk to what was really read, so a short read is recorded and returned at its true
        // length.
        bytes.resize(got);
        PakClose(file);
    }
    if (sync) {
        // A file that could not be opened is recorded too, as a single 0 bit, before the early
        // return below; playback then fails at the same point.
        WriteHead(false, DEMO_FILE_READ);
        s.PutBits(file ? 1 : 0, 1);
        if (file) {
            s.PutUInt32(static_cast<uint32_t>(bytes.size()));
            s.PutByteArray(bytes.data(), static_cast<int>(bytes.size()));
        }
    }
    if (!file) {
        return false;
    }
    out.Reset();
    out.Assign(bytes.data(), static_cast<int>(bytes.size()));
    out.writePos = out.bitSize;
    return true;
}

} // namespace Dovra
