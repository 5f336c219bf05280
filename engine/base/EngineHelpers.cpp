#include "engine/base/EngineHelpers.h"

#include <cstdint>

#include "platform/win32/CRandom.h"

const char* const WalkerNames[WALKER_NAME_COUNT] = {"boss"};

float RandomFloat(float a, float b) {
    double r = static_cast<double>(win32::rand()) / win32::CRT_RAND_MAX;
    return a + (b - a) * static_cast<float>(r);
}

int RandomInt(int a, int b) {
    if (b <= a) {
        return a;
    }
    // rand() spread over the count of values: each value takes an equal share of 0 .. 32767
    // (exactly equal when the count divides 32768).
    int64_t count = static_cast<int64_t>(b) - a + 1;
    int64_t pick = static_cast<int64_t>(win32::rand()) * count / (win32::CRT_RAND_MAX + 1);
    return static_cast<int>(a + pick);
}

void EngineTrace(const char*, ...) {}
