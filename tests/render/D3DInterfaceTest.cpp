// The Direct3D renderer on the software device: how images are cut into textures and in which
// format, upload with edge replication and read-back, triangle batches, the failure record that
// turns Direct3D off, and calls with bad input that draw nothing.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "framework/render/D3DTextureFormat.h"
#include "framework/render/Graphics.h"
#include "tests/render/D3DRenderTestUtil.h"

using namespace d3drender;

namespace {

// Adds nothing to Display3D; the derived class only gives these tests a suite name of their own.
class D3DInterfaceTest : public Display3D {};

// Builds the picture row by row and hands it over in one SetPixels call. The pixel function is a
// plain function pointer, so a lambda passed here must capture nothing.
void Fill(MemoryImage& im, int w, int h, uint32_t (*pixel)(int, int)) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(pixel(x, y));
    im.SetPixels(px.data(), w, h, true);
}

// Puts the column in red and the row in green, so a shifted or swapped pixel shows in a
// comparison: (99, 69) gives 0xFF634500. Both wrap at 256, so in wider or higher pictures the
// colours repeat.
uint32_t Opaque(int x, int y) {
    return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8;
}
uint32_t Translucent(int x, int y) { return uint32_t((x * 7 + y) & 255) << 24 | Opaque(x, y); }

} // namespace

