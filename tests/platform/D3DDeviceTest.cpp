// The software Direct3D device: the documented rules on worked pixels, the fast paths and the
// banded drawing giving the pixels of the plain path, formats, immediacy of queued draws, and
// failures and bad input that draw nothing and never write outside the viewport.
#include <cmath>
#include <limits>
#include <random>

#include "platform/ddraw/BandWorkers.h"
#include "tests/platform/D3DDeviceTestUtil.h"

using namespace d3dtest;

namespace {

// Draws small scenes through the device's calls and compares the target's pixels with values
// worked by hand, or with a second rendering of the same scene under other settings. A test makes
// its device, sets states, draws and reads back; draws may wait in a queue until a read, a lock, a
// blit or FinishQueue carries them out. The comparing tests set Adapter() before MakeDevice and
// repeat a seeded scene, so that two renderings differ only in those settings. One test asks the
// draw queue directly which quads it takes, and the last watches the shared workers' run counter.
class D3DDeviceTest : public DeviceFixture {};

// As a diffuse colour this leaves a modulated texel unchanged, so a test can expect the texel
// itself in the target.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A texture whose every texel differs: 0xAA, x, y and a mix.
uint32_t Distinct(int x, int y) {
    // Alpha is full, red is x, green is y and blue is fixed, so Distinct(1, 0) is 0xFF01005A. Two
    // texels differ as long as x and y stay below 256; a larger x would run into the alpha byte.
    return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5A;
}

// A varied scene of everything the renderer draws, from a seed: clears, untextured and textured
// axis-aligned quads at whole, half and odd positions, rotated and scaled quads, Gouraud
// triangles, fans and line strips, in every blend and both filters, some clipped by a viewport.
void RandomScene(Direct3DDevice* device, DirectDrawSurface* const* textures, int textureCount,
                 int width, int height, uint32_t seed, int primitives) {
    // The scene depends only on the seed, the sizes and the textures' count and sizes. Nothing the
    // device returns decides a random draw, so two renderings in one run of the program get the
    // same calls even when their adapter settings differ.
    std::mt19937 rng(seed);
    // Positions reach about 20 pixels past both edges of the target, so that clipping is
    // exercised. A third of them are whole, a third lie on a half and the rest are arbitrary
    // fractions.
    auto coord = [&](int size) -> float {
        switch (rng() % 3) {
        case 0:
            // The remainder is unsigned, so it becomes an int before 20 is taken off; otherwise a
            // remainder of 5 would wrap to a huge number instead of giving -15.
            return float(int(rng() % unsigned(size + 40)) - 20);
        case 1:
            return float(int(rng() % unsigned(size + 40)) - 20) + 0.5f;
        default:
            return std::uniform_real_distribution<float>(-20.0f, float(size) + 20.0f)(rng);
        }
    };
    // Source and destination factors in pairs. The last pair adds nothing from the source colour
    // and only scales what is already in the target by the source alpha.
    const DWORD blends[][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                               {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                               {D3DBLEND_ONE, D3DBLEND_ONE},
                               {D3DBLEND_ONE, D3DBLEND_ZERO},
                               {D3DBLEND_ZERO, D3DBLEND_SRCALPHA}};
    const uint32_t colors[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF40C080, 0x20FF0000, 0xC0102030};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
    for (int n = 0; n < primitives; ++n) {
        const DWORD* blend = blends[rng() % 5];
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, blend[0]);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, blend[1]);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, rng() % 8 != 0);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, rng() % 2 ? D3DTFG_LINEAR : D3DTFG_POINT);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP,
                                     rng() % 4 ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        // The second random number is drawn only for a textured primitive. That is harmless to the
        // comparison, as the choice itself comes from the same generator.
        DirectDrawSurface* texture = rng() % 4 ? textures[rng() % unsigned(textureCount)] : nullptr;
        device->SetTexture(0, texture);
        // A cut viewport stays in force for the primitives after it, until the one-in-ten chance
        // at the end of the loop restores the full one.
        if (rng() % 10 == 0) {
            D3DVIEWPORT7 vp;
            vp.dwX = rng() % 20;
            vp.dwY = rng() % 20;
            // The right edge cannot pass the target's, since the offset is taken off first. Offset
            // and margin take at most 19 each, so the target must be more than 38 pixels wide and
            // high, or this unsigned difference reaches zero or wraps.
            vp.dwWidth = DWORD(width) - vp.dwX - rng() % 20;
            vp.dwHeight = DWORD(height) - vp.dwY - rng() % 20;
            device->SetViewport(&vp);
        }
        const uint32_t color = colors[rng() % 5];
        // Untextured shapes have no texture to take their size from and use 16 by 16.
        const float tw = texture ? float(texture->Width()) : 16.0f;
        const float th = texture ? float(texture->Height()) : 16.0f;
        switch (rng() % 6) {
        case 0:
        case 1: { // an axis-aligned part, the common case
            const float x = coord(width), y = coord(height);
            const float w = float(1 + rng() % unsigned(tw)), h = float(1 + rng() % unsigned(th));
            // Starting up to three texels in, a part can run past the texture's edge: 32 pixels
            // from texel 3 of a 32-texel texture end at u = 35/32. Both the quads that map cleanly
            // and those that need clamping therefore occur.
            const float u0 = float(rng() % 4) / tw, v0 = float(rng() % 4) / th;
            // Pixel centres lie on whole coordinates, so a quad meant to begin at pixel x has its
            // edge half a pixel before it. With a whole x, each texel centre then falls on a pixel
            // centre.
            const float l = x - 0.5f, t = y - 0.5f;
            const D3DTLVERTEX v[4] = {Vertex(l, t, color, u0, v0),
                                      Vertex(l, t + h, color, u0, v0 + h / th),
                                      Vertex(l + w, t, color, u0 + w / tw, v0),
                                      Vertex(l + w, t + h, color, u0 + w / tw, v0 + h / th)};
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
            break;
        }
        case 2: { // rotated and scaled
            const float cx = coord(width), cy = coord(height);
            // The angle covers a full turn in hundredths of a radian, and the scale runs from 0.5
            // to 3.4.
            const float angle = float(rng() % 628) / 100.0f, scale = 0.5f + float(rng() % 30) / 10;
            const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
            D3DTLVERTEX v[4];
            // Corners in strip order, which also serve as texture coordinates. Taking 0.5 off each
            // turns the quad about its own centre.
            const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
                const float px = (corners[k][0] - 0.5f) * tw, py = (corners[k][1] - 0.5f) * th;
                v[k] = Vertex(cx + px * c - py * s, cy + px * s + py * c, color, corners[k][0],
                              corners[k][1]);
            }
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
            break;
        }
        case 3: { // Gouraud triangles
            D3DTLVERTEX v[6];
            // The mask on the random bits leaves the chosen colour's alpha alone while red, green
            // and blue change from vertex to vertex. Texture coordinates go up to 99/80, a little
            // past the edge.
            for (D3DTLVERTEX& p : v)
                p = Vertex(coord(width), coord(height), colors[rng() % 5] ^ (rng() & 0x00FFFFFF),
                           float(rng() % 100) / 80.0f, float(rng() % 100) / 80.0f);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, 0);
            break;
        }
        case 4: { // a fan
            // Five random points make three triangles sharing the first one. They may overlap or
            // turn either way, so with blending the order in which they are drawn shows in the
            // pixels.
            D3DTLVERTEX v[5];
            for (D3DTLVERTEX& p : v)
                p = Vertex(coord(width), coord(height), color, float(rng() % 10) / 10,
                           float(rng() % 10) / 10);
            device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 5, 0);
            break;
        }
        default: { // a line strip
            // Lines are drawn untextured; the next pass of the loop sets its own texture again.
            device->SetTexture(0, nullptr);
            D3DTLVERTEX v[4];
            for (D3DTLVERTEX& p : v) p = Vertex(coord(width), coord(height), color);
            device->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
            break;
        }
        }
        if (rng() % 10 == 0) {
            D3DVIEWPORT7 all;
            all.dwWidth = DWORD(width);
            all.dwHeight = DWORD(height);
            device->SetViewport(&all);
        }
    }
}

} // namespace

