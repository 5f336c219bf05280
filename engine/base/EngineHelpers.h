#pragma once
// The engine's small shared helpers: random values, the developer trace sink, and the walker
// names for which the play board builds walk navigators.
//
// Random values come from the C run time's 15-bit generator (win32::rand, 0 .. 32767; on the main
// thread seeded with the run's seed by DovraAppBase::Initialize, so a demo repeats them), never
// from the C library's own rand, whose range differs.

#include <string>

// a + (b - a) * r with r = rand() / 32767 in double precision rounded to float: both a and b are
// reachable.
float RandomFloat(float a, float b);
// An integer from a to b inclusive, each equally likely; equal bounds (or b < a) give a.
int RandomInt(int a, int b);

// The developer trace: a printf-shaped sink that discards its arguments.
void EngineTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// {"boss"}: the walkers the play board builds a walk navigator for.
extern const char* const WalkerNames[];
constexpr int WALKER_NAME_COUNT = 1;
