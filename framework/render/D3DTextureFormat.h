#pragma once
// The texture formats of the Direct3D renderer by code (also the names the diagnostics print),
// and the texture size rule that decides how an image is cut into textures.
//
// Rules kept here:
//  - A pixel format is classified by flags, bit count and all four masks (exact match); anything
//    else is code 0.
//  - Size table entry i (0 … 1023): c is the smallest power of two not below i (1 for 0); when
//    c − i <= 64 the entry is c, otherwise d = c / 2 halved while i mod d >= 64 and i mod d is
//    not a power of two. So 100 → 128, 300 → 256, 600 → 64, 800 → 256.

#include "platform/ddraw/DDrawTypes.h"

namespace Dovra {

enum TextureFormatCode : int {
    kTextureNone = 0,
    kTextureA8R8G8B8 = 1,
    kTextureA4R4G4B4 = 2,
    kTextureR5G6B5 = 4,
    kTexturePalette8 = 8,
};

// "A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8", or "" for another code.
const char* TextureFormatName(int code);
int TextureFormatCodeOf(const ddraw::DDPIXELFORMAT& format);
ddraw::DDPIXELFORMAT TextureFormatPixelFormat(int code);
// Bytes per texel: 1 for Palette8, 2 for the 16-bit formats, 4 otherwise.
int TextureFormatBytes(int code);

// Texture limits (from the device; 64 each and aspect 1 until a device is made).
extern int MinTextureWidth;
extern int MinTextureHeight;
extern int MaxTextureWidth;
extern int MaxTextureHeight;
extern int MaxTextureAspect;
// Bit set of the format codes the device accepts.
extern int SupportedTextureFormats;

int TextureSizeTableEntry(int size);
// The texture size of a piece (width, height in and out) by the image's option flags
// (1 minsubdivide, 2 every piece 64 × 64); remainder marks the last column, row or corner.
void ComputeTextureSize(int& width, int& height, bool remainder, int flags);

} // namespace Dovra