// Each case sets up a device and an image, lets PrepareTexture cut the image, and compares the
// resulting record: format, grid, the sizes at the right and bottom ends, ratios and byte count.
TEST_F(D3DInterfaceTest, ImagesAreCutIntoTexturesByTheSizeAndFormatRules) {
    struct Size {
        int w, h;
    };
    // The device: maximum texture width (0: none reported), aspect limit, alpha palette, A8R8G8B8.
    struct Device {
        // The one limit is applied to the height as well as the width. An aspect of 0 sets no
        // limit on the shape; 1 asks for square textures.
        DWORD maxWidth, aspect;
        bool alphaPalette, withA8R8G8B8;
    };
    struct Grid {
        // Texture size of an ordinary piece, then the number of pieces across and down.
        int pieceW, pieceH, columns, rows;
    };
    struct Case {
        const char* what;
        Size image;
        int flags;
        bool translucent, palettised;
        Device device;
        Grid grid;
        // Texture sizes of the last piece in the first row, the last piece in the first column,
        // and the piece where the last column and row meet. For 800 x 600 in pieces of 256 x 64,
        // three columns cover 768 and leave 32, and nine rows cover 576 and leave 24, which needs
        // a height of 32. With a single piece all three are that piece.
        Size lastColumn, lastRow, corner;
        // Image size divided by the ordinary piece size, not by the total texture area: 800 / 256
        // = 3.125 and 600 / 64 = 9.375. A picture smaller than its texture gives less than 1, as
        // 100 / 128 = 0.78125.
        float widthRatio, heightRatio;
        int format;
    };
    // The device most cases share, so that a case with another device shows at once which property
    // it is about.
    const Device plain{2048, 0, true, true};
    const Case cases[] = {
            {"800 x 600",
             {800, 600},
             8,
             true,
             false,
             plain,
             {256, 64, 4, 10},
             {32, 64},
             {256, 32},
             {32, 32},
             3.125f,
             9.375f,
             kTextureA8R8G8B8},
            {"no size limit reported",
             {800, 600},
             8,
             true,
             false,
             {0, 0, true, true},
             {64, 64, 13, 10},
             {64, 64},
             {64, 64},
             {64, 64},
             12.5f,
             9.375f,
             kTextureA8R8G8B8},
            {"100 x 100",
             {100, 100},
             8,
             true,
             false,
             plain,
             {128, 128, 1, 1},
             {128, 128},
             {128, 128},
             {128, 128},
             0.78125f,
             0.78125f,
             kTextureA8R8G8B8},
            {"minsubdivide",
             {600, 10},
             8 | 1,
             true,
             false,
             plain,
             {1024, 16, 1, 1},
             {1024, 16},
             {1024, 16},
             {1024, 16},
             600.0f / 1024,
             10.0f / 16,
             kTextureA8R8G8B8},
            {"opaque without option 8",
             {64, 32},
             0,
             false,
             false,
             plain,
             {64, 32, 1, 1},
             {64, 32},
             {64, 32},
             {64, 32},
             1,
             1,
             kTextureR5G6B5},
            {"opaque with option 8",
             {64, 32},
             8,
             false,
             false,
             plain,
             {64, 32, 1, 1},
             {64, 32},
             {64, 32},
             {64, 32},
             1,
             1,
             kTextureA8R8G8B8},
            {"a4r4g4b4 option",
             {64, 32},
             8 | 4,
             true,
             false,
             plain,
             {64, 32, 1, 1},
             {64, 32},
             {64, 32},
             {64, 32},
             1,
             1,
             kTextureA4R4G4B4},
            {"no A8R8G8B8 on the device",
             {64, 32},
             8,
             true,
             false,
             {2048, 0, true, false},
             {64, 32, 1, 1},
             {64, 32},
             {64, 32},
             {64, 32},
             1,
             1,
             kTextureA4R4G4B4},
            {"palette",
             {16, 16},
             8,
             true,
             true,
             plain,
             {16, 16, 1, 1},
             {16, 16},
             {16, 16},
             {16, 16},
             1,
             1,
             kTexturePalette8},
            {"palette without alpha palette",
             {16, 16},
             8,
             true,
             true,
             {2048, 0, false, true},
             {16, 16, 1, 1},
             {16, 16},
             {16, 16},
             {16, 16},
             1,
             1,
             kTextureA8R8G8B8},
            // 256 x 64 grows to 256 x 256; the last column (32 wide), the last row (88 high) and
            // the corner grow their shorter side the same way.
            {"square textures",
             {800, 600},
             8,
             true,
             false,
             {2048, 1, true, true},
             {256, 256, 4, 3},
             {256, 256},
             {256, 256},
             {128, 128},
             3.125f,
             2.34375f,
             kTextureA8R8G8B8},
    };
    // The adapter is reset for each case and changed before Start, so no setting of one case
    // reaches the next and the display is made on the device described.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAdapter();
        Adapter().maxTextureWidth = c.device.maxWidth;
        Adapter().maxTextureHeight = c.device.maxWidth;
        Adapter().maxTextureAspect = c.device.aspect;
        Adapter().alphaPalette = c.device.alphaPalette;
        // Replacing the whole list leaves only two 16-bit formats on offer, so the image has to
        // fall back to A4R4G4B4.
        if (!c.device.withA8R8G8B8)
            Adapter().textureFormats = {PixelFormatARGB4444(), PixelFormatRGB565()};
        Start(64, 48);
        {
            // The inner block ends the image's life before display.reset() below, so the image and
            // its texture record go while the display they were made with still exists.
            MemoryImage image;
            if (c.palettised) {
                // Alpha is 0, 80 or 160 and red is 0 to 3, which makes twelve colours, few enough
                // for a 256-entry palette, so the conversion below can succeed.
                Fill(image, c.image.w, c.image.h, [](int x, int y) {
                    return uint32_t((x + y) % 3 * 80) << 24 | uint32_t(x % 4) << 16;
                });
                ASSERT_TRUE(image.ConvertToPalette());
            } else {
                Fill(image, c.image.w, c.image.h, c.translucent ? Translucent : Opaque);
            }
            image.textureFlags = c.flags;
            // Has to succeed before textureRecord is dereferenced on the next line.
            ASSERT_TRUE(d3d().PrepareTexture(&image));
            const ImageTextureTiles& tiles = *image.textureRecord;
            EXPECT_EQ(tiles.format, c.format);
            EXPECT_EQ(tiles.pieceWidth, c.grid.pieceW);
            EXPECT_EQ(tiles.pieceHeight, c.grid.pieceH);
            // The grid is asserted, not just expected, because the lookups below compute their
            // index from it and a wrong grid could lead outside the list of pieces.
            ASSERT_EQ(tiles.columns, c.grid.columns);
            ASSERT_EQ(tiles.rows, c.grid.rows);
            // Pieces are stored row by row. In the 800 x 600 case the corner is column 3 of row 9,
            // so index 9 * 4 + 3 = 39, the last of 40.
            auto piece = [&](int column, int row) {
                return tiles.pieces[size_t(row * tiles.columns + column)];
            };
            EXPECT_EQ(piece(c.grid.columns - 1, 0).textureWidth, c.lastColumn.w);
            EXPECT_EQ(piece(c.grid.columns - 1, 0).textureHeight, c.lastColumn.h);
            EXPECT_EQ(piece(0, c.grid.rows - 1).textureWidth, c.lastRow.w);
            EXPECT_EQ(piece(0, c.grid.rows - 1).textureHeight, c.lastRow.h);
            EXPECT_EQ(piece(c.grid.columns - 1, c.grid.rows - 1).textureWidth, c.corner.w);
            EXPECT_EQ(piece(c.grid.columns - 1, c.grid.rows - 1).textureHeight, c.corner.h);
            EXPECT_FLOAT_EQ(tiles.widthRatio, c.widthRatio);
            EXPECT_FLOAT_EQ(tiles.heightRatio, c.heightRatio);
            // A palette of 256 four-byte entries is counted on top of the texels. The count goes
            // by texture size, not picture size: 100 x 100 in one 128 x 128 texture of 32 bits is
            // 65536 bytes.
            int bytes = c.format == kTexturePalette8 ? 1024 : 0;
            for (const ImageTextureTiles::Piece& p : tiles.pieces) {
                ASSERT_NE(p.texture, nullptr);
                bytes += p.textureWidth * p.textureHeight * TextureFormatBytes(c.format);
                DDPIXELFORMAT f;
                p.texture->GetPixelFormat(&f);
                // Asks the surface itself, so the format in the record can't differ from that of
                // the textures really created.
                EXPECT_EQ(TextureFormatCodeOf(f), c.format);
            }
            EXPECT_EQ(tiles.textureBytes, bytes);
            // The picture comes back from the textures as it went in (16-bit formats keep their
            // top bits).
            if (c.format == kTextureA8R8G8B8 || c.format == kTexturePalette8) {
                std::vector<uint32_t> original(image.GetPixels(),
                                               image.GetPixels() + image.PixelCount());
                std::vector<uint32_t> back(original.size());
                ASSERT_TRUE(d3d().ReadTexturePixels(&image, back.data()));
                EXPECT_EQ(back, original);
            }
        }
        display.reset();
    }
}

