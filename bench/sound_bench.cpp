// The sound hot paths. Mixing: 32 playing voices (mono and stereo, 11025 to 48000 frames per
// second, so nearly all are resampled) for 10 s of output through the mixer, with the SSE2 and the
// AVX2 kernels; printed as a share of one core (time / 10 s). Decoding: an Ogg Vorbis file made at
// start (oggenc, from a generated tone) loaded into a sound id through our loader, beside the
// same file decoded by libvorbisidec directly into memory; printed as the ratio ours / direct.
#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "framework/core/DSoundManager.h"
#include "platform/dsound/Mixer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kVoices = 32;
constexpr int kSeconds = 10;
constexpr int kPull = 1024;

// The mixer is handed raw pointers to these sources, so they have to live as long as it plays
// them. Holding each one through unique_ptr keeps its address fixed while the vector grows.
struct MixFixture {
    std::unique_ptr<dsound::Mixer> mixer;
    std::vector<std::unique_ptr<dsound::VoiceSource>> sources;
};

MixFixture* MakeMixFixture() {
    auto* f = new MixFixture;
    f->mixer = std::make_unique<dsound::Mixer>();
    const int rates[] = {11025, 22050, 44100, 32000, 48000, 22050, 16000, 24000};
    for (int v = 0; v < kVoices; ++v) {
        const int rate = rates[v % 8];
        // Every fourth voice is stereo. With eight rates in the table these are entries 3 and 7,
        // so the stereo voices run at 32000 and 24000 and the mono voices at the other rates.
        const int channels = v % 4 == 3 ? 2 : 1;
        // The 777 * v term gives each voice its own length, so the loops do not wrap together:
        // voice 0 has 5512 frames, voice 31 has 12000 + 24087 = 36087.
        const int frames = rate / 2 + 777 * v; // about half a second, looped
        std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
        for (size_t i = 0; i < pcm.size(); ++i) {
            pcm[i] = static_cast<int16_t>(3000 * std::sin(0.01 * (v + 1) * static_cast<double>(i)));
        }
        auto source = std::make_unique<dsound::VoiceSource>();
        // The length is in bytes, hence two per sample; for stereo, pcm.size() already counts both
        // channels.
        source->Replace(dsound::PcmBlock::FromPcm(reinterpret_cast<const uint8_t*>(pcm.data()),
                                                  pcm.size() * 2, channels, 16));
        const int voice = f->mixer->AcquireVoice();
        f->mixer->SetSource(voice, source.get());
        f->mixer->SetRate(voice, static_cast<uint32_t>(rate));
        f->mixer->SetGains(voice, 0.3f, 0.25f);
        f->mixer->Play(voice, true);
        f->sources.push_back(std::move(source));
    }
    return f;
}

void MixTenSeconds(benchmark::State& state, const dsound::MixKernels* kernels) {
    // The AVX2 kernels come as a pointer that may be null, so this test must precede the
    // dereference in the loop.
    if (kernels == nullptr) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    // Built once, on the first call that gets past the null test, and outside the timed loop. Both
    // kernels and every repeated call of the benchmark share it, so the voices carry on from where
    // the previous call left them.
    static MixFixture* fixture = MakeMixFixture();
    std::vector<int16_t> out(kPull * 2);
    // Integer division rounds down to whole pulls, so up to 1023 frames of the ten seconds are
    // left out.
    const int pulls = dsound::Mixer::kDeviceRate * kSeconds / kPull;
    for (auto _ : state) {
        for (int i = 0; i < pulls; ++i) {
            fixture->mixer->MixWith(*kernels, out.data(), kPull);
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Mix32Voices10s_Sse2(benchmark::State& state) {
    MixTenSeconds(state, &dsound::Sse2MixKernels());
}
void BM_Mix32Voices10s_Avx2(benchmark::State& state) {
    MixTenSeconds(state, dsound::Avx2MixKernels());
}
BENCHMARK(BM_Mix32Voices10s_Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32Voices10s_Avx2)->Unit(benchmark::kMillisecond);

// ---- Ogg decoding ----

std::string gOggPath;
fs::path gFolder;

bool MakeOgg() {
    std::string pattern = (fs::temp_directory_path() / "sound-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable and afterwards
    // holds the real folder name.
    if (!mkdtemp(pattern.data())) return false;
    gFolder = pattern;
    const int rate = 44100, frames = rate * 10;
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        // The two sines together peak at 6500, well inside the 16-bit range.
        pcm[2 * i + 1] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 660.0 * i / rate) +
                                              500 * std::sin(0.37 * i));
    }
    const std::string wav = (gFolder / "tone.wav").string();
    std::FILE* out = std::fopen(wav.c_str(), "wb");
    if (!out) return false;
    // These helpers write the bytes as they lie in memory, which is the little-endian order WAV
    // needs on x86.
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, out); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, out); };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, out);
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the format chunk, 8 of
    // the data chunk's header, then the samples.
    u32(bytes + 36);
    std::fwrite("WAVEfmt ", 1, 8, out);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    // Bytes per second: 44100 frames of 4 bytes each, two channels of 16 bits.
    u32(rate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, out);
    u32(bytes);
    std::fwrite(pcm.data(), 1, bytes, out);
    // Closing flushes the samples to disk, which must happen before oggenc reads the file.
    std::fclose(out);
    gOggPath = (gFolder / "tone.ogg").string();
    const std::string command = "oggenc -Q -q 4 -o '" + gOggPath + "' '" + wav + "'";
    return std::system(command.c_str()) == 0;
}

