/*
 * Reads an ANM file into memory, checks it and hands out its animations and frame rectangles.
 * LoadFile collects the bytes and passes them to Parse, which turns stored pointers into blob
 * offsets and tests each range before reading it. Parse fills a local list and stores the blob and
 * the list only after the last check, so a failure leaves the set empty. Frame decodes from the
 * kept blob later and relies on those checks.
 */
#include "engine/scene/AnmSet.h"

#include <cassert>
#include <cstring>

#include "framework/base/PakFileHelpers.h"

namespace {

// Built byte by byte, so neither alignment nor the machine's byte order matters: 41 4E 4D 21 gives
// 0x214D4E41. The casts come before the shifts because a byte would otherwise be promoted to a
// signed int.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }

// A name field: up to its terminating zero or the end of the field.
std::string ReadName(const uint8_t* p) {
    size_t length = 0;
    // The length is tested first, so a field without a zero is never read past its 64 bytes.
    while (length < AnmSet::NAME_SIZE && p[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(p), length);
}

// True when `bytes` bytes from `offset` lie inside a blob of `size` bytes.
bool Inside(uint64_t offset, uint64_t bytes, uint64_t size) {
    // Subtracting after the first test avoids an offset + bytes sum that could wrap. In a blob of
    // 100, 10 bytes from 90 fit, 11 do not, and 0 bytes from 100 do.
    return offset <= size && bytes <= size - offset;
}

} // namespace

float AnmAnimation::Duration() const {
    if (frames.fps == 0 || frames.count <= 1) {
        return 0.0f;
    }
    return static_cast<float>(frames.count) / static_cast<float>(frames.fps);
}

void AnmSet::Clear() {
    blob_.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back.
    blob_.shrink_to_fit();
    animations_.clear();
}

bool AnmSet::Fail(const std::string& reason) {
    Clear();
    error_ = reason;
    return false;
}

int AnmSet::Find(const std::string& name) const {
    for (size_t i = 0; i < animations_.size(); ++i) {
        if (animations_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

AnmFrame AnmSet::Frame(const AnmAnimation& animation, int index) const {
    // The assert is gone in builds with NDEBUG, so the caller has to keep the index in range, as
    // AnmPlayer::GetFrame does by clamping. The animation must come from this set, since its
    // offset counts from this blob.
    assert(index >= 0 && index < animation.frames.count);
    const uint8_t* p =
            blob_.data() + animation.frames.firstFrame + static_cast<size_t>(index) * FRAME_SIZE;
    AnmFrame frame;
    frame.x = ReadI32(p);
    frame.y = ReadI32(p + 4);
    frame.width = ReadI32(p + 8);
    frame.height = ReadI32(p + 12);
    frame.offsetX = ReadI32(p + 16);
    frame.offsetY = ReadI32(p + 20);
    return frame;
}

bool AnmSet::LoadFile(const std::string& path) {
    Clear();
    Dovra::PakFile* file = Dovra::PakOpen(path.c_str(), "rb");
    if (file == nullptr) {
        return Fail("cannot open " + path);
    }
    // Read in pieces so that a header claiming a huge blob allocates only what the file holds.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        size_t got = Dovra::PakRead(chunk, 1, sizeof(chunk), file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read ends the file. One of exactly 65536 bytes takes a second read, which
        // returns 0.
        if (got < sizeof(chunk)) {
            break;
        }
    }
    Dovra::PakClose(file);
    if (!Parse(bytes.data(), bytes.size())) {
        error_ = path + ": " + error_;
        return false;
    }
    return true;
}

bool AnmSet::Parse(const uint8_t* data, size_t size) {
    Clear();
    error_.clear();
    if (size < HEADER_SIZE) {
        return Fail("shorter than the header");
    }
    if (ReadU32(data) != MAGIC) {
        return Fail("not an ANM file");
    }
    const uint32_t base = ReadU32(data + 4);
    const uint64_t blobSize = ReadU32(data + 8);
    // The size check above keeps this subtraction from wrapping. Bytes after the blob are ignored.
    if (size - HEADER_SIZE < blobSize) {
        return Fail("the blob is cut short");
    }
    const uint8_t* blob = data + HEADER_SIZE;
    // A stored pointer as a blob offset (the writer's addresses wrap like 32-bit pointers).
    auto offsetOf = [base](uint32_t pointer) -> uint64_t { return uint32_t(pointer - base); };

    if (!Inside(0, 8, blobSize)) {
        return Fail("the blob is shorter than its count and pointer");
    }
    const int32_t count = ReadI32(blob);
    if (count < 0) {
        return Fail("negative animation count");
    }
    const uint64_t records = offsetOf(ReadU32(blob + 4));
    // The product is taken in 64 bits, as a large count times 140 would overflow 32. Passing this
    // test also bounds the allocation below by the size of the blob.
    if (!Inside(records, uint64_t(count) * RECORD_SIZE, blobSize)) {
        return Fail("animation records outside the blob");
    }

    std::vector<AnmAnimation> animations(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = blob + records + uint64_t(i) * RECORD_SIZE;
        AnmAnimation& animation = animations[static_cast<size_t>(i)];
        animation.imageFile = ReadName(record);
        // 64 bytes of image file name and the 4-byte handle slot come before this field.
        animation.name = ReadName(record + 68);
        animation.width = ReadI32(record + 132);
        const uint64_t framesAt = offsetOf(ReadU32(record + 136));
        if (!Inside(framesAt, FRAMES_SIZE, blobSize)) {
            return Fail("frames header of animation " + std::to_string(i) + " outside the blob");
        }
        const uint8_t* frames = blob + framesAt;
        animation.frames.playMode = ReadI32(frames + 8);
        animation.frames.fps = ReadI32(frames + 12);
        animation.frames.count = ReadI32(frames + 16);
        const uint64_t firstFrame = offsetOf(ReadU32(frames + 20));
        // The sign is tested first, because a negative count would become a huge number in the
        // cast.
        if (animation.frames.count < 0 ||
            !Inside(firstFrame, uint64_t(animation.frames.count) * FRAME_SIZE, blobSize)) {
            return Fail("frames of animation " + std::to_string(i) + " outside the blob");
        }
        animation.frames.firstFrame = static_cast<uint32_t>(firstFrame);
        if (animation.frames.count <= 1) {
            animation.frames.fps = 0;
        }
    }
    // Frame positions are kept as offsets, not addresses, so they remain valid in this copy after
    // the caller's buffer is gone.
    blob_.assign(blob, blob + blobSize);
    animations_ = std::move(animations);
    return true;
}