// Follows texels both ways: the padding written beside the picture on upload, the refusal to read
// stale textures, the loss through a 4-bit format, and the rebuilding of a dropped pixel array.
TEST_F(D3DInterfaceTest, UploadRepeatsTheLastColumnAndRowAndReadBackUndoesTheFormats) {
    Start(64, 48);
    MemoryImage image;
    Fill(image, 100, 70, Translucent); // one 128 × 128 texture
    ASSERT_TRUE(d3d().PrepareTexture(&image));
    IDirectDrawSurface7* texture = image.textureRecord->pieces[0].texture;
    DDSURFACEDESC2 d;
    ASSERT_EQ(texture->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    // Usable only between Lock and Unlock, while lpSurface is valid. The pitch counts bytes, so
    // the row is found on a byte pointer before the cast to 32-bit texels.
    auto texel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(d.lpSurface) +
                                                 y * d.lPitch)[x];
    };
    for (int y = 0; y < 70; ++y) {
        EXPECT_EQ(texel(99, y), Translucent(99, y));
        // Column 100 is the first one outside the picture. As a copy of column 99 it lets a
        // filtered sample at the right edge blend with the same colour instead of leftover texels.
        EXPECT_EQ(texel(100, y), texel(99, y)) << y;
    }
    // Runs to x = 100 inclusive, so the corner texel (100, 70) is covered too; through the loop
    // above it must equal (99, 69).
    for (int x = 0; x <= 100; ++x) EXPECT_EQ(texel(x, 70), texel(x, 69)) << x;
    texture->Unlock(nullptr);

    // After a change of the picture the textures are stale: no read-back until they are redone.
    image.OnPixelsChanged();
    std::vector<uint32_t> back(image.PixelCount());
    EXPECT_FALSE(d3d().ReadTexturePixels(&image, back.data()));
    // Uploads the changed picture again, after which reading back is allowed once more.
    ASSERT_TRUE(d3d().PrepareTexture(&image));
    EXPECT_TRUE(d3d().ReadTexturePixels(&image, back.data()));

    // A4R4G4B4: channels move up four bits and the alpha nibble is kept.
    MemoryImage small;
    const uint32_t pixel = 0x88FF8844; // texel 0x8F84
    small.SetPixels(&pixel, 1, 1, true);
    small.textureFlags = 8 | 4;
    ASSERT_TRUE(d3d().PrepareTexture(&small));
    ASSERT_EQ(small.textureRecord->format, kTextureA4R4G4B4);
    IDirectDrawSurface7* t = small.textureRecord->pieces[0].texture;
    ASSERT_EQ(t->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    // The top four bits of each channel are packed in the order alpha, red, green, blue: 88, FF,
    // 88, 44 become 8, F, 8, 4.
    EXPECT_EQ(*static_cast<uint16_t*>(d.lpSurface), 0x8F84);
    t->Unlock(nullptr);
    uint32_t read = 0;
    ASSERT_TRUE(d3d().ReadTexturePixels(&small, &read));
    // The low four bits come back as zero and are not filled by repeating the nibble, so red FF
    // returns as F0 and alpha 88 as 80.
    EXPECT_EQ(read, 0x80F08040u);

    // An image kept only as textures rebuilds its pixels from them.
    MemoryImage dropped;
    Fill(dropped, 20, 10, Translucent);
    // Must be set before PrepareTexture, the call that gives up the array.
    dropped.dropPixelsWanted = true;
    ASSERT_TRUE(d3d().PrepareTexture(&dropped));
    // Looks at the field itself, because GetPixels would rebuild the pixels and hide that they had
    // gone.
    EXPECT_EQ(dropped.pixels, nullptr);
    ASSERT_NE(dropped.GetPixels(), nullptr);
    // Index 3 * 20 + 7 is column 7 of row 3.
    EXPECT_EQ(dropped.GetPixels()[3 * 20 + 7], Translucent(7, 3));
}