void BM_OggDecode_Direct(benchmark::State& state) {
    for (auto _ : state) {
        FILE* f = std::fopen(gOggPath.c_str(), "rb");
        OggVorbis_File vf;
        // After a successful ov_open the file belongs to vf, and ov_clear below closes it, so
        // there is no fclose here.
        if (!f || ov_open(f, &vf, nullptr, 0) != 0) {
            state.SkipWithError("cannot open the Ogg file");
            return;
        }
        const ogg_int64_t frames = ov_pcm_total(&vf, -1);
        std::vector<char> pcm(static_cast<size_t>(frames) * ov_info(&vf, -1)->channels * 2);
        size_t filled = 0;
        int section = 0;
        long n;
        // ov_read hands out only a small piece per call, so the loop advances through the buffer
        // until it is full. A return of 0 (end of file) or a negative error also ends it.
        while (filled < pcm.size() &&
               (n = ov_read(&vf, pcm.data() + filled, static_cast<int>(pcm.size() - filled),
                            &section)) > 0) {
            filled += static_cast<size_t>(n);
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_OggDecode_Loader(benchmark::State& state) {
    // A window makes the manager create its DirectSound, so the load fills a real buffer.
    Dovra::DSoundManager manager(reinterpret_cast<win32::HWND>(uintptr_t{0x10}), false);
    const std::string name = gOggPath.substr(0, gOggPath.size() - 4);
    for (auto _ : state) {
        // Opening the file is inside the timed loop here as in the direct version, so the ratio
        // compares like with like.
        if (!manager.LoadOgg(1, name + ".ogg")) {
            state.SkipWithError("the loader failed");
            return;
        }
    }
}

BENCHMARK(BM_OggDecode_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggDecode_Loader)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("TOVINA_HOST", "headless", 1);
    if (!MakeOgg()) {
        std::fprintf(stderr, "cannot make the Ogg input (is oggenc installed?)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_Mix32Voices10s_Sse2", "BM_Mix32Voices10s_Avx2"}) {
        // A benchmark that was filtered out has no entry. Testing with count first also keeps
        // operator[] from inserting a zero.
        if (reporter.seconds.count(name)) {
            std::printf("%s: %.3f%% of one core (aim: under 0.5%%)\n", name,
                        100.0 * reporter.seconds[name] / kSeconds);
        }
    }
    if (reporter.seconds.count("BM_OggDecode_Direct") &&
        reporter.seconds.count("BM_OggDecode_Loader")) {
        std::printf("Ogg decoding, loader / libvorbisidec directly: %.3fx (aim: within 1.05x)\n",
                    reporter.seconds["BM_OggDecode_Loader"] /
                            reporter.seconds["BM_OggDecode_Direct"]);
    }
    // The error_code overload keeps a failed clean-up from throwing.
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
    return 0;
}
