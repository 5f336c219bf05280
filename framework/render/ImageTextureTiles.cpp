/*
 * Keeps an image as a grid of Direct3D 7 textures and copies its pixels in and out of them.
 * EnsureUpToDate compares the recorded state with the image and calls Update on a difference.
 * Update picks one format, lays out the grid when it no longer fits, creates missing textures and
 * uploads each piece. GetPiece then maps image coordinates to a texture, and ReadBack turns the
 * textures into 32-bit pixels again. Format 0 marks the record as unusable, so the next
 * EnsureUpToDate runs Update again.
 */
#include "framework/render/ImageTextureTiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/render/D3DInterface.h"
#include "framework/render/D3DTextureFormat.h"
#include "framework/render/MemoryImage.h"

namespace Dovra {

using namespace ddraw;

namespace {

// Packs 0xAARRGGBB by shifting the top bits of each channel into place, without rounding:
// 0x80FF4020 becomes 0x8F42 as A4R4G4B4 and 0xFA04 as R5G6B5, where the alpha is lost.
uint32_t Texel(uint32_t p, int code) {
    switch (code) {
    case kTextureA4R4G4B4:
        return ((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) |
               ((p >> 4) & 0x000F);
    case kTextureR5G6B5:
        return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F);
    default:
        return p;
    }
}

// A texel back as 0xAARRGGBB. A4R4G4B4 keeps its alpha nibble (the picture keeps its
// transparency through a round trip); the channels move up by four bits.
uint32_t Pixel(uint32_t t, int code, const uint32_t* palette) {
    switch (code) {
    case kTextureA4R4G4B4:
        return ((t >> 12) & 0xF) << 28 | ((t >> 8) & 0xF) << 20 | ((t >> 4) & 0xF) << 12 |
               (t & 0xF) << 4;
    case kTextureR5G6B5:
        return 0xFF000000u | ((t >> 11) & 31) << 19 | ((t >> 5) & 63) << 10 | (t & 31) << 3;
    case kTexturePalette8:
        return palette[t & 0xFF];
    default:
        return t;
    }
}

inline void Put(uint8_t* row, int x, int bytes, uint32_t v) {
    switch (bytes) {
    case 1:
        row[x] = uint8_t(v);
        break;
    case 2: {
        const uint16_t s = uint16_t(v);
        std::memcpy(row + x * 2, &s, 2);
        break;
    }
    default:
        std::memcpy(row + x * 4, &v, 4);
        break;
    }
}

inline uint32_t Get(const uint8_t* row, int x, int bytes) {
    switch (bytes) {
    case 1:
        return row[x];
    case 2: {
        uint16_t s;
        std::memcpy(&s, row + x * 2, 2);
        return s;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v;
    }
    }
}

} // namespace

ImageTextureTiles::ImageTextureTiles(D3DInterface* owner_) : owner(owner_) {}

ImageTextureTiles::~ImageTextureTiles() { ReleaseAll(); }

// Lets go of the textures and the palette but keeps the grid, its sizes and the format. Update
// makes a new texture for a piece that has none.
void ImageTextureTiles::ReleaseAll() {
    for (Piece& piece : pieces) piece.texture = nullptr;
    palette = nullptr;
    textureBytes = 0;
}

// Works out the grid from ComputeTextureSize, which changes the width and height passed to it.
// With a width of 300 and a piece width of 128, the remainder is 44 and there are 3 columns. An
// empty side gives no columns or rows, but the modulo still needs a piece size above zero.
void ImageTextureTiles::CreatePieces(MemoryImage* image) {
    const int w = std::max(image->width, 0);
    const int h = std::max(image->height, 0);
    pieceWidth = w;
    pieceHeight = h;
    ComputeTextureSize(pieceWidth, pieceHeight, false, flags);
    const int rw = w % pieceWidth;
    const int rh = h % pieceHeight;
    int lastColumnWidth = pieceWidth, lastColumnHeight = pieceHeight;
    if (rw > 0) {
        lastColumnWidth = rw;
        lastColumnHeight = pieceHeight;
        ComputeTextureSize(lastColumnWidth, lastColumnHeight, true, flags);
    }
    int lastRowWidth = pieceWidth, lastRowHeight = pieceHeight;
    if (rh > 0) {
        lastRowWidth = pieceWidth;
        lastRowHeight = rh;
        ComputeTextureSize(lastRowWidth, lastRowHeight, true, flags);
    }
    // The corner takes the remainder on an axis that has one and the full piece size on the other,
    // then both go through the size rule as a pair.
    int cornerWidth = rw > 0 ? rw : lastColumnWidth;
    int cornerHeight = rh > 0 ? rh : lastRowHeight;
    const bool corner = rw > 0 || rh > 0;
    if (corner) ComputeTextureSize(cornerWidth, cornerHeight, true, flags);

    columns = (w + pieceWidth - 1) / pieceWidth;
    rows = (h + pieceHeight - 1) / pieceHeight;
    ReleaseAll();
    pieces.assign(size_t(columns) * size_t(rows), Piece{nullptr, pieceWidth, pieceHeight});
    if (columns > 0 && rows > 0) {
        for (int r = 0; r < rows; ++r) {
            Piece& p = pieces[size_t(r * columns + columns - 1)];
            p.textureWidth = lastColumnWidth;
            p.textureHeight = lastColumnHeight;
        }
        for (int c = 0; c < columns; ++c) {
            Piece& p = pieces[size_t((rows - 1) * columns + c)];
            p.textureWidth = lastRowWidth;
            p.textureHeight = lastRowHeight;
        }
        // The last row was written after the last column and so overwrote the piece they share;
        // the corner's own size has to go in last.
        if (corner) {
            Piece& p = pieces.back();
            p.textureWidth = cornerWidth;
            p.textureHeight = cornerHeight;
        }
    }
    widthRatio = float(w) / float(pieceWidth);
    heightRatio = float(h) / float(pieceHeight);
}

ComPtr<IDirectDrawSurface7> ImageTextureTiles::CreateTexture(IDirect3DDevice7* device,
                                                             IDirectDraw7* directDraw, int w, int h,
                                                             int code) {
    if (owner->CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL")) return nullptr;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(w);
    desc.dwHeight = DWORD(h);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
    desc.ddpfPixelFormat = TextureFormatPixelFormat(code);
    ComPtr<IDirectDrawSurface7> texture;
    if (FAILED(directDraw->CreateSurface(&desc, texture.Receive(), nullptr))) return nullptr;
    return texture;
}

// Copies the part of the image that starts at (x, y) into one locked texture. Either indices or
// pixels is set, not both: indices go in unchanged for a palette texture and are looked up in the
// image's palette for other formats.
void ImageTextureTiles::Upload(MemoryImage* image, const Piece& piece, int x, int y,
                               const uint32_t* pixels, const uint8_t* indices) {
    DDSURFACEDESC2 desc;
    if (owner->CheckD3DResult(
                piece.texture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr),
                "Lock Texture"))
        return;
    const int bytes = TextureFormatBytes(format);
    const int n = std::min(piece.textureWidth, image->width - x);
    const int m = std::min(piece.textureHeight, image->height - y);
    auto* bits = static_cast<uint8_t*>(desc.lpSurface);
    const uint32_t* palette32 = image->palette.get();
    for (int j = 0; j < m; ++j) {
        uint8_t* row = bits + static_cast<intptr_t>(j) * desc.lPitch;
        const size_t from = size_t(y + j) * size_t(image->width) + size_t(x);
        for (int i = 0; i < n; ++i) {
            uint32_t v;
            if (format == kTexturePalette8)
                v = indices[from + size_t(i)];
            else
                v = Texel(indices ? palette32[indices[from + size_t(i)]] : pixels[from + size_t(i)],
                          format);
            Put(row, i, bytes, v);
        }
        // For a part 44 wide in a texture 64 wide, texel 44 repeats texel 43, and texels 45 to 63
        // are left unwritten.
        if (n < piece.textureWidth && n > 0) Put(row, n, bytes, Get(row, n - 1, bytes));
    }
    // Copies the whole pitch, so the extra texel at the end of the last row is carried along too.
    // This has to come after the loop that wrote it.
    if (m < piece.textureHeight && m > 0)
        std::memcpy(bits + static_cast<intptr_t>(m) * desc.lPitch,
                    bits + static_cast<intptr_t>(m - 1) * desc.lPitch, size_t(desc.lPitch));
    owner->CheckD3DResult(piece.texture->Unlock(nullptr), "Texture Unlock");
}

bool ImageTextureTiles::Update(MemoryImage* image, IDirect3DDevice7* device,
                               IDirectDraw7* directDraw) {
    if (image->width <= 0 || image->height <= 0) {
        format = 0; // nothing to texture: drawing it draws nothing
        return false;
    }
    // Brings the picture back into pixels or indices if it was held in another form. This must
    // come before ReleaseAll below, because the old textures may be its only copy.
    image->FreeDerivedData();
    image->UpdateTransparencyFlags();

    // A8R8G8B8 is the starting choice. An image without transparency takes R5G6B5 unless flag 8 is
    // set, and a palettised image prefers the palette format over either. Only a choice still at
    // A8R8G8B8 can become A4R4G4B4, when the former is not supported or flag 4 is set.
    int chosen = kTextureA8R8G8B8;
    if (!image->hasTrans && !image->hasAlpha && (SupportedTextureFormats & kTextureR5G6B5) &&
        !(image->textureFlags & 8))
        chosen = kTextureR5G6B5;
    ComPtr<IDirectDrawPalette> newPalette;
    const bool indexed = image->palette && image->indices;
    if (indexed && (SupportedTextureFormats & kTexturePalette8)) {
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = image->palette[size_t(i)];
            // DDPCAPS_ALPHA makes peFlags hold the alpha, so the top byte of the colour goes
            // there. ReadBack reverses the same order.
            entries[i] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
        }
        // A failure clears the support bit, so later calls do not try again while it stays clear,
        // and the image goes up expanded through its palette.
        if (SUCCEEDED(directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA,
                                                entries, newPalette.Receive(), nullptr)))
            chosen = kTexturePalette8;
        else
            SupportedTextureFormats &= ~kTexturePalette8;
    }
    if (chosen == kTextureA8R8G8B8 &&
        (!(SupportedTextureFormats & kTextureA8R8G8B8) ||
         ((image->textureFlags & 4) && (SupportedTextureFormats & kTextureA4R4G4B4))))
        chosen = kTextureA4R4G4B4;

    bool creating = false;
    if (image->width != width || image->height != height || chosen != format ||
        image->textureFlags != flags || pieces.empty()) {
        ReleaseAll();
        format = chosen;
        // The flags must be stored before CreatePieces, which passes them to ComputeTextureSize.
        flags = image->textureFlags;
        CreatePieces(image);
        creating = true;
    }
    // Set only now because CreatePieces calls ReleaseAll, which clears this member. When another
    // format was chosen, this drops the old palette.
    palette = std::move(newPalette);
    format = chosen;

    // GetPixels is avoided for a palettised image, since it would expand the picture and throw the
    // palette and indices away.
    const uint32_t* pixels = indexed ? nullptr : image->GetPixels();
    const uint8_t* indices = indexed ? image->indices.get() : nullptr;
    if (!indexed && !pixels && image->PixelCount() > 0) {
        format = 0;
        return false;
    }
    int bytes = palette ? 1024 : 0;
    const int texelBytes = TextureFormatBytes(format);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            Piece& piece = pieces[size_t(r * columns + c)];
            if (creating || !piece.texture) {
                piece.texture = CreateTexture(device, directDraw, piece.textureWidth,
                                              piece.textureHeight, format);
                if (!piece.texture) {
                    format = 0;
                    return false;
                }
            }
            // Every piece gets the current palette, so a changed palette reaches old textures.
            if (palette) piece.texture->SetPalette(palette);
            bytes += piece.textureWidth * texelBytes * piece.textureHeight;
            Upload(image, piece, c * pieceWidth, r * pieceHeight, pixels, indices);
        }
    }
    textureBytes = bytes;
    width = image->width;
    height = image->height;
    version = image->changeCount;
    return true;
}