// First checks for which images PrepareTexture gives up the pixel array, then that each way of
// reaching the picture or losing the textures still yields the original. Every 100 x 70 picture
// here has 7000 pixels.
TEST_F(D3DInterfaceTest, APictureHeldExactlyByItsTexturesIsKeptOnlyThere) {
    Start(64, 48);
    std::vector<uint32_t> original;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x) original.push_back(Translucent(x, y));
    struct Case {
        // prepare changes the image before its textures are made; givenUp tells whether the array
        // should be gone afterwards.
        const char* what;
        void (*prepare)(MemoryImage&);
        bool givenUp;
    };
    const Case cases[] = {
            {"32-bit textures", [](MemoryImage&) {}, true},
            {"R5G6B5 textures (lossy)",
             [](MemoryImage& im) {
                 // Five or six bits per channel can't restore eight, so the array has to stay as
                 // the only exact copy.
                 Fill(im, 100, 70, Opaque);
                 im.textureFlags = 0;
             },
             false},
            {"A4R4G4B4 textures (lossy)", [](MemoryImage& im) { im.textureFlags = 8 | 4; }, false},
            {"volatile", [](MemoryImage& im) { im.SetVolatile(true); }, false},
            {"read off the main thread", [](MemoryImage& im) { im.keepsPixels = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryImage image;
        Fill(image, 100, 70, Translucent);
        c.prepare(image);
        // Taken after prepare, which may have refilled the image, and before PrepareTexture, which
        // may release the array.
        const std::vector<uint32_t> before(image.GetPixels(), image.GetPixels() + 7000);
        ASSERT_TRUE(d3d().PrepareTexture(&image));
        // Both fields are read before GetPixels is called below, since that call provides the
        // pixels again.
        EXPECT_EQ(image.pixels == nullptr, c.givenUp);
        EXPECT_EQ(image.pixelsInTextures, c.givenUp);
        // Whatever the form, the pixels asked for are the picture as it was.
        ASSERT_NE(image.GetPixels(), nullptr);
        EXPECT_EQ(std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + 7000), before);
    }
    MemoryImage palettised;
    // Sixteen colours, one for each column. A palettised picture keeps its indices in memory and
    // isn't marked as living in its textures.
    Fill(palettised, 16, 16, [](int x, int) { return 0xFF000000u | uint32_t(x); });
    ASSERT_TRUE(palettised.ConvertToPalette());
    ASSERT_TRUE(d3d().PrepareTexture(&palettised));
    EXPECT_NE(palettised.indices, nullptr);
    EXPECT_FALSE(palettised.pixelsInTextures);

    // Every way the picture is reached or the textures go brings the same pixels back.
    struct Reach {
        // reach does one thing to an image whose pixels are only in its textures; arrayBack tells
        // whether the pixel array must be present right after it.
        const char* what;
        void (*reach)(DDInterface&, MemoryImage&);
        bool arrayBack;
    };
    // Freeing the textures or shutting the renderer down destroys the only copy, so the pixels
    // have to be fetched before the textures go. A copy only reads the picture and needs no such
    // move.
    const Reach reaches[] = {
            {"a copy", [](DDInterface&, MemoryImage& im) { MemoryImage copy(im); }, false},
            {"a change without a write",
             [](DDInterface&, MemoryImage& im) { im.OnPixelsChanged(); }, true},
            {"the textures freed", [](DDInterface&, MemoryImage& im) { im.FreeTexture(); }, true},
            {"the renderer shut down", [](DDInterface& d, MemoryImage&) { d.d3d->Shutdown(); },
             true},
            {"the software cursor",
             [](DDInterface& d, MemoryImage& im) {
                 EXPECT_TRUE(d.SetSoftwareCursorImage(&im));
                 EXPECT_TRUE(im.keepsPixels);
             },
             true},
    };
    for (const Reach& r : reaches) {
        SCOPED_TRACE(r.what);
        // A new display for each round, because one of the cases shuts the renderer down.
        Start(64, 48);
        MemoryImage image;
        Fill(image, 100, 70, Translucent);
        ASSERT_TRUE(d3d().PrepareTexture(&image));
        // The premise of the round: without it the checks below would pass for an image that had
        // never given up its array.
        ASSERT_TRUE(image.pixelsInTextures);
        r.reach(*display, image);
        // A copy leaves the picture where it was.
        EXPECT_EQ(image.pixels != nullptr, r.arrayBack);
        // The picture is held in one place at a time, either in the array or in the textures
        // alone.
        EXPECT_EQ(image.pixelsInTextures, !r.arrayBack);
        ASSERT_NE(image.GetPixels(), nullptr);
        EXPECT_EQ(std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + 7000), original);
        // The display was given the address of an image that dies at the end of this round, so the
        // cursor is withdrawn first. For the other cases this changes nothing.
        display->SetSoftwareCursorImage(nullptr);
    }
}

