/*
 * Turns a text description of sprite animations into a binary set and saves it.
 * ParseAnmDescription fills a list of animations with their frames, WriteAnmSet lays that list out
 * in one byte buffer, and SaveAnmSet writes the buffer to disk. The buffer is a 12-byte header
 * followed by a blob, whose inner pointers are blob offsets with a base address added.
 */
#include "tools/anm/AnmWriter.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr size_t RECORD_SIZE = 140;
constexpr size_t FRAMES_SIZE = 24;
constexpr size_t FRAME_SIZE = 24;
constexpr size_t NAME_FIELD = 64;

// Writes the low byte first whatever the host's byte order, so 140 becomes 8C 00 00 00. The caller
// must have sized the buffer to hold all four bytes.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutName(std::vector<uint8_t>& out, size_t at, const std::string& name) {
    // A name is cut to 63 bytes, so the last byte of its field stays zero from the buffer's fill
    // and ends the string.
    size_t length = name.size() < NAME_FIELD - 1 ? name.size() : NAME_FIELD - 1;
    for (size_t i = 0; i < length; ++i) {
        out[at + i] = static_cast<uint8_t>(name[i]);
    }
}

} // namespace

std::vector<uint8_t> WriteAnmSet(const std::vector<AnmSourceAnimation>& animations, uint32_t base) {
    const size_t count = animations.size();
    const size_t recordsAt = 8;
    const size_t framesAt = recordsAt + count * RECORD_SIZE;
    // Two animations with 3 and 1 frames put the frame blocks at 8 + 2 * 140 = 288 and the frame
    // data at 288 + 2 * 24 = 336; the blob is 336 + 4 * 24 = 432 bytes and the file 444.
    size_t blobSize = framesAt + count * FRAMES_SIZE;
    for (const AnmSourceAnimation& animation : animations) {
        blobSize += animation.frames.size() * FRAME_SIZE;
    }
    // The zero fill matters: name padding and the fields skipped below are never written.
    std::vector<uint8_t> out(12 + blobSize, 0);
    PutU32(out, 0, 0x214D4E41);
    PutU32(out, 4, base);
    PutU32(out, 8, static_cast<uint32_t>(blobSize));
    // Offsets count from the blob's start, not the file's, so the 12 header bytes must not be
    // added here.
    auto pointer = [base](size_t offset) { return static_cast<uint32_t>(base + offset); };

    const size_t b = 12; // blob start in the file
    PutU32(out, b, static_cast<uint32_t>(count));
    PutU32(out, b + 4, pointer(recordsAt));
    // Runs on across all animations, so each one's frames follow the previous one's without a gap.
    size_t frameData = framesAt + count * FRAMES_SIZE;
    for (size_t i = 0; i < count; ++i) {
        const AnmSourceAnimation& animation = animations[i];
        const size_t record = b + recordsAt + i * RECORD_SIZE;
        PutName(out, record, animation.imageFile);
        PutName(out, record + 68, animation.name);
        PutU32(out, record + 132, static_cast<uint32_t>(animation.width));
        PutU32(out, record + 136, pointer(framesAt + i * FRAMES_SIZE));
        const size_t frames = b + framesAt + i * FRAMES_SIZE;
        PutU32(out, frames + 8, static_cast<uint32_t>(animation.playMode));
        PutU32(out, frames + 12, static_cast<uint32_t>(animation.fps));
        PutU32(out, frames + 16, static_cast<uint32_t>(animation.frames.size()));
        PutU32(out, frames + 20, pointer(frameData));
        for (const AnmSourceFrame& frame : animation.frames) {
            const size_t at = b + frameData;
            const int32_t values[6] = {frame.x,      frame.y,       frame.width,
                                       frame.height, frame.offsetX, frame.offsetY};
            for (size_t k = 0; k < 6; ++k) {
                PutU32(out, at + 4 * k, static_cast<uint32_t>(values[k]));
            }
            frameData += FRAME_SIZE;
        }
    }
    return out;
}

bool SaveAnmSet(const std::string& path, const std::vector<AnmSourceAnimation>& animations) {
    std::vector<uint8_t> bytes = WriteAnmSet(animations);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the condition, so the file is closed even after a short write, and an
    // error while flushing also counts as failure.
    return std::fclose(file) == 0 && ok;
}

// Appends to the given list without clearing it; on failure the entries read before the bad line
// remain.
bool ParseAnmDescription(const std::string& text, std::vector<AnmSourceAnimation>& animations,
                         std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') {
            continue;
        }
        std::string rest;
        if (keyword == "animation") {
            AnmSourceAnimation animation;
            // The second condition refuses extra words, so a trailing remark makes the line an
            // error.
            if (words >> animation.name >> animation.imageFile >> animation.width >>
                        animation.playMode >> animation.fps &&
                !(words >> rest)) {
                animations.push_back(animation);
                continue;
            }
        } else if (keyword == "frame" && !animations.empty()) {
            AnmSourceFrame f;
            if (words >> f.x >> f.y >> f.width >> f.height >> f.offsetX >> f.offsetY &&
                !(words >> rest)) {
                animations.back().frames.push_back(f);
                continue;
            }
        }
        error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
        return false;
    }
    return true;
}
