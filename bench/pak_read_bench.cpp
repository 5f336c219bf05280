// Reading every member of a 50 MB archive through the file helpers, beside reading the same bytes
// from loose files with plain read(2). Both sets are made at start in a temporary folder and
// removed at the end. Prints the ratio helpers / plain read.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/PakArchiveWriter.h"
#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"

namespace {

namespace fs = std::filesystem;

// Times reading the same generated files in two ways: as members of a mounted archive and as loose
// files on disk. Prepare writes the loose files, packs that very folder and mounts the result,
// leaving everything in one Fixture that both benchmarks read through gFixture. Both sides read in
// pieces of kChunk bytes, so the ratio compares the access paths and not the buffer sizes. CleanUp
// runs after the benchmarks, and main then prints the ratio from the times kept in the reporter.
constexpr size_t kMemberCount = 200;
constexpr size_t kMemberSize = 256 * 1024; // 200 x 256 KB = 50 MB
constexpr size_t kChunk = 64 * 1024;

// names and diskPaths run in parallel: entry i of each stands for the same bytes. The reader is
// kept here so that the archive stays mounted while the benchmarks run.
struct Fixture {
    fs::path folder;
    std::vector<std::string> names;     // member names, as the game would ask for them
    std::vector<std::string> diskPaths; // the same bytes as loose files
    std::unique_ptr<Dovra::PakInterface> reader;
};

Fixture* gFixture = nullptr;

void Prepare() {
    auto* f = new Fixture;
    std::string pattern = (fs::temp_directory_path() / "pak-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::exit(1);
    }
    f->folder = pattern;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    std::vector<uint8_t> bytes(kMemberSize);
    for (size_t i = 0; i < kMemberCount; ++i) {
        for (uint8_t& b : bytes) {
            // A linear congruential generator modulo 2^64 with a fixed start, so every run gets
            // the same bytes. Its low bits repeat after short periods, so the top byte is taken.
            // The state carries on from file to file, which makes their contents differ.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<uint8_t>(state >> 56);
        }
        // Spreads the files over eight folders: i = 13 gives images/set5/tile13.png.
        const std::string relative =
                "images/set" + std::to_string(i % 8) + "/tile" + std::to_string(i) + ".png";
        const fs::path path = f->folder / "loose" / relative;
        fs::create_directories(path.parent_path());
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        std::string name = relative;
        // Members are asked for with backslashes, while the loose files keep the slashes the file
        // system needs.
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        f->names.push_back(name);
        f->diskPaths.push_back(path.string());
    }
    Dovra::PakArchiveWriter writer;
    const std::string archive = (f->folder / "data.pak").string();
    // Packs the loose folder itself, so both benchmarks read identical contents. The message below
    // takes its reason from the writer.
    if (!writer.AddFolder((f->folder / "loose").string()) || !writer.Write(archive)) {
        std::fprintf(stderr, "cannot make the archive: %s\n", writer.ErrorText().c_str());
        std::exit(1);
    }
    f->reader = std::make_unique<Dovra::PakInterface>();
    if (!f->reader->MountArchive(archive)) {
        std::fprintf(stderr, "cannot mount the archive\n");
        std::exit(1);
    }
    gFixture = f;
}

void CleanUp() {
    if (gFixture) {
        // The reader is released before the folder is deleted, so the archive is no longer mounted
        // when its file goes. Clearing gFixture makes a second call do nothing.
        gFixture->reader.reset();
        std::error_code ec;
        fs::remove_all(gFixture->folder, ec);
        delete gFixture;
        gFixture = nullptr;
    }
}

void BM_HelpersReadEveryMember(benchmark::State& state) {
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        for (const std::string& name : gFixture->names) {
            Dovra::PakFile* file = Dovra::PakOpen(name.c_str(), "rb");
            // A 256 KB member takes four full chunks and a fifth read that returns 0 and ends the
            // loop. Opening and closing are part of the measured time.
            while (Dovra::PakRead(chunk.data(), 1, chunk.size(), file) > 0) {
                benchmark::DoNotOptimize(chunk.data());
            }
            Dovra::PakClose(file);
        }
    }
    // One iteration reads 200 x 262144 = 52428800 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemberCount * kMemberSize));
}
BENCHMARK(BM_HelpersReadEveryMember)->Unit(benchmark::kMillisecond);

// Mirrors the helpers' loop with the same chunk size and the same order of files, opening and
// closing each one within the timing.
void BM_PlainReadEveryFile(benchmark::State& state) {
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        for (const std::string& path : gFixture->diskPaths) {
            int fd = ::open(path.c_str(), O_RDONLY);
            while (::read(fd, chunk.data(), chunk.size()) > 0) {
                benchmark::DoNotOptimize(chunk.data());
            }
            ::close(fd);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemberCount * kMemberSize));
}
BENCHMARK(BM_PlainReadEveryFile)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of each benchmark so the ratio can be printed at the end.

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Prepare();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    CleanUp();
    const auto helpers = reporter.seconds.find("BM_HelpersReadEveryMember");
    const auto plain = reporter.seconds.find("BM_PlainReadEveryFile");
    // If a command-line filter left out either benchmark, its name is not found and no ratio is
    // printed; the last test prevents a division by zero.
    if (helpers != reporter.seconds.end() && plain != reporter.seconds.end() && plain->second > 0) {
        std::printf("ratio archive helpers / plain read: %.2fx (aim: within 1.20x)\n",
                    helpers->second / plain->second);
    }
    benchmark::Shutdown();
    return 0;
}