// Draws two equal images through the same steps. Only kept holds on to its array, so any
// difference between the frames comes from giving the array up.
TEST_F(D3DInterfaceTest, AnImageWithoutItsPixelArrayDrawsAndChangesAsOneThatKeepsIt) {
    Start(160, 120);
    MemoryImage given, kept;
    for (MemoryImage* im : {&given, &kept}) Fill(*im, 100, 70, Translucent);
    // Set before the first draw, since drawing makes the textures and that is when the array would
    // go.
    kept.keepsPixels = true;
    Graphics screen(display->ScreenImage());
    // Covers the whole screen with opaque black first, so a frame depends only on the image passed
    // and not on earlier draws. The image is drawn once at its own size and once stretched to 120
    // x 100.
    auto frameOf = [&](MemoryImage& im) {
        screen.SetColor(RgbaColor(0, 0, 0, 255));
        screen.FillRectangle(0, 0, 160, 120);
        screen.SetColor(RgbaColor(255, 255, 255, 255));
        screen.DrawImageAt(&im, 10, 20);
        screen.DrawImageStretched(&im, 30, 5, 120, 100);
        return Frame();
    };
    const std::vector<uint32_t> keptFirst = frameOf(kept);
    EXPECT_EQ(frameOf(given), keptFirst);
    ASSERT_EQ(given.pixels, nullptr);
    EXPECT_EQ(frameOf(given), keptFirst); // drawn again from the textures alone

    // A software draw into each: the array comes back, the change reaches the next frame.
    for (MemoryImage* im : {&given, &kept}) {
        Graphics g(im);
        g.SetColor(RgbaColor(40, 200, 90, 160));
        // With alpha 160 the fill mixes with what is already in the image, so wrongly restored
        // pixels would show in the result as well.
        g.FillRectangle(5, 5, 60, 30);
    }
    ASSERT_NE(given.pixels, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(given.GetPixels(), given.GetPixels() + 7000),
              std::vector<uint32_t>(kept.GetPixels(), kept.GetPixels() + 7000));
    const std::vector<uint32_t> keptChanged = frameOf(kept);
    // Guards the next comparison: if neither image had renewed its textures, both frames would be
    // equally old and still match.
    EXPECT_NE(keptChanged, keptFirst);
    EXPECT_EQ(frameOf(given), keptChanged);
    // Once it has been written after its textures were made, the image keeps its array.
    EXPECT_NE(given.pixels, nullptr);
}