bool ImageTextureTiles::EnsureUpToDate(MemoryImage* image, IDirect3DDevice7* device,
                                       IDirectDraw7* directDraw) {
    if (format == 0 || image->width != width || image->height != height ||
        image->changeCount != version || image->textureFlags != flags)
        return Update(image, device, directDraw);
    return true;
}

// The point must lie inside the image, as no range is checked. With pieces and textures 64 wide, x
// = 70 and partWidth = 100 give column 1, offset 6, a width cut to 58 and u from 6/64 to 1. The
// cut is at the texture's edge, which can lie past the image's edge in the last column or row.
IDirectDrawSurface7* ImageTextureTiles::GetPiece(int x, int y, int& partWidth, int& partHeight,
                                                 float& uLeft, float& vTop, float& uRight,
                                                 float& vBottom) const {
    const int column = x / pieceWidth;
    const int row = y / pieceHeight;
    const int lx = x % pieceWidth;
    const int ly = y % pieceHeight;
    const Piece& piece = pieces[size_t(row * columns + column)];
    partWidth = std::min(lx + partWidth, piece.textureWidth) - lx;
    partHeight = std::min(ly + partHeight, piece.textureHeight) - ly;
    uLeft = float(lx) / float(piece.textureWidth);
    vTop = float(ly) / float(piece.textureHeight);
    uRight = float(lx + partWidth) / float(piece.textureWidth);
    vBottom = float(ly + partHeight) / float(piece.textureHeight);
    return piece.texture.Get();
}

