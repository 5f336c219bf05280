// The Direct3D path's speed, which is the game's frame rate. In one run:
//  - a game-like 800 x 600 frame (a full-screen background, 200 alpha sprites of 64 x 64, 40
//    rotated and scaled, 20 additive, 300 small text quads) through the 3D path (one band, and
//    four bands on four threads), the same frame through the 2D path, and memcpy of the frame;
//  - the device's fills: the plain axis-aligned alpha quad (the span path) beside memcpy, and the
//    textured, bilinear, blended fill of a rotated quad, on one thread and on four, back to back
//    and after building a frame.
// Prints the figures and ratios at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "bench/BlitSource.h"
#include "bench/RatioReporter.h"
#include "framework/core/DovraAppBase.h"
#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/Graphics.h"
#include "platform/ddraw/Adapter.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/Direct3DDevice.h"
#include "platform/host/HeadlessHost.h"

using namespace Dovra;
using namespace ddraw;

namespace {

constexpr int kW = bench::kFrameWidth;
constexpr int kH = bench::kFrameHeight;
constexpr int64_t kPixels = bench::kFramePixels;

win32::HWND FakeWindow() {
    static int window;
    return reinterpret_cast<win32::HWND>(&window);
}

void PrepareHost() {
    static bool ready = [] {
        host::Headless()->Reset();
        host::DesktopMode mode;
        mode.width = 1024;
        mode.height = 768;
        mode.bitsPerPixel = 32;
        host::Headless()->SetDesktop(mode, false);
        return true;
    }();
    (void)ready;
}

// Sprites with soft edges (alpha falling off from the centre), as the game's art has.
void MakeSprite(MemoryImage& im, int w, int h, uint32_t tint) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            const double r = std::sqrt(dx * dx + dy * dy) * 2;
            const uint32_t a = r >= 1 ? 0 : (r < 0.7 ? 255 : uint32_t((1 - r) / 0.3 * 255));
            px.push_back(a << 24 | ((tint + uint32_t(x * 3 + y * 5)) & 0xFFFFFF));
        }
    im.SetPixels(px.data(), w, h, true);
}

// A 16 x 8 grid of 8 x 12 glyph cells with anti-aliased strokes.
void MakeFont(MemoryImage& im) {
    std::vector<uint32_t> px(128 * 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            const int cx = x % 8, cy = y % 12, glyph = (y / 12) * 16 + x / 8;
            const bool stroke = ((cx + glyph) % 5 == 0) || ((cy * 3 + glyph) % 7 == 0);
            px[size_t(y * 128 + x)] = (stroke ? 0xFFu : 0x00u) << 24 | 0xFFFFFF;
        }
    im.SetPixels(px.data(), 128, 96, true);
}

struct Frame {
    DovraAppBase app;
    std::unique_ptr<DDInterface> display;
    MemoryImage background, sprite, glow, font;
    std::vector<IntPoint> places;

    explicit Frame(bool use3D) : background(&app), sprite(&app), glow(&app), font(&app) {
        PrepareHost();
        app.screenWidth = kW;
        app.screenHeight = kH;
        app.adopt3DWhenAdvised = app.run3DTest = use3D;
        display = std::make_unique<DDInterface>(&app);
        display->is3D = use3D;
        if (display->Init(FakeWindow(), true, app.CurrentDisplaySettings()) != RESULT_OK ||
            display->is3D != use3D)
            std::fprintf(stderr, "display: %s\n", display->lastError.c_str());
        bench::MakeSource(background, kW, kH, 0);
        MakeSprite(sprite, 64, 64, 0x40A060);
        MakeSprite(glow, 64, 64, 0x806020);
        MakeFont(font);
        uint32_t s = 7;
        for (int i = 0; i < 600; ++i) {
            s = s * 1103515245u + 12345u;
            places.push_back({int((s >> 8) % (kW - 64)), int((s >> 20) % (kH - 64))});
        }
    }
    ~Frame() {
        background.FreeTexture();
        sprite.FreeTexture();
        glow.FreeTexture();
        font.FreeTexture();
        display.reset();
    }

    void Draw() {
        DDImage* screen = display->ScreenImage();
        const IntRect all(0, 0, kW, kH);
        Graphics g(screen);
        g.DrawImageAt(&background, 0, 0);
        for (int i = 0; i < 200; ++i)
            g.DrawImageAt(&sprite, places[size_t(i)].x, places[size_t(i)].y);
        for (int i = 0; i < 40; ++i) {
            Matrix3x3 m;
            m.PreTranslate(-32, -32);
            m.PreRotate(0.15f * float(i));
            m.PreScale(0.6f + 0.03f * float(i), 0.6f + 0.03f * float(i));
            const IntPoint p = places[size_t(200 + i)];
            screen->DrawImageTransformed(&sprite, float(p.x + 32), float(p.y + 32), m, all,
                                         RgbaColor::White, DrawMode::Normal, IntRect(0, 0, 64, 64),
                                         true);
        }
        g.SetDrawMode(DrawMode::Additive);
        for (int i = 0; i < 20; ++i)
            g.DrawImageAt(&glow, places[size_t(240 + i)].x, places[size_t(240 + i)].y);
        g.SetDrawMode(DrawMode::Normal);
        g.SetTintImages(true);
        g.SetColor(RgbaColor(255, 230, 180));
        for (int i = 0; i < 300; ++i) {
            const int glyph = i % 128;
            g.DrawImagePart(&font, 20 + (i % 60) * 12, 20 + (i / 60) * 16,
                            IntRect((glyph % 16) * 8, (glyph / 16) * 12, 8, 12));
        }
        g.SetTintImages(false);
        // The frame is finished: the device carries out its queue.
        if (display->is3D) display->d3d->Flush();
    }
};