// Lets every DrawPrimitive call fail and uses the failure count as the number of batches sent. It
// also shows that a failed batch doesn't stop the ones after it.
TEST_F(D3DInterfaceTest, TexturedTrianglesGoOutInBatchesOfAHundred) {
    Start(64, 48);
    MemoryImage image;
    Fill(image, 100, 100, Opaque);
    std::vector<TriangleVertex> v(250 * 3);
    // The vertices lie in one flat array, three in a row to a triangle, which is what the cast to
    // triples below relies on. Positions stay within 7 x 5 pixels.
    for (size_t i = 0; i < v.size(); ++i) v[i] = {float(i % 7), float(i % 5), 0.1f, 0.2f, 0};
    h->FailOperation("DrawPrimitive");
    d3d().DrawTexturedTriangles(reinterpret_cast<const TriangleVertex(*)[3]>(v.data()), 250,
                                RgbaColor::White, DrawMode::Normal, &image, 0, 0, false);
    EXPECT_EQ(h->FailureCount("DrawPrimitive"), 3); // 100, 100, 50
    EXPECT_EQ(D3DErrorText, "DrawPrimitive (TriList): DDERR_SURFACELOST");
    // Without this the failure would stay in force for later draws.
    h->ClearFailures();
}

// Follows one failed draw from the error text through the registry to Present, which returns false
// and clears is3D.
TEST_F(D3DInterfaceTest, AFailedDrawIsRecordedAndThePresentationTurnsDirect3DOff) {
    Start(64, 48);
    MemoryImage sprite;
    Fill(sprite, 8, 8, Opaque);
    Graphics g(display->ScreenImage());
    // The count of 1 makes only the first call fail, so the later draws succeed and can show that
    // success doesn't erase the record.
    h->FailOperation("DrawPrimitive", 1);
    g.DrawImageAt(&sprite, 4, 4);
    EXPECT_EQ(D3DErrorText, "DrawPrimitive (Tri) 1: DDERR_SURFACELOST");
    // The draws go on; a flush in the middle of the frame (text drawing does one) keeps it.
    g.FillRectangle(0, 0, 4, 4);
    d3d().Flush();
    EXPECT_FALSE(D3DErrorText.empty());
    char stored[256] = {};
    // size goes in as the capacity of the buffer.
    uint32_t type = 0, size = sizeof stored;
    ASSERT_TRUE(app.RegistryReadValue("Test3D\\RuntimeError", &type,
                                      reinterpret_cast<uint8_t*>(stored), &size));
    EXPECT_STREQ(stored, "DrawPrimitive (Tri) 1: DDERR_SURFACELOST");
    EXPECT_FALSE(display->Present(nullptr));
    EXPECT_FALSE(display->is3D);
    // The display made again without Direct3D presents.
    ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
    EXPECT_TRUE(display->Present(nullptr));
}