TEST_F(D3DDeviceTest, ARendererQuadCoversItsColumnsAndRowsExactly) {
    MakeDevice(16, 12);
    ASSERT_EQ(Quad(2, 3, 4, 5, 0xFF112233), D3D_OK);
    const std::vector<uint32_t> px = Pixels();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // An origin of 2 and a width of 4 give columns 2 to 5, an origin of 3 and a height of
            // 5 give rows 3 to 7. The neighbours on all four sides must keep the zero the target
            // started with.
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
            EXPECT_EQ(px[size_t(y * 16 + x)], inside ? 0xFF112233u : 0u) << x << "," << y;
        }
}

// Where a texel centre falls exactly on a pixel centre, linear filtering has nothing to mix, so
// both filters must return the texel bit for bit.
TEST_F(D3DDeviceTest, TexelsMapOneToOneForPointAndCentredLinearSampling) {
    MakeDevice(16, 16);
    SurfacePtr tex = Texture(4, 4, Distinct);
    device_->SetTexture(0, tex.get());
    for (bool linear : {false, true}) {
        Linear(linear);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        ASSERT_EQ(Quad(5, 6, 4, 4, kWhite), D3D_OK);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Pixel(5 + i, 6 + j), Distinct(i, j)) << "linear " << linear;
    }
    // Half a pixel to the right with linear filtering mixes neighbours evenly.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    // Linear filtering is still on from the last pass of the loop. The quad's left edge is now at
    // 5.0, so pixel 6 lies one whole texel in, midway between the centres at 0.5 and 1.5.
    ASSERT_EQ(Quad(5.5f, 6, 4, 4, kWhite), D3D_OK);
    const uint32_t mixed = Pixel(6, 6);  // halfway between texels (0, 0) and (1, 0)
    EXPECT_EQ((mixed >> 16) & 0xFF, 1u); // (0 · 128 + 1 · 128 + 128) >> 8
}