// The device with this many bands, drawing every queue: a benchmark draws the same frame over
// and over, which the device would otherwise leave undrawn after the first.
void DrawEveryFrameWith(int bands) {
    ResetAdapter();
    Adapter().bands = bands;
    Adapter().redrawRepeats = true;
}

void SetRate(benchmark::State& state, int64_t pixels) {
    state.counters["Mpix/s"] = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kPixels), 1), b(size_t(kPixels), 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), size_t(kPixels) * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, kPixels);
}

void BM_Frame3D(benchmark::State& state) {
    DrawEveryFrameWith(int(state.range(0)));
    Frame frame(true);
    for (auto _ : state) frame.Draw();
    ResetAdapter();
}

void BM_Frame2D(benchmark::State& state) {
    ResetAdapter();
    Frame frame(false);
    for (auto _ : state) frame.Draw();
}

// The device alone on an 800 x 600 X8R8G8B8 target.
struct Fill {
    DirectDraw* dd = nullptr;
    DirectDrawSurface* target = nullptr;
    DirectDrawSurface* texture = nullptr;
    Direct3DDevice* device = nullptr;

    Fill() {
        PrepareHost();
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = kW;
        desc.dwHeight = kH;
        desc.ddpfPixelFormat = PixelFormatXRGB8888();
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        dd->CreateSurface(&desc, &target, nullptr);
        desc.dwWidth = 1024;
        desc.dwHeight = 1024;
        desc.ddpfPixelFormat = PixelFormatARGB8888();
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        dd->CreateSurface(&desc, &texture, nullptr);
        DDSURFACEDESC2 d;
        texture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        uint32_t s = 99;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x) {
                s = s * 1103515245u + 12345u;
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] =
                        ((x / 16 + y / 16) % 3 == 0 ? 0x00u : ((x / 16) % 2 ? 0xFFu : 0x90u))
                                << 24 |
                        (s >> 8);
            }
        texture->Unlock(nullptr);
        Direct3D* d3d = nullptr;
        dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d));
        d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device);
        d3d->Release();
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTexture(0, texture);
    }
    ~Fill() {
        device->SetTexture(0, nullptr);
        device->Release();
        texture->Release();
        target->Release();
        dd->Release();
    }
    // A quad over the target: unscaled and axis-aligned, or turned and scaled a little.
    void Draw(bool turned) {
        Queue(turned);
        device->FinishQueue();
    }
    // An 8 x 8 quad somewhere on the target.
    void Sprite(int n) {
        const float x = float(n * 37 % (kW - 8)), y = float(n * 53 % (kH - 8));
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        D3DTLVERTEX v[4];
        for (int k = 0; k < 4; ++k) {
            v[k].sx = x + corners[k][0] * 8 - 0.5f;
            v[k].sy = y + corners[k][1] * 8 - 0.5f;
            v[k].color = 0xFFFFFFFF;
            v[k].tu = corners[k][0] * 8 / 1024.0f;
            v[k].tv = corners[k][1] * 8 / 1024.0f;
        }
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    }
    void Queue(bool turned) {
        D3DTLVERTEX v[4];
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            float x = corners[k][0] * kW, y = corners[k][1] * kH;
            if (turned) {
                // 4 degrees about the centre, 8% larger: covers the whole target.
                const float cx = x - kW / 2.0f, cy = y - kH / 2.0f, c = 1.08f * std::cos(0.07f),
                            s = 1.08f * std::sin(0.07f);
                x = kW / 2.0f + cx * c - cy * s;
                y = kH / 2.0f + cx * s + cy * c;
            }
            v[k].sx = x - 0.5f;
            v[k].sy = y - 0.5f;
            v[k].color = 0xFFFFFFFF;
            v[k].tu = corners[k][0] * kW / 1024.0f;
            v[k].tv = corners[k][1] * kH / 1024.0f;
        }
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    }
};

void BM_AlphaQuadFill(benchmark::State& state) {
    DrawEveryFrameWith(1);
    Fill fill;
    fill.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    for (auto _ : state) fill.Draw(false);
    SetRate(state, kPixels);
    ResetAdapter();
}

// The processor time of every thread of the process, in seconds.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Besides the wall time, the processor time of all the threads a fill took ("all cpu"): with one
// band the calling thread's, with four the bands' work plus the hand-off; it does not count
// the time a thread waited for a core, which on a busy machine is most of what four bands lose.
// The fill's processor time of all threads per frame, by number of bands (for the summary).
std::map<int, double> allCpuSeconds;

