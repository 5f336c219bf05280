#pragma once
// The Direct3D textures of one image: the image cut into a grid of pieces, each a texture of the
// size the texture size rule gives (D3DTextureFormat.h), in one format for the whole image.
// Made and kept by the renderer (D3DInterface), held by the image (MemoryImage::textureRecord).
//
// Rules kept here:
//  - Pieces run row by row; the last column, the last row and the corner get their own, smaller
//    texture sizes (the remainder rule).
//  - Upload copies the piece's part of the image; a part narrower than its texture gets one more
//    texel per row equal to the row's last, a part shorter than its texture one more row equal to
//    its last, so that linear filtering at the image's edge sees the edge itself.
//  - Textures are rebuilt only when the image's size, change count or option flags changed.

#include <cstdint>
#include <vector>

#include "platform/ddraw/ComPtr.h"
#include "platform/ddraw/Direct3DDevice.h"
#include "platform/ddraw/DirectDraw.h"

namespace Dovra {

class D3DInterface;
class MemoryImage;

class ImageTextureTiles {
public:
    struct Piece {
        ddraw::ComPtr<ddraw::IDirectDrawSurface7> texture;
        int textureWidth = 0;
        int textureHeight = 0;
    };

    explicit ImageTextureTiles(D3DInterface* owner);
    ~ImageTextureTiles();
    ImageTextureTiles(const ImageTextureTiles&) = delete;
    ImageTextureTiles& operator=(const ImageTextureTiles&) = delete;

    // The grid for the image's size (no textures yet).
    void CreatePieces(MemoryImage* image);
    // Chooses the format, rebuilds the pieces when needed and uploads the image; false (format 0)
    // when a texture could not be made.
    bool Update(MemoryImage* image, ddraw::IDirect3DDevice7* device,
                ddraw::IDirectDraw7* directDraw);
    // Update when the record is invalid or the image changed since the last build.
    bool EnsureUpToDate(MemoryImage* image, ddraw::IDirect3DDevice7* device,
                        ddraw::IDirectDraw7* directDraw);
    void ReleaseAll();

    // The piece holding image pixel (x, y): the width and height are cut to what lies inside
    // its texture, and the texture coordinates of the part are returned.
    ddraw::IDirectDrawSurface7* GetPiece(int x, int y, int& partWidth, int& partHeight,
                                         float& uLeft, float& vTop, float& uRight,
                                         float& vBottom) const;
    // The textures back into 32-bit pixels (width × height of the image); false when a lock fails.
    bool ReadBack(uint32_t* into);

    D3DInterface* owner;
    std::vector<Piece> pieces;
    ddraw::ComPtr<ddraw::IDirectDrawPalette> palette;
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    int pieceWidth = 64;
    int pieceHeight = 64;
    int version = 0;
    int textureBytes = 0;
    float widthRatio = 0;
    float heightRatio = 0;
    int format = 0;
    int flags = 0;

private:
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> CreateTexture(ddraw::IDirect3DDevice7* device,
                                                            ddraw::IDirectDraw7* directDraw, int w,
                                                            int h, int code);
    void Upload(MemoryImage* image, const Piece& piece, int x, int y, const uint32_t* pixels,
                const uint8_t* indices);
};

} // namespace Dovra