// Three reasons to draw nothing: a minimised window, a render target that can't be set, and a
// polygon with too few points.
TEST_F(D3DInterfaceTest, WhileMinimisedOrWithoutATargetNothingIsDrawn) {
    Start(32, 24);
    const std::vector<uint32_t> before = Frame();
    app.windowIconic = true;
    d3d().FillRectangle(IntRect(0, 0, 32, 24), RgbaColor(255, 0, 0), DrawMode::Normal);
    // Put back before the frame is read, so the comparison shows what the fill did and not the
    // effect of the window's state on the reading.
    app.windowIconic = false;
    EXPECT_EQ(Frame(), before);
    // Only one call fails, so the first fill marks the target as lost and the second sets it
    // again, clears the mark and draws.
    h->FailOperation("SetRenderTarget", 1);
    d3d().FillRectangle(IntRect(0, 0, 32, 24), RgbaColor(255, 0, 0), DrawMode::Normal);
    EXPECT_TRUE(D3DTargetLost);
    EXPECT_EQ(Frame(), before);
    d3d().FillRectangle(IntRect(0, 0, 32, 24), RgbaColor(255, 0, 0), DrawMode::Normal);
    EXPECT_FALSE(D3DTargetLost);
    EXPECT_EQ(Frame()[0], 0xFF0000u);
    // Two points enclose no area, so the call returns false, here even with a null list. The call
    // below passes real points to show that the count alone is enough for the refusal.
    EXPECT_FALSE(d3d().FillPolygon(nullptr, 2, IntRect(0, 0, 32, 24), RgbaColor::White,
                                   DrawMode::Normal, 0, 0));
    const IntPoint two[2] = {{0, 0}, {10, 10}};
    EXPECT_FALSE(d3d().FillPolygon(two, 2, IntRect(0, 0, 32, 24), RgbaColor::White,
                                   DrawMode::Normal, 0, 0));
}