void BM_BilinearFill(benchmark::State& state) {
    DrawEveryFrameWith(int(state.range(0)));
    Fill fill;
    fill.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    const double start = ProcessSeconds();
    for (auto _ : state) fill.Draw(true);
    const double allCpu = (ProcessSeconds() - start) / double(state.iterations());
    state.counters["all cpu us"] = benchmark::Counter(allCpu * 1e6);
    double& kept = allCpuSeconds[int(state.range(0))];
    kept = kept > 0 ? std::min(kept, allCpu) : allCpu;
    SetRate(state, kPixels);
    ResetAdapter();
}

// The fill as a game frame meets it: the quad is queued, the rest of the frame is built for a
// while (1.5 ms, long enough for idle workers to go back to sleep, a small sprite queued every
// 100 us), then the queue is carried out. The time is that of carrying it out alone, which is
// where the workers being awake or not shows.
void BM_BilinearFillAfterBuilding(benchmark::State& state) {
    DrawEveryFrameWith(int(state.range(0)));
    Fill fill;
    fill.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        fill.Queue(true);
        const Clock::time_point begun = Clock::now();
        for (int sprite = 1; sprite <= 15; ++sprite) {
            while (Clock::now() < begun + std::chrono::microseconds(100 * sprite)) {
            }
            fill.Sprite(sprite);
        }
        const Clock::time_point start = Clock::now();
        fill.device->FinishQueue();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    SetRate(state, kPixels);
    ResetAdapter();
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame3D)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Frame2D)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AlphaQuadFill)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BilinearFill)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BilinearFillAfterBuilding)
        ->Arg(1)
        ->Arg(4)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const char* name) {
        auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    const double memcpyTime = time("BM_Memcpy");
    const double frame3D = time("BM_Frame3D/1/real_time"),
                 frame3D4 = time("BM_Frame3D/4/real_time");
    const double frame2D = time("BM_Frame2D/real_time");
    const double quad = time("BM_AlphaQuadFill/real_time");
    const double bilinear = time("BM_BilinearFill/1/real_time");
    const double bilinear4 = time("BM_BilinearFill/4/real_time");
    if (memcpyTime > 0 && frame3D > 0 && frame2D > 0 && frame3D4 > 0 && quad > 0) {
        std::printf("\nGame-like 800x600 frame\n");
        std::printf("  3D path, one band        %8.0f us  %6.1f frames/s\n", frame3D * 1e6,
                    1 / frame3D);
        std::printf("  3D path, four bands      %8.0f us  %6.1f frames/s\n", frame3D4 * 1e6,
                    1 / frame3D4);
        std::printf("  2D path                  %8.0f us  %6.1f frames/s\n", frame2D * 1e6,
                    1 / frame2D);
        std::printf("  memcpy of the frame      %8.0f us\n", memcpyTime * 1e6);
        std::printf("  3D frame rate / 2D frame rate: one band %.2f, four bands %.2f\n",
                    frame2D / frame3D, frame2D / frame3D4);
        std::printf("  3D frame time / memcpy: one band %.1f, four bands %.1f\n",
                    frame3D / memcpyTime, frame3D4 / memcpyTime);
        std::printf("  alpha quad fill (span path) %5.0f Mpixels/s  time/memcpy %.2f\n",
                    double(kPixels) / quad / 1e6, quad / memcpyTime);
    }
    if (bilinear <= 0 || bilinear4 <= 0) return 0;
    const double built = time("BM_BilinearFillAfterBuilding/1/manual_time"),
                 built4 = time("BM_BilinearFillAfterBuilding/4/manual_time");
    std::printf("Bilinear blended fill of 800x600\n");
    if (built > 0 && built4 > 0)
        std::printf("  after building a frame: one band %.0f us, four bands %.0f us, speed-up "
                    "%.2f\n",
                    built * 1e6, built4 * 1e6, built / built4);
    std::printf("  one band                 %8.0f Mpixels/s\n", double(kPixels) / bilinear / 1e6);
    std::printf("  four bands               %8.0f Mpixels/s  speed-up %.2f\n",
                double(kPixels) / bilinear4 / 1e6, bilinear / bilinear4);
    // On a busy machine the wall time of four bands is mostly the time their threads wait for a
    // core; the processor time of all four against one band's says what they would reach with a
    // core each (the hand-off's spinning counted as work).
    const double cpu1 = reporter.cpuSeconds["BM_BilinearFill/1/real_time"];
    if (cpu1 > 0 && allCpuSeconds[4] > 0)
        std::printf("  one band %.0f us of processor time, four bands %.0f us in all threads: "
                    "%.2f of one band's, a speed-up of %.2f with a core each\n",
                    cpu1 * 1e6, allCpuSeconds[4] * 1e6, allCpuSeconds[4] / cpu1,
                    4 * cpu1 / allCpuSeconds[4]);
    return 0;
}