TEST_F(D3DDeviceTest, ColourAndAlphaFollowTheModulateAndBlendRules) {
    struct Case {
        const char* what;
        DWORD src, dst, alphaOp;
        uint32_t texel, diffuse, background, expected;
    };
    // Worked for the first case: the alpha is 255 · 128 / 255 = 128, so red gives 255 · 128 / 255
    // = 0x80 and the blue behind it 255 · 127 / 255 = 0x7F. In the tinted case 128 · 128 / 255 is
    // 64, or 0x40. In the alpha-add case the same 64 is added to a background of 64, giving 0x80.
    // The second case ignores the diffuse alpha and so covers the background fully.
    const Case cases[] = {
            {"alpha-modulated", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE,
             0xFFFF0000, 0x80FFFFFF, 0xFF0000FF, 0xFF80007F},
            {"texture alpha only", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG1,
             0xFFFF0000, 0x80FFFFFF, 0xFF0000FF, 0xFFFF0000},
            {"tinted", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, 0xFF80FF40,
             0xFF808080, 0xFF000000, 0xFF408020},
            {"additive", D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_MODULATE, 0xFF404040, kWhite,
             0xFF404040, 0xFF808080},
            {"alpha-add", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DTOP_MODULATE, 0x80808080, kWhite,
             0xFF404040, 0xFF808080},
            {"zero/one keeps", D3DBLEND_ZERO, D3DBLEND_ONE, D3DTOP_MODULATE, 0xFFFFFFFF, kWhite,
             0xFF123456, 0xFF123456},
    };
    MakeDevice(8, 8);
    for (const Case& c : cases) {
        SurfacePtr tex = Texture(1, 1, [&](int, int) { return c.texel; });
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.background, 1, 0);
        Blend(c.src, c.dst);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device_->SetTexture(0, tex.get());
        // The quad covers pixels 1 to 3 both ways, so (2, 2) shows the blend and (5, 5) must still
        // hold the background.
        ASSERT_EQ(Quad(1, 1, 3, 3, c.diffuse), D3D_OK);
        // The texture is unset before tex goes out of scope, so the device is not left with the
        // surface of a finished case as its current texture.
        device_->SetTexture(0, nullptr);
        EXPECT_EQ(Pixel(2, 2), c.expected) << c.what;
        EXPECT_EQ(Pixel(5, 5), c.background | 0xFF000000u) << c.what;
    }
}

TEST_F(D3DDeviceTest, TextureFormatsAreWidenedByTheirRules) {
    struct Case {
        const char* what;
        DDPIXELFORMAT format;
        uint32_t raw;
        uint32_t copied;    // blending off: the colour channels
        uint32_t overBlack; // alpha-blended over black
    };
    // Four-bit channels widen by repeating their digit: 0x8F84 becomes alpha 0x88, red 0xFF, green
    // 0x88 and blue 0x44. Over black, green is then 136 · 136 / 255 = 72.5, rounded up to 73, or
    // 0x49. R5G6B5 has no alpha bits and counts as opaque, so both of its results are equal.
    const Case cases[] = {
            {"A8R8G8B8", PixelFormatARGB8888(), 0x80FF8040, 0xFFFF8040, 0xFF804020},
            {"A4R4G4B4", PixelFormatARGB4444(), 0x8F84, 0xFFFF8844, 0xFF884924},
            {"R5G6B5", PixelFormatRGB565(), 0xF81F, 0xFFFF00FF, 0xFFFF00FF},
    };
    MakeDevice(4, 4);
    for (const Case& c : cases) {
        SurfacePtr tex = Texture(
                1, 1, [&](int, int) { return c.raw; }, c.format);
        device_->SetTexture(0, tex.get());
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        // With blending off the texel's alpha must not darken the colour, which separates the
        // widening of the channels from the blend checked below.
        device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        ASSERT_EQ(Quad(0, 0, 2, 2, kWhite), D3D_OK);
        EXPECT_EQ(Pixel(0, 0), c.copied) << c.what;
        device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        ASSERT_EQ(Quad(0, 0, 2, 2, kWhite), D3D_OK);
        EXPECT_EQ(Pixel(1, 1), c.overBlack) << c.what;
        device_->SetTexture(0, nullptr);
    }
    // A palettised texture: the entry's flags byte is its alpha.
    PALETTEENTRY entries[256] = {};
    // Index 3 is the single texel's value. Its alpha of 0x80 halves the colour over black: 16, 32
    // and 48 become 8, 16 and 24, which is the 0xFF081018 expected below.
    entries[3] = {0x10, 0x20, 0x30, 0x80};
    DirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, &palette,
                                 nullptr),
              DD_OK);
    SurfacePtr tex = Texture(
            1, 1, [](int, int) { return 3u; }, PixelFormatP8());
    ASSERT_EQ(tex->SetPalette(palette), DD_OK);
    // The surface holds its own reference to the palette after SetPalette, so this one can be
    // given up before the draw.
    palette->Release();
    device_->SetTexture(0, tex.get());
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    // Blending was switched back on in the loop's last pass, so the entry's alpha takes effect
    // here.
    ASSERT_EQ(Quad(0, 0, 2, 2, kWhite), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF081018u);
    device_->SetTexture(0, nullptr);
}

TEST_F(D3DDeviceTest, SixteenBitTargetsWidenAndNarrowTheirChannels) {
    MakeDevice(4, 4, PixelFormatRGB565());
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kWhite, 1, 0);
    // Pixel gives the raw value stored in the target, here 16 bits, not a colour widened to 32.
    EXPECT_EQ(Pixel(0, 0), 0xFFFFu);
    ASSERT_EQ(Quad(0, 0, 2, 2, 0x80000000), D3D_OK);
    // White widened to 255, 255 · 127 / 255 = 127, narrowed by truncation: 15, 31, 15.
    EXPECT_EQ(Pixel(1, 1), 0x7BEFu);
    EXPECT_EQ(Pixel(3, 3), 0xFFFFu);
    MakeDevice(4, 4, PixelFormatRGB555());
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1, 0);
    // Each channel keeps its top five bits: 0x10, 0x20 and 0x30 shifted right by three are 2, 4
    // and 6.
    EXPECT_EQ(Pixel(0, 0), uint32_t(2 << 10 | 4 << 5 | 6));
}