// Writes by the width and height of the last successful Update, so the buffer must hold that many
// pixels. On false, pieces already read stay in it.
bool ImageTextureTiles::ReadBack(uint32_t* into) {
    uint32_t entries[256] = {};
    if (format == kTexturePalette8 && palette) {
        PALETTEENTRY raw[256];
        if (SUCCEEDED(palette->GetEntries(0, 0, 256, raw)))
            for (int i = 0; i < 256; ++i)
                entries[i] = uint32_t(raw[i].peFlags) << 24 | uint32_t(raw[i].peRed) << 16 |
                             uint32_t(raw[i].peGreen) << 8 | raw[i].peBlue;
    }
    const int bytes = TextureFormatBytes(format);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Piece& piece = pieces[size_t(r * columns + c)];
            if (!piece.texture) return false;
            DDSURFACEDESC2 desc;
            if (owner->CheckD3DResult(
                        piece.texture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr),
                        "Lock Texture"))
                return false;
            const int x = c * pieceWidth, y = r * pieceHeight;
            // Cut to the image, so the repeated edge texels are not read back.
            const int n = std::min(piece.textureWidth, width - x);
            const int m = std::min(piece.textureHeight, height - y);
            for (int j = 0; j < m; ++j) {
                const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) +
                                     static_cast<intptr_t>(j) * desc.lPitch;
                uint32_t* out = into + size_t(y + j) * size_t(width) + size_t(x);
                for (int i = 0; i < n; ++i) out[i] = Pixel(Get(row, i, bytes), format, entries);
            }
            owner->CheckD3DResult(piece.texture->Unlock(nullptr), "Texture Unlock");
        }
    }
    return true;
}

} // namespace Dovra
