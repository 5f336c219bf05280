#pragma once
// An ANM animation set: the named animations of one item part, each an image file with a table
// of frame rectangles, a frame rate and a play mode. The file "anm\<set name>.anm" is read in one
// go through the archive helpers and parsed into the structures below.
//
// File layout (little-endian):
//   header  u32 magic 0x214D4E41 ("ANM!"), u32 base, u32 blob size, then the blob.
//   blob    i32 animation count N, u32 pointer to N consecutive animation records.
//   record  (140 bytes) char[64] image file, u32 image handle slot, char[64] animation name,
//           i32 canvas width, u32 pointer to the animation's frames header.
//   frames  (24 bytes) two unread words, i32 play mode, i32 frames per second, i32 frame count,
//           u32 pointer to frame-count consecutive frame records.
//   frame   (24 bytes) i32 x, y, width, height, offset x, offset y.
// A stored pointer p designates blob offset p - base (32-bit wrap-around arithmetic).
//
// Rules kept here:
// - The file is outside input. It loads only when the header and the whole blob are present, the
//   count is not negative, and every record, frames header and frame array lies inside the blob;
//   a frame count below 0 counts as an array outside the blob. Anything else fails with a reason
//   in ErrorText() and leaves the set empty. Nothing is allocated beyond what the file holds.
// - Names are read up to their terminating zero or the end of their 64-byte field.
// - When the frame count is at most 1 the frame rate is taken as 0.
// - Frame records stay in the blob and are decoded when asked for, so a file whose frames
//   headers share one frame array costs no more memory than the file itself.
// - The image handle slot of the file is not read; each animation carries its own handle, empty
//   until the image is acquired.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/SharedImage.h"

struct AnmFrame {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

namespace AnmPlayMode {
enum : int32_t { Loop = 0, OnceForward = 1, OnceBackward = 2 };
}

// The frames header of one animation.
struct AnmFrames {
    int32_t playMode = AnmPlayMode::Loop;
    int32_t fps = 0;
    int32_t count = 0;
    uint32_t firstFrame = 0; // blob offset of frame record 0
};

struct AnmAnimation {
    std::string imageFile;
    std::string name;
    int32_t width = 0;
    AnmFrames frames;
    // The image while it is acquired; empty otherwise.
    Dovra::SharedImageHandle image;
    // Seconds: count / fps when fps is not 0 and count is above 1, else 0.
    float Duration() const;
};

class AnmSet {
public:
    static constexpr uint32_t MAGIC = 0x214D4E41;
    static constexpr size_t HEADER_SIZE = 12;
    static constexpr size_t RECORD_SIZE = 140;
    static constexpr size_t FRAMES_SIZE = 24;
    static constexpr size_t FRAME_SIZE = 24;
    static constexpr size_t NAME_SIZE = 64;

    // Reads and parses the file through the archive helpers; false (set empty) when it cannot be
    // opened or is damaged.
    bool LoadFile(const std::string& path);
    // Parses a whole file held in memory.
    bool Parse(const uint8_t* data, size_t size);
    void Clear();
    const std::string& ErrorText() const { return error_; }

    int Count() const { return static_cast<int>(animations_.size()); }
    AnmAnimation& Animation(int index) { return animations_[static_cast<size_t>(index)]; }
    const AnmAnimation& Animation(int index) const {
        return animations_[static_cast<size_t>(index)];
    }
    // Index of the first animation whose name equals the text exactly; -1 when none.
    int Find(const std::string& name) const;
    // Frame record `index` (0 .. count - 1) of an animation of this set.
    AnmFrame Frame(const AnmAnimation& animation, int index) const;

private:
    bool Fail(const std::string& reason);

    std::vector<uint8_t> blob_;
    std::vector<AnmAnimation> animations_;
    std::string error_;
};