TEST_F(D3DDeviceTest, LinesDrawBothEndsOnceAndStripJointsOnce) {
    MakeDevice(16, 8);
    // Adding makes repeated writes visible: each pass over a pixel adds 1, so a pixel drawn twice
    // would read 2 where 1 is expected.
    Blend(D3DBLEND_ONE, D3DBLEND_ONE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    // The renderer's line: start, end, end + (0.5, 0.5).
    const D3DTLVERTEX line[3] = {Vertex(2, 3, 0xFF010101), Vertex(9, 3, 0xFF010101),
                                 Vertex(9.5f, 3.5f, 0xFF010101)};
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, line, 3, 0), D3D_OK);
    // The strip's short second segment must add nothing: column 9, where it starts, stays at 1,
    // and column 10 stays at 0.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(x, 3) & 0xFF, (x >= 2 && x <= 9) ? 1u : 0u) << x;
    // A diagonal: one pixel per column, rounded half up; its joint with the next segment once.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    const D3DTLVERTEX zigzag[3] = {Vertex(0, 0, 0xFF010101), Vertex(6, 3, 0xFF010101),
                                   Vertex(12, 0, 0xFF010101)};
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, zigzag, 3, 0), D3D_OK);
    // The line climbs half a row per column, so column 3 is at y = 1.5 and rounds to row 2, and on
    // the way down column 9 is also at 1.5 and gives row 2. Column 6 is the joint, which both
    // segments contain but only one may draw.
    const int rows[12] = {0, 1, 1, 2, 2, 3, 3, 3, 2, 2, 1, 1}; // floor(y + 0.5) at each column
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(Pixel(x, y) & 0xFF, y == rows[x] ? 1u : 0u) << x << "," << y;
}

// The same seeded scene is drawn twice, once with the fast path allowed and once with
// generalPathOnly set, and the frames must agree in every bit. A rounding difference in coverage,
// filtering or blending of a single pixel fails the test.
TEST_F(D3DDeviceTest, TheAxisAlignedFastPathGivesThePixelsOfTheTrianglePath) {
    const int w = 96, h = 64;
    std::vector<uint32_t> frames[2];
    for (int general = 0; general < 2; ++general) {
        Adapter().generalPathOnly = general == 1;
        MakeDevice(w, h);
        // Alpha changes from texel to texel here, so fully clear, partly clear and nearly opaque
        // texels meet in one span, while the second texture is opaque throughout.
        SurfacePtr a = Texture(32, 32, [](int x, int y) {
            return uint32_t((x * 37 + y * 11) & 255) << 24 | uint32_t(x * 8) << 16 |
                   uint32_t(y * 8) << 8 | uint32_t((x ^ y) * 8);
        });
        SurfacePtr b = Texture(16, 8, [](int x, int y) { return 0xFF000000u | Distinct(x, y); });
        DirectDrawSurface* textures[2] = {a.get(), b.get()};
        RandomScene(device_.get(), textures, 2, w, h, 5, 400);
        frames[general] = Pixels();
        device_->SetTexture(0, nullptr);
    }
    EXPECT_EQ(frames[0], frames[1]);
}

// A frame comparison cannot show which path drew a quad, so this test asks the queue itself.
// AddQuad returns true when it takes the quad as spans and false when the quad has to go the
// triangle way.
TEST(D3DQuads, RendererQuadsTakeTheSpanPathAndOthersTheTrianglePath) {
    raster::DrawQueue queue;
    // Nothing is drawn in this test, so the contents of the texels do not matter, only the size of
    // the texture.
    static const uint32_t texels[16 * 16] = {};
    raster::DrawState st;
    st.texture = raster::TexView{texels, 16, 16, 16};
    st.clipRight = st.clipBottom = 64;
    // Two states that differ only in the filter are added, and the quads refer to them by the
    // numbers returned.
    const int point = queue.AddState(st);
    st.linear = true;
    const int linear = queue.AddState(st);
    // Texture coordinates advance by 1/16 per pixel, which is one texel per pixel on a texture 16
    // texels wide and high.
    auto quad = [](float x, float y, float w, float h, float u0, float v0) {
        const float l = x - 0.5f, t = y - 0.5f;
        return std::vector<D3DTLVERTEX>{Vertex(l, t, kWhite, u0, v0),
                                        Vertex(l, t + h, kWhite, u0, v0 + h / 16),
                                        Vertex(l + w, t, kWhite, u0 + w / 16, v0),
                                        Vertex(l + w, t + h, kWhite, u0 + w / 16, v0 + h / 16)};
    };
    EXPECT_TRUE(queue.AddQuad(quad(3, 4, 8, 8, 0, 0).data(), false, point));
    // The part starts at texel (4, 8) and ends at (12, 16). Its lower edge just touches the
    // texture's end, which still counts as inside.
    EXPECT_TRUE(queue.AddQuad(quad(3, 4, 8, 8, 0.25f, 0.5f).data(), false, linear));
    // Half a pixel off with linear filtering mixes texels: the triangle path draws it.
    EXPECT_FALSE(queue.AddQuad(quad(3.5f, 4, 8, 8, 0, 0).data(), false, linear));
    // Scaled: not one to one.
    std::vector<D3DTLVERTEX> scaled = quad(3, 4, 8, 8, 0, 0);
    // Vertices 2 and 3 are the right-hand side, so 12 pixels now share 8 texels.
    scaled[2].sx += 4;
    scaled[3].sx += 4;
    EXPECT_FALSE(queue.AddQuad(scaled.data(), false, point));
    // Texels outside the texture would be clamped: the triangle path draws it.
    EXPECT_FALSE(queue.AddQuad(quad(3, 4, 8, 8, 0.75f, 0).data(), false, point));
}

