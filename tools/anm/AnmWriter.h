#pragma once
// Writes ANM animation sets: the files the engine's AnmSet reads (engine/scene/AnmSet.h holds the
// layout). Used by the tests to make their fixtures and by the sample data generator.
//
// Rules kept here:
// - The blob is laid out as count and pointer, the animation records, one frames header per
//   animation, then every animation's frame records; pointers are stored as base + blob offset.
// - Names longer than 63 characters are cut so that every name field keeps its terminating zero.
// - Nothing is checked beyond that: a caller may write any play mode, rate or rectangle.

#include <cstdint>
#include <string>
#include <vector>

struct AnmSourceFrame {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

struct AnmSourceAnimation {
    std::string name;
    std::string imageFile;
    int32_t width = 0;
    int32_t playMode = 0; // 0 loop, 1 once forward, 2 once backward
    int32_t fps = 0;
    std::vector<AnmSourceFrame> frames;
};

// The base address stored in files written here.
constexpr uint32_t ANM_WRITER_BASE = 0x00A40000;

// The whole file.
std::vector<uint8_t> WriteAnmSet(const std::vector<AnmSourceAnimation>& animations,
                                 uint32_t base = ANM_WRITER_BASE);
// Writes the file to disk; false when it cannot be written.
bool SaveAnmSet(const std::string& path, const std::vector<AnmSourceAnimation>& animations);

// Reads the text description the anmwrite tool takes, one statement a line:
//   animation <name> <image file> <canvas width> <play mode> <frames per second>
//   frame <x> <y> <width> <height> <offset x> <offset y>
// Frames belong to the animation above them; empty lines and lines starting with '#' are
// skipped. False with a message naming the line when a statement is malformed.
bool ParseAnmDescription(const std::string& text, std::vector<AnmSourceAnimation>& animations,
                         std::string& error);
