#pragma once
// Draws the café's people (the boss, the workers and the clients) as soft vector figures seen
// from slightly above, in eight facings, in the poses their animations need.
//
// A figure stands with its feet at (FIGURE_WIDTH / 2, FIGURE_FEET_Y) of a FIGURE_WIDTH x
// FIGURE_HEIGHT canvas; scene parts place the canvas with offsets (-FIGURE_WIDTH / 2,
// -FIGURE_FEET_Y) so that an item's position is where the figure stands.

#include <cstdint>
#include <string>

#include "tools/cafegen/Canvas.h"

constexpr int FIGURE_WIDTH = 80;
constexpr int FIGURE_HEIGHT = 124;
constexpr int FIGURE_FEET_Y = 116;

// The eight facings in the order of their names: "t", "tr", "r", "br", "b", "bl", "l", "tl".
const char* FacingName(int facing);
int FacingFromName(const std::string& name); // -1 when unknown

struct FigureLook {
    uint32_t skin = 0xF2C9A0;
    uint32_t hair = 0x5A3A22;
    uint32_t top = 0xC0504D;
    uint32_t bottom = 0x3F4A6B;
    uint32_t apron = 0; // 0: none
    int hat = 0;        // 0 none, 1 tall cook's hat, 2 cap, 3 headscarf, 4 bun of hair
    int hairStyle = 0;  // 0 short, 1 long, 2 curly
    double build = 1.0; // width factor
    double height = 1.0;
};

enum class Mood { Calm, Happy, Unhappy, Angry, Thinking, Tired };

struct Pose {
    double walk = -1;   // walk phase 0..1, or < 0 standing
    double breathe = 0; // 0..1 phase of the idle bob
    bool carryFirst = false;
    bool carrySecond = false;
    double wave = -1;   // raising the right hand, phase 0..1
    double armsUp = -1; // both arms up (scandal), phase
    double work = -1;   // hands busy in front (cooking), phase
    double eat = -1;    // hand to mouth, phase
    bool armsCrossed = false;
    bool handOnChin = false;
    bool sitting = false;
    bool slumped = false;
    double alpha = 1.0; // fading out
    double shakeX = 0;
    Mood mood = Mood::Calm;
};

void DrawFigure(Canvas& canvas, const FigureLook& look, int facing, const Pose& pose);
// The figure drawn on a canvas of its own and put on `canvas` with that canvas's top left at
// (x, y), scaled.
void PlaceFigure(Canvas& canvas, const FigureLook& look, int facing, const Pose& pose, double x,
                 double y, double scale);