TEST_F(D3DDeviceTest, BandsThreadsAndSimdGiveTheSameFrameAsOneScalarPass) {
    const int w = 320, h = 200;
    auto render = [&](int bands, const raster::Kernels* kernels) {
        // Settings left by the previous rendering are dropped first. Bands and kernels are then
        // set before MakeDevice, so the whole frame is drawn under them.
        ResetAdapter();
        Adapter().bands = bands;
        Adapter().kernels = kernels;
        MakeDevice(w, h);
        SurfacePtr a = Texture(64, 64, [](int x, int y) {
            return uint32_t((x * 5 + y * 3) & 255) << 24 | uint32_t(x * 4) << 16 |
                   uint32_t(y * 4) << 8 | 0x33;
        });
        SurfacePtr b = Texture(8, 32, Distinct);
        DirectDrawSurface* textures[2] = {a.get(), b.get()};
        RandomScene(device_.get(), textures, 2, w, h, 77, 600);
        std::vector<uint32_t> frame = Pixels();
        device_->SetTexture(0, nullptr);
        return frame;
    };
    // One band with the scalar kernels is the measure for all the others. Passing null for the
    // kernels leaves their choice to the device, and so does 0 for the bands.
    const std::vector<uint32_t> reference = render(1, &raster::ScalarKernels());
    EXPECT_EQ(render(1, nullptr), reference) << "fastest kernels";
    EXPECT_EQ(render(4, nullptr), reference) << "four threads";
    EXPECT_EQ(render(7, &raster::Sse2Kernels()), reference) << "seven threads, SSE2";
    EXPECT_EQ(render(0, nullptr), reference) << "threads chosen by the device";
}

// Drawing is put off, but a caller must not be able to tell. The test changes a texture between
// two draws and then copies the target, so a draw carried out too late shows up as a wrong colour.
TEST_F(D3DDeviceTest, QueuedDrawsAreDoneBeforeTheTargetOrATextureIsTouched) {
    MakeDevice(8, 8);
    SurfacePtr tex = Texture(2, 2, [](int, int) { return 0xFF00FF00u; });
    device_->SetTexture(0, tex.get());
    ASSERT_EQ(Quad(0, 0, 2, 2, kWhite), D3D_OK);
    // The texture changes after the draw: the draw keeps the texels it was given.
    DDSURFACEDESC2 d;
    // Lock has to finish the waiting draws before it hands out the texels. If it did not, the
    // first quad would be drawn from the red written below instead of green.
    ASSERT_EQ(tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] =
                    0xFFFF0000u;
    tex->Unlock(nullptr);
    ASSERT_EQ(Quad(4, 4, 2, 2, kWhite), D3D_OK);
    // A blit from the target sees both draws.
    SurfacePtr copy = Surface(8, 8, PixelFormatXRGB8888(), DDSCAPS_OFFSCREENPLAIN);
    ASSERT_EQ(copy->Blt(nullptr, target_.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(copy->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    auto at = [&](int x, int y) {
        // Rows are found by lPitch, which may be larger than the width times four.
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x];
    };
    EXPECT_EQ(at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(at(5, 5), 0xFFFF0000u);
    copy->Unlock(nullptr);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(D3DDeviceTest, RefusedCallsDrawNothing) {
    MakeDevice(8, 8);
    // The strip reaches past all four edges of the 8 by 8 target, so a call that drew in spite of
    // its error would leave white pixels behind.
    const D3DTLVERTEX v[4] = {Vertex(-1, -1, kWhite), Vertex(-1, 9, kWhite), Vertex(9, -1, kWhite),
                              Vertex(9, 9, kWhite)};
    SurfacePtr tex = Texture(2, 2, [](int, int) { return kWhite; });
    struct Case {
        const char* what;
        // Each entry sets up its own fault, makes the call, undoes the fault and returns the
        // result of the draw. The entries therefore do not affect one another, and the device is
        // usable again for the check of the pixels.
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Case cases[] = {
            {"another vertex format",
             [&] { return device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW, v, 4, 0); },
             D3DERR_INVALIDVERTEXTYPE},
            {"too few vertices",
             [&] { return device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 2, 0); },
             DDERR_INVALIDPARAMS},
            {"no vertices",
             [&] {
                 return device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, nullptr, 3, 0);
             },
             DDERR_INVALIDPARAMS},
            {"points",
             [&] { return device_->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, v, 4, 0); },
             D3DERR_INVALIDPRIMITIVETYPE},
            {"outside a scene",
             [&] {
                 device_->EndScene();
                 // The result is kept before the scene is opened again, since the later cases need
                 // an open scene to reach their own errors.
                 HRESULT hr = device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
                 device_->BeginScene();
                 return hr;
             },
             D3DERR_SCENE_NOT_IN_SCENE},
            {"a locked texture",
             [&] {
                 DDSURFACEDESC2 d;
                 tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
                 device_->SetTexture(0, tex.get());
                 HRESULT hr = device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
                 tex->Unlock(nullptr);
                 device_->SetTexture(0, nullptr);
                 return hr;
             },
             DDERR_SURFACEBUSY},
            {"a lost texture",
             [&] {
                 tex->MarkLost();
                 device_->SetTexture(0, tex.get());
                 HRESULT hr = device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
                 tex->Restore();
                 device_->SetTexture(0, nullptr);
                 return hr;
             },
             DDERR_SURFACELOST},
            {"a lost target",
             [&] {
                 target_->MarkLost();
                 HRESULT hr = device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
                 target_->Restore();
                 return hr;
             },
             DDERR_SURFACELOST},
            {"an injected failure",
             [&] {
                 // The failure is used up by the one draw that follows; the draw after the loop
                 // succeeds again.
                 host::Headless()->FailOperation("DrawPrimitive", 1);
                 return device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
             },
             DDERR_SURFACELOST},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        for (uint32_t p : Pixels()) ASSERT_EQ(p, 0u) << c.what;
    }
    // A target lost after the draw was queued: nothing is written.
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0), D3D_OK);
    target_->MarkLost();
    // The queue is finished while the target is still lost, so the waiting draw has to be dropped.
    // With Restore first, it would find a good target and paint it white.
    device_->FinishQueue();
    target_->Restore();
    for (uint32_t p : Pixels()) ASSERT_EQ(p, 0u) << "lost before the queue was done";
}

