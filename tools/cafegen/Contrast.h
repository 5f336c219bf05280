#pragma once
// How far two colours stand apart for the eye, as WCAG 2.1 measures it: the rules that keep texts,
// captions and carets readable all judge by this one ratio.

#include <cstdint>

// The contrast ratio of two opaque colours (0xRRGGBB), from their relative luminance: 1 to 21.
double ContrastRatio(uint32_t a, uint32_t b);
