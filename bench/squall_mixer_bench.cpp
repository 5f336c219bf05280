// The sound library's load in play: all 32 channels the engine opens the library with, 30 sound
// effects (WAV samples at 22050 and 44100 frames per second, mono and stereo, all looping) and the
// music manager's two streams cross-fading every three seconds (fade-in and fade-out workers on
// the mixer's clock, the faded-out sample unloaded and loaded again), for 10 s of output pulled
// from the mixer as the device would. Printed as a share of one core (time / 10 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "engine/base/XmlAccess.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SquallDevice.h"
#include "platform/dsound/Mixer.h"
#include "platform/squall/Squall.h"
#include "platform/win32/Threads.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEngineChannels = 32;
constexpr int kSeconds = 10;
constexpr int kPull = 1024;

fs::path gFolder;

// A 16-bit WAV of a tone.
std::string WriteWave(const std::string& name, int rate, int channels, int frames, double hz) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<int16_t>(
                3000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / (rate * channels)));
    }
    const std::string path = (gFolder / name).string();
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    u32(bytes + 36);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    return path;
}

// The configuration's music part as the engine reads it: UTF-16 with the byte-order mark.
std::string WriteMusicConfig(const std::string& a, const std::string& b) {
    const std::string text = "<root><music><stream name=\"a\" path=\"" + a +
                             "\"/><stream name=\"b\" path=\"" + b + "\"/></music></root>";
    const std::string path = (gFolder / "cfg.xml").string();
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (char c : text) {
        out.put(c);
        out.put('\0');
    }
    return path;
}

void BM_EngineChannelsAndCrossFades10s(benchmark::State& state) {
    SquallDevice device;
    device.Init(nullptr);
    if (!SquallDevice::Ready()) {
        state.SkipWithError("the sound library did not open");
        return;
    }
    // The sound effects: each channel of its own sample, as the bank's sounds are.
    std::vector<int> samples;
    for (int c = 0; c < kEngineChannels - 2; ++c) {
        const int rate = c % 2 == 0 ? 22050 : 44100;
        const int channels = c % 5 == 4 ? 2 : 1;
        const std::string path = WriteWave("fx" + std::to_string(c) + ".wav", rate, channels,
                                           rate / 3 + 131 * c, 300.0 + 40 * c);
        samples.push_back(squall::SQUALL_Sample_LoadFile(path.c_str(), 0, nullptr));
        squall::SQUALL_Sample_PlayEx(samples.back(), 1, 1 + c % 3, 1, 0, 60, 44100, 20 + c);
    }
    std::unique_ptr<XmlDocument> config =
            XmlOpenFile(WriteMusicConfig(WriteWave("a.wav", 44100, 2, 44100 * 2, 220.0),
                                         WriteWave("b.wav", 44100, 2, 44100 * 2, 330.0))
                                .c_str());
    auto music = std::make_unique<MusicManager>();
    if (!config || !music->Load(config->selectSingleNode(u"root"))) {
        state.SkipWithError("the music configuration did not load");
        return;
    }
    music->Play("a");
    dsound::Mixer& mixer = dsound::Mixer::Instance();
    std::vector<int16_t> out(kPull * 2);
    const int pulls = dsound::Mixer::kDeviceRate * kSeconds / kPull;
    const int pullsPerSwitch = dsound::Mixer::kDeviceRate * 3 / kPull;
    bool onA = true;
    int sinceSwitch = 0;
    for (auto _ : state) {
        for (int i = 0; i < pulls; ++i) {
            mixer.Mix(out.data(), kPull);
            if (++sinceSwitch == pullsPerSwitch) {
                sinceSwitch = 0;
                onA = !onA;
                music->Play(onA ? "a" : "b");
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    music.reset();
    for (int sample : samples) {
        squall::SQUALL_Sample_Unload(sample);
    }
}
BENCHMARK(BM_EngineChannelsAndCrossFades10s)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("TOVINA_HOST", "headless", 1);
    // The engine's documents are read through the DOM layer, which this thread initialises for.
    win32::CoInitialize(nullptr);
    std::string pattern = (fs::temp_directory_path() / "squall-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return 1;
    }
    gFolder = pattern;
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* name = "BM_EngineChannelsAndCrossFades10s";
    if (reporter.seconds.count(name)) {
        std::printf("%s: %.3f%% of one core (aim: under 0.5%%)\n", name,
                    100.0 * reporter.seconds[name] / kSeconds);
    }
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
    return 0;
}