// Random primitives, about a third of their vertices spoiled, are thrown at a small viewport. The
// target's memory is then read directly, because a stray write could also land in the bytes
// between rows. A second part checks that each wild position makes its primitive vanish whole.
TEST_F(D3DDeviceTest, BadVerticesDrawNothingAndNothingEverLandsOutsideTheViewport) {
    const int w = 40, h = 30;
    MakeDevice(w, h);
    const D3DVIEWPORT7 vp{5, 4, 30, 22, 0, 1};
    D3DVIEWPORT7 set = vp;
    ASSERT_EQ(device_->SetViewport(&set), D3D_OK);
    SurfacePtr big = Texture(16, 16, Distinct);
    // With a single texel, any texture coordinate, however far out, has to end on that texel;
    // stepping beyond it would read outside the surface.
    SurfacePtr tiny = Texture(1, 1, [](int, int) { return 0x80FF00FFu; });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities and values that are not numbers stand beside finite ones too large to draw. Each
    // of them as a position makes the primitive draw nothing, as the end of the test shows.
    const float wild[] = {nan, inf, -inf, 1e30f, -1e30f, 2e6f, -2e6f, 1048577.0f, 3e38f};
    std::mt19937 rng(4242);
    auto value = [&](float range) {
        return std::uniform_real_distribution<float>(-range, range)(rng);
    };
    for (int round = 0; round < 3000; ++round) {
        D3DTLVERTEX v[6];
        bool bad = false;
        for (D3DTLVERTEX& p : v) {
            // Positions run from -60 to 60 for a target of 40 by 30, so many good primitives cross
            // the viewport's edges. Texture coordinates from -3 to 3 go outside the texture on
            // both sides.
            p = Vertex(value(60), value(60), uint32_t(rng()), value(3), value(3));
            if (rng() % 3 == 0) {
                float* fields[4] = {&p.sx, &p.sy, &p.tu, &p.tv};
                *fields[rng() % 4] = wild[rng() % 9];
                bad = true;
            }
        }
        device_->SetTexture(0, rng() % 3 == 0 ? nullptr : (rng() % 2 ? big.get() : tiny.get()));
        Linear(rng() % 2);
        const D3DPRIMITIVETYPE types[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP,
                                          D3DPT_TRIANGLEFAN, D3DPT_LINESTRIP};
        // The count runs from 3 to 6, within the six vertices of v. A triangle list can thus get 4
        // or 5 vertices, which do not divide into whole triangles and must still be accepted.
        const DWORD count = 3 + rng() % 4;
        // A bad vertex is not an error of the call: the primitive is left out and the result is
        // still D3D_OK.
        EXPECT_EQ(device_->DrawPrimitive(types[rng() % 4], D3DFVF_TLVERTEX, v, count, 0), D3D_OK);
        (void)bad;
    }
    device_->SetTexture(0, nullptr);
    // Outside the viewport and in every row's spare bytes, nothing was written.
    DDSURFACEDESC2 d;
    ASSERT_EQ(target_->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    int inside = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch;
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            std::memcpy(&p, row + x * 4, 4);
            // The viewport starts at (5, 4) and is 30 by 22, so its last column is 34 and its last
            // row 25.
            const bool in = x >= 5 && x < 35 && y >= 4 && y < 26;
            if (!in) {
                ASSERT_EQ(p, 0u) << x << "," << y;
            }
            inside += p != 0;
        }
        // A row's pixels take w · 4 bytes, and what is left up to lPitch belongs to no pixel. A
        // span running too far to the right would show here before it reached the next row.
        for (int b = w * 4; b < d.lPitch; ++b) ASSERT_EQ(row[b], 0) << "row " << y;
    }
    target_->Unlock(nullptr);
    // The viewport has 660 pixels. Without this check, a device that drew nothing at all would
    // pass everything above.
    EXPECT_GT(inside, 100); // the valid primitives did draw

    // A primitive with one bad vertex draws nothing at all.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    for (float bad : wild) {
        // The other two corners are good and well inside the viewport, so a device that merely
        // clamped or skipped the bad corner would leave white pixels.
        const D3DTLVERTEX tri[3] = {Vertex(6, 5, kWhite), Vertex(30, 5, kWhite),
                                    Vertex(bad, 20, kWhite)};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3D_OK);
        // The fan's first vertex is in both of its triangles.
        const D3DTLVERTEX quad[4] = {Vertex(bad, 5, kWhite), Vertex(6, 20, kWhite),
                                     Vertex(30, 20, kWhite), Vertex(30, 5, kWhite)};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    }
    // Only the colour bits are compared, leaving the top byte out.
    for (uint32_t p : Pixels()) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