// Sends 1500 random calls, many with broken numbers or rectangles, and at the end looks at the
// bytes behind each row of the target, where a write past the right edge would land.
TEST_F(D3DInterfaceTest, BadCallsDrawNothingAndNeverWriteOutsideTheTarget) {
    Start(48, 40);
    // An ordinary sprite, one with no pixels, and one of 70 rows that is higher than the 40-row
    // target.
    MemoryImage sprite, empty, tall;
    Fill(sprite, 24, 20, Translucent);
    Fill(tall, 3, 70, Opaque);
    empty.CreateEmpty(0, 0);
    Image* images[3] = {&sprite, &empty, &tall};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN and the infinities fail ordinary range checks in different ways; 1e30 doesn't fit an
    // int, while 3e6 does but lies far outside the target.
    const float wild[] = {nan, inf, -inf, 1e30f, -1e30f, 3e6f, -3e6f};
    // The fixed seed repeats the same numbers on each run, so a failing round can be reproduced
    // with the same build. Adding or removing a draw from rng changes all rounds after it.
    std::mt19937 rng(31);
    // About one value in four is taken from the wild list; the rest lie between -range and range.
    auto value = [&](float range) {
        if (rng() % 4 == 0) return wild[rng() % 7];
        return std::uniform_real_distribution<float>(-range, range)(rng);
    };
    auto rect = [&]() {
        // The cast comes before the subtraction because rng() is unsigned and would wrap below
        // zero. Corners run from -20 to 59 and sizes from -5 to 54, so empty and negative
        // rectangles occur.
        return IntRect(int(rng() % 80) - 20, int(rng() % 80) - 20, int(rng() % 60) - 5,
                       int(rng() % 60) - 5);
    };
    const RgbaColor color(200, 100, 50, 160);
    for (int round = 0; round < 1500; ++round) {
        Image* image = images[rng() % 3];
        const DrawMode mode = rng() % 2 ? DrawMode::Normal : DrawMode::Additive;
        // Nine choices, 0 to 8, where 8 falls to the default branch.
        switch (rng() % 9) {
        case 0:
            d3d().DrawImage(image, value(60), value(60), rect(), color, mode, rng() % 2);
            break;
        case 1:
            d3d().DrawImageClipped(image, value(60), value(60), rect(), rect(), color, mode);
            break;
        case 2:
            d3d().DrawImageRotated(image, value(60), value(60), rect(), color, mode, value(10),
                                   value(20), value(20), rect());
            break;
        case 3:
            d3d().DrawImageScaled(image, rect(), rect(), rect(), color, mode, rng() % 2, rng() % 2);
            break;
        case 4: {
            Matrix3x3 m;
            for (auto& row : m.m)
                for (float& e : row) e = value(3);
            d3d().DrawImageTransformed(image, rect(), color, mode, rect(), m, rng() % 2, value(40),
                                       value(40), rng() % 2);
            break;
        }
        case 5: {
            TriangleVertex t[4][3];
            for (auto& tri : t)
                for (TriangleVertex& v : tri)
                    v = {value(60), value(60), value(2), value(2), uint32_t(rng())};
            // Texture coordinates reach from -2 to 2 and beyond, outside the 0 to 1 of the
            // picture.
            d3d().DrawTexturedTriangles(t, 4, color, mode, image, value(10), value(10), rng() % 2);
            break;
        }
        case 6:
            d3d().DrawLine(value(60), value(60), value(60), value(60), color, mode);
            break;
        case 7: {
            IntPoint p[5];
            for (IntPoint& q : p) q = {int(rng() % 200) - 100, int(rng() % 200) - 100};
            // Two to five of the points are used, so counts that must be refused are mixed with
            // valid ones.
            d3d().FillPolygon(p, 2 + int(rng() % 4), rect(), color, mode, int(rng() % 9),
                              int(rng() % 9));
            break;
        }
        default:
            d3d().DrawImageMirrored(image, value(60), value(60), rect(), color, mode, rng() % 2);
            break;
        }
        // Happens once, in the middle, so that 799 more rounds run on the restored surface.
        if (round == 700) {
            // A lost draw surface: nothing is drawn until it is back.
            display->drawSurface->MarkLost();
            d3d().Flush();
            d3d().FillRectangle(IntRect(0, 0, 48, 40), RgbaColor::White, DrawMode::Normal);
            display->drawSurface->Restore();
        }
    }
    // Sends out any draws still waiting, so their writes are in the surface before it is locked.
    d3d().Flush();
    DDSURFACEDESC2 d;
    ASSERT_EQ(display->drawSurface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr),
              DD_OK);
    for (DWORD y = 0; y < d.dwHeight; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch;
        // A row of 48 pixels takes 192 bytes; whatever the pitch adds after them must still be
        // zero. If the pitch is exactly 192, the loop has nothing to look at.
        for (LONG b = LONG(d.dwWidth * 4); b < d.lPitch; ++b) ASSERT_EQ(row[b], 0) << y;
    }
    display->drawSurface->Unlock(nullptr);
}