// Right and lower edges are exclusive. The viewport covers 2 to 7 both ways, so the first
// rectangle shrinks to pixels 2 and 3 and the second to 6 and 7, each leaving the corner between
// them untouched.
TEST_F(D3DDeviceTest, ClearCutsItsRectanglesToTheViewport) {
    MakeDevice(10, 10);
    D3DVIEWPORT7 vp{2, 2, 6, 6, 0, 1};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    D3DRECT rects[2] = {{-5, -5, 4, 4}, {6, 6, 20, 20}};
    ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, 0xFFABCDEF, 1, 0), D3D_OK);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool set =
                    (x >= 2 && x < 4 && y >= 2 && y < 4) || (x >= 6 && x < 8 && y >= 6 && y < 8);
            EXPECT_EQ(Pixel(x, y), set ? 0xFFABCDEFu : 0u) << x << "," << y;
        }
    // Starting at 8 with a size of 6 this would end at 14 on a target of 10, so it is refused
    // rather than cut.
    D3DVIEWPORT7 outside{8, 8, 6, 6, 0, 1};
    EXPECT_EQ(device_->SetViewport(&outside), DDERR_INVALIDPARAMS);
}

TEST_F(D3DDeviceTest, TheAdapterSettingsShapeCapsFormatsAndDevices) {
    MakeDevice(8, 8);
    D3DDEVICEDESC7 caps;
    ASSERT_EQ(device_->GetCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.dwMinTextureWidth, 1u);
    EXPECT_EQ(caps.dwMaxTextureWidth, 2048u);
    EXPECT_EQ(caps.dwMaxTextureAspectRatio, 0u);
    EXPECT_TRUE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);
    std::vector<DDPIXELFORMAT> formats;
    // The lambda captures nothing, so that it can serve as a plain callback; the list to fill
    // comes in through the context pointer. Returning D3DENUMRET_OK asks for the next format.
    auto collect = [](DDPIXELFORMAT* f, void* context) -> HRESULT {
        static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*f);
        return D3DENUMRET_OK;
    };
    ASSERT_EQ(device_->EnumTextureFormats(collect, &formats), D3D_OK);
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats[0].dwRGBAlphaBitMask, 0xFF000000u);
    EXPECT_EQ(formats[3].dwFlags & DDPF_PALETTEINDEXED8, DDPF_PALETTEINDEXED8);

    // The settings change while the device exists, and no new one is made. GetCaps and
    // EnumTextureFormats must therefore look at them at each call and not keep answers from the
    // device's creation.
    Adapter().textureFormats = {PixelFormatARGB4444()};
    Adapter().maxTextureWidth = 0;
    Adapter().alphaPalette = false;
    // The callback appends, so the four formats of the first listing have to go before the count
    // is taken again.
    formats.clear();
    device_->EnumTextureFormats(collect, &formats);
    ASSERT_EQ(formats.size(), 1u);
    ASSERT_EQ(device_->GetCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.dwMaxTextureWidth, 0u);
    EXPECT_FALSE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);

    // Devices are made only on 3D-capable RGB surfaces.
    Direct3D* d3d = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
    Direct3DDevice* device = nullptr;
    // This surface has a fitting pixel format but lacks DDSCAPS_3DDEVICE. The next has the
    // capability but holds palette indices, so each refusal has just one cause.
    SurfacePtr plain = Surface(8, 8, PixelFormatXRGB8888(), DDSCAPS_OFFSCREENPLAIN);
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, plain.get(), &device), DDERR_INVALIDCAPS);
    SurfacePtr indexed = Surface(8, 8, PixelFormatP8(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, indexed.get(), &device),
              DDERR_INVALIDPIXELFORMAT);
    // Neither refused call may leave anything in the output pointer.
    EXPECT_EQ(device, nullptr);
    d3d->Release();
}

// Frames of many small triangles (on and across the rows where bands meet) among large ones and a
// turned bilinear quad over everything, drawn three times in a row, the last frame with more
// triangles than a queue holds (carried out in pieces while the frame is drawn): every split into
// bands, and the threads the device chooses with its workers woken ahead, give the frames of one
// band drawn by the scalar rules.
TEST_F(D3DDeviceTest, BandsGiveOneBandsFramesForManySmallAndLargeTriangles) {
    const int w = 300, h = 223; // rows that no band count divides evenly
    auto render = [&](int bands, const raster::Kernels* kernels) {
        ResetAdapter();
        Adapter().bands = bands;
        Adapter().kernels = kernels;
        MakeDevice(w, h);
        SurfacePtr texture = Texture(64, 64, [](int x, int y) {
            return uint32_t((x * 7 + y * 3) & 255) << 24 | uint32_t(x * 4) << 16 |
                   uint32_t(y * 4) << 8 | uint32_t((x ^ y) & 255);
        });
        std::vector<std::vector<uint32_t>> frames;
        // Seeded anew for each rendering but not for each frame: the three frames differ from one
        // another, while every rendering gets the same three.
        std::mt19937 rng(2024);
        for (int frame = 0; frame < 3; ++frame) {
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
            device_->SetTexture(0, texture.get());
            Linear(true);
            Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            D3DTLVERTEX quad[4];
            const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
            const float c = 1.1f * std::cos(0.05f * float(frame + 1)),
                        s = 1.1f * std::sin(0.05f * float(frame + 1));
            for (int k = 0; k < 4; ++k) {
                const float x = (corners[k][0] - 0.5f) * w, y = (corners[k][1] - 0.5f) * h;
                quad[k] = Vertex(w / 2.0f + x * c - y * s, h / 2.0f + x * s + y * c, 0xFFFFFFFF,
                                 corners[k][0] * 3, corners[k][1] * 3);
            }
            device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
            // At 2500, five large triangles fall among the small ones; at 17000 there are 34, and
            // the queue overflows in the middle of the frame.
            const int small = frame == 2 ? 17000 : 2500;
            for (int i = 0; i < small; ++i) {
                if (i % 500 == 0) {
                    // A large Gouraud triangle now and then, over many bands.
                    device_->SetTexture(0, i % 1000 ? nullptr : texture.get());
                    const D3DTLVERTEX big[3] = {
                            Vertex(float(rng() % w), -5, 0x80FF0000 ^ (rng() & 0xFFFFFF), 0, 0),
                            Vertex(-10, float(h + 10), 0xC000FF00, 1, 2),
                            Vertex(float(w + 10), float(rng() % h), 0x400000FF, 2, 1)};
                    device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, big, 3, 0);
                    device_->SetTexture(0, texture.get());
                    Blend(i % 1000 ? D3DBLEND_ONE : D3DBLEND_SRCALPHA, D3DBLEND_ONE);
                    Linear(i % 1000 != 0);
                }
                // Rows near multiples of 7, 14, 19 and 28 (where the device's bands of this
                // target meet) and anywhere else.
                const float y = rng() % 2 ? float(int(rng() % 16) * 14) - 0.5f +
                                                    float(int(rng() % 9) - 4) * 0.25f
                                          : float(rng() % (h * 4)) / 4.0f;
                const float x = float(rng() % (w * 4)) / 4.0f - 2.0f;
                // Sizes run from 0.3 to 3.05 pixels, so some triangles miss every pixel centre and
                // others lie across a few rows.
                const float size = 0.3f + float(rng() % 12) / 4.0f;
                // The OR keeps the alpha at 0x30 or more, so that the first two corners are never
                // fully clear.
                const uint32_t color = uint32_t(rng()) | 0x30000000u;
                // The inverted colour at the third corner makes steep gradients, where a band
                // starting with a slightly wrong value would show. When both random factors are 2,
                // the second and third corners are both (x + size, y + size), and the triangle has
                // no area.
                const D3DTLVERTEX tri[3] = {
                        Vertex(x, y, color, 0.1f, 0.1f),
                        Vertex(x + size, y + size * float(rng() % 3) / 2.0f, color, 0.3f, 0.2f),
                        Vertex(x + size * float(rng() % 3) / 2.0f, y + size, ~color, 0.2f, 0.4f)};
                device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0);
            }
            frames.push_back(Pixels());
        }
        device_->SetTexture(0, nullptr);
        return frames;
    };
    const auto reference = render(1, &raster::ScalarKernels());
    // Whole lists of three frames are compared, so a fault that appears only in a later frame or
    // with the overfull queue is found too.
    for (int bands : {2, 3, 4, 7})
        EXPECT_EQ(render(bands, nullptr), reference) << bands << " bands";
    EXPECT_EQ(render(0, nullptr), reference) << "threads chosen by the device";
}

// The device wakes its band workers only for queues whose last measured cost per pixel says they
// are heavy: the first queue, light queues and light queues after heavy ones are drawn on the
// calling thread, and a heavy queue after the first is drawn with workers.
TEST_F(D3DDeviceTest, OnlyHeavyQueuesAreDrawnWithTheBandWorkers) {
    // The workers are shared, and ThreadedRuns only gives a running count, so the test looks at
    // whether it changes across a frame and not at its value.
    raster::BandWorkers& workers = raster::BandWorkers::Shared();
    if (workers.MaxThreads() < 2) GTEST_SKIP() << "one core: the device never uses workers";
    const int w = 256, h = 256;
    MakeDevice(w, h);
    SurfacePtr texture = Texture(32, 32, [](int x, int y) {
        return 0x80000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8;
    });
    // A corner of 16 x 16 pixels: light even at the heavy queue's cost per pixel in a sanitizer
    // build, many times slower than a plain one.
    auto light = [&] {
        D3DRECT corner;
        corner.x2 = 16;
        corner.y2 = 16;
        device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
    };
    // Two hundred blended, filtered quads over the whole target: tens of milliseconds in one
    // thread on any machine this runs on.
    auto heavy = [&] {
        device_->SetTexture(0, texture.get());
        Linear(true);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        // Each quad covers all 65,536 pixels, so the queue writes about 13 million. A texture of
        // 32 texels stretched to 256 pixels also makes every quad go through the filter.
        for (int i = 0; i < 200; ++i) {
            const D3DTLVERTEX quad[4] = {Vertex(-0.5f, -0.5f, 0xFFFFFFFF, 0, 0),
                                         Vertex(-0.5f, h - 0.5f, 0xFFFFFFFF, 0, 1),
                                         Vertex(w - 0.5f, -0.5f, 0xFFFFFFFF, 1, 0),
                                         Vertex(w - 0.5f, h - 0.5f, 0xFFFFFFFF, 1, 1)};
            device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
        }
        device_->SetTexture(0, nullptr);
    };
    // The order of the rows matters: each queue is judged by the cost measured on the one before
    // it, so a row moved elsewhere would need another expected value.
    const struct {
        const char* what;
        std::function<void()> frame;
        int threaded; // -1: either (judged by a light queue's cost per pixel)
    } cases[] = {
            {"the first queue, heavy but not yet measured", heavy, 0},
            {"a heavy queue after a heavy one", heavy, 1},
            {"a light queue after a heavy one", light, 0},
            {"a light queue after a light one", light, 0},
            {"a heavy queue after a light one", heavy, -1},
            {"a heavy queue measured again", heavy, 1},
    };
    for (const auto& c : cases) {
        const unsigned before = workers.ThreadedRuns();
        c.frame();
        // The drawing has to be finished before the counter is read again, as the frame may so far
        // only have filled the queue.
        device_->FinishQueue();
        // The undecided row has still been drawn by now. Its measured cost is what lets the last
        // row expect workers.
        if (c.threaded < 0) continue;
        EXPECT_EQ(workers.ThreadedRuns() != before, c.threaded == 1) << c.what;
    }
}
