// Decoding a set of PNG and JPEG files through our image loader beside libpng and libjpeg called
// directly on the same files in the same run, and GIF files through our decoder. The files are
// written at start into a temporary folder (PNG and JPEG by our writers, GIF by a small LZW encoder
// here) and removed at the end. Prints our time over the library's and each path's Mpixels/s.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "bench/RatioReporter.h"
#include "framework/render/ImageLib.h"

namespace {

namespace fs = std::filesystem;
using Dovra::ImageLib::Image;

// Prepare generates a fixed set of pictures, writes each as PNG, JPEG and GIF, and publishes the
// paths through gFixture. Each timed function then decodes the whole set of one format per
// iteration, so their times cover equal numbers of pixels. The direct libpng and libjpeg loops are
// the yardstick for the loader. main has to call Prepare before the benchmarks and CleanUp after
// them; the ratios come from times the reporter has kept, so they can be printed once the files
// are gone.
constexpr int kFiles = 6;
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// The three lists run in parallel: entry i of each is the same picture in another format.
struct Fixture {
    fs::path folder;
    std::vector<std::string> png, jpeg, gif;
};

// Null until Prepare has finished. It owns the fixture, which CleanUp deletes, so no benchmark may
// run after that.
Fixture* gFixture = nullptr;

// A picture with smooth areas, edges and some noise, like game art.
void Picture(Image& im, int seed) {
    im.Allocate(kWidth, kHeight);
    // The generator starts from the seed alone, so every run decodes the same pictures. The + 1
    // keeps seed 0 from starting at zero.
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1103515245u + 12345u;
            // Takes bits 28 to 30, giving 0 to 7. The high bits are used because the low bits of
            // such a generator repeat after short periods.
            const uint32_t noise = (state >> 28) & 7;
            // A disc of radius 90 about the picture's centre (200, 150): opaque inside, while
            // outside alpha climbs along the diagonals and wraps at 256.
            const bool inside = ((x - 200) * (x - 200) + (y - 150) * (y - 150)) < 90 * 90;
            const uint32_t a = inside ? 255 : uint32_t((x + y + seed) % 256);
            // With seed 0, the pixel (10, 20) lies outside the disc: alpha 30, red 10, green 40
            // plus noise, blue 0xC0.
            im.pixels[size_t(y) * kWidth + size_t(x)] =
                    a << 24 | uint32_t((x + seed * 9) & 0xFF) << 16 |
                    uint32_t((y * 2 + noise) & 0xFF) << 8 | (inside ? 0x30 + noise : 0xC0);
        }
}

// A GIF of the picture's colours reduced to 6 × 6 × 6 levels, compressed with real LZW.
std::vector<uint8_t> GifOf(const Image& im) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](int v) {
        // GIF stores its 16-bit numbers low byte first: 400 goes out as 0x90, 0x01.
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    put16(im.width);
    put16(im.height);
    // The flags announce a global colour table of 256 entries, so exactly 256 triples must follow.
    out.insert(out.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i) {
        // Only 216 entries are colours; the rest are black padding. Index 100 gives the levels 2,
        // 4, 4 and so the colour (102, 204, 204).
        const int c = i < 216 ? i : 0;
        out.insert(out.end(), {uint8_t(c / 36 * 51), uint8_t(c / 6 % 6 * 51), uint8_t(c % 6 * 51)});
    }
    out.push_back(',');
    put16(0);
    put16(0);
    put16(im.width);
    put16(im.height);
    // No local colour table and no interlacing: the rows follow in order and use the global table.
    out.push_back(0);
    // The minimum code size. With 8, codes 0 to 255 are colours, 256 clears the table and 257 ends
    // the data, hence the first free code 258 and the starting width of 9 bits.
    out.push_back(8);
    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0, size = 9, next = 258;
    // Packs codes from the lowest bit up, as GIF requires. At most 7 bits are left over from the
    // call before, so with a 12-bit code 19 of the 32 are in use.
    auto emit = [&](int code) {
        bits |= uint32_t(code) << count;
        count += size;
        while (count >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    // Maps a known string plus one more colour to its code. The key is unique because the colour
    // index stays below 216 and so fits the low 8 bits.
    std::unordered_map<int, int> table;
    emit(256);
    int prefix = -1;
    for (size_t i = 0; i < im.PixelCount(); ++i) {
        const uint32_t p = im.pixels[i];
        // Dividing by 43 brings 0 to 255 down to 0 to 5, so the index is at most 180 + 30 + 5 =
        // 215.
        const int c =
                int(((p >> 16) & 0xFF) / 43 * 36 + ((p >> 8) & 0xFF) / 43 * 6 + (p & 0xFF) / 43);
        if (prefix < 0) {
            prefix = c;
            continue;
        }
        // While the longer string is already known, nothing is written and the match just grows.
        auto found = table.find(prefix << 8 | c);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            table[prefix << 8 | c] = next++;
            // The decoder adds each entry one code later than the encoder, so the width grows only
            // after code 512 has been given out and next is 513, not at 512. Twelve bits is the
            // format's limit.
            if (next > (1 << size) && size < 12) ++size;
        } else {
            // The table is full. The clear code must still go out at the old width, before size
            // falls back to 9.
            emit(256);
            table.clear();
            next = 258;
            size = 9;
        }
        prefix = c;
    }
    // The last match is still pending when the pixels run out. This needs a picture of at least
    // one pixel, since prefix would otherwise still be -1.
    emit(prefix);
    emit(257);
    if (count > 0) data.push_back(uint8_t(bits));
    // GIF carries its data in blocks of at most 255 bytes, each led by its length: 600 bytes
    // become 255, 255 and 90. The zero after the loop ends the list.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

void Prepare() {
    auto* f = new Fixture;
    std::string pattern = (fs::temp_directory_path() / "image-bench-XXXXXX").string();
    // mkdtemp replaces the six X in place, so afterwards pattern holds the path of the new folder.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::exit(1);
    }
    f->folder = pattern;
    for (int i = 0; i < kFiles; ++i) {
        Image im;
        Picture(im, i);
        const std::string base = (f->folder / ("picture" + std::to_string(i))).string();
        if (!Dovra::ImageLib::SavePng(base + ".png", im) ||
            !Dovra::ImageLib::SaveJpeg(base + ".jpg", im)) {
            std::fprintf(stderr, "cannot write the pictures\n");
            std::exit(1);
        }
        const std::vector<uint8_t> gif = GifOf(im);
        std::FILE* out = std::fopen((base + ".gif").c_str(), "wb");
        std::fwrite(gif.data(), 1, gif.size(), out);
        std::fclose(out);
        f->png.push_back(base + ".png");
        f->jpeg.push_back(base + ".jpg");
        f->gif.push_back(base + ".gif");
    }
    gFixture = f;
}

void CleanUp() {
    std::error_code ignored;
    // The overload taking an error code does not throw when the folder cannot be removed.
    fs::remove_all(gFixture->folder, ignored);
    delete gFixture;
}

void Count(benchmark::State& state) {
    // Counts pixels as items: 6 x 400 x 300 = 720,000 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles * kWidth * kHeight);
}

void BM_OurPng(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& path : gFixture->png) {
            auto im = Dovra::ImageLib::LoadPng(path);
            benchmark::DoNotOptimize(im);
        }
    Count(state);
}

// libpng on a stdio file with the same transformations, into one array.
void BM_LibpngDirect(benchmark::State& state) {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    std::vector<png_bytep> rows(kHeight);
    // libpng wants one pointer per row; these all point into the single array, which is allocated
    // once, outside the timing.
    for (int y = 0; y < kHeight; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(&pixels[size_t(y) * kWidth]);
    for (auto _ : state)
        for (const std::string& path : gFixture->png) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            png_structp png =
                    png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            // libpng reports errors by jumping back here, so this has to stand before the first
            // reading call. Aborting keeps a failed decode from being timed.
            if (setjmp(png_jmpbuf(png))) std::abort();
            png_init_io(png, file);
            png_read_info(png, info);
            png_set_expand(png);
            // Adds an opaque fourth byte to pictures stored without alpha. Together with the BGR
            // order below, each pixel reads as 0xAARRGGBB on a little-endian machine.
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_set_gray_to_rgb(png);
            png_set_bgr(png);
            // Has to follow the transformations and precede the reading, as it makes libpng apply
            // them to the row layout.
            png_read_update_info(png, info);
            png_read_image(png, rows.data());
            png_read_end(png, nullptr);
            png_destroy_read_struct(&png, &info, nullptr);
            std::fclose(file);
            benchmark::DoNotOptimize(pixels.data());
        }
    Count(state);
}

void BM_OurJpeg(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& path : gFixture->jpeg) {
            auto im = Dovra::ImageLib::LoadJpeg(path);
            benchmark::DoNotOptimize(im);
        }
    Count(state);
}

// libjpeg on a stdio file with its default output (RGB), one row at a time.
void BM_LibjpegDirect(benchmark::State& state) {
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (auto _ : state)
        for (const std::string& path : gFixture->jpeg) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            jpeg_decompress_struct info;
            jpeg_error_mgr errors;
            // The error manager must be in place before the decompressor is created, because
            // creating it can already report an error.
            info.err = jpeg_std_error(&errors);
            jpeg_create_decompress(&info);
            jpeg_stdio_src(&info, file);
            jpeg_read_header(&info, TRUE);
            jpeg_start_decompress(&info);
            // jpeg_read_scanlines moves output_scanline on by itself. Each row overwrites the one
            // before, so the decoded picture is not kept.
            while (info.output_scanline < info.output_height) {
                JSAMPROW r = row.data();
                jpeg_read_scanlines(&info, &r, 1);
            }
            jpeg_finish_decompress(&info);
            jpeg_destroy_decompress(&info);
            std::fclose(file);
            benchmark::DoNotOptimize(row.data());
        }
    Count(state);
}

void BM_OurGif(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& path : gFixture->gif) {
            auto im = Dovra::ImageLib::LoadGif(path);
            benchmark::DoNotOptimize(im);
        }
    Count(state);
}

BENCHMARK(BM_OurPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurGif)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Prepare();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    CleanUp();
    // Gives 0 for a benchmark without a recorded time, which the callers take as a sign to print
    // nothing.
    auto seconds = [&](const char* name) {
        auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    // Megapixels per iteration, 0.72 here; a time of 10 ms would print as 72 Mpixels/s.
    const double pixels = double(kFiles) * kWidth * kHeight / 1e6;
    auto ratio = [&](const char* label, const char* ours, const char* theirs) {
        if (seconds(ours) > 0 && seconds(theirs) > 0)
            std::printf("%s: our loader / library directly = %.2fx (aim: within 1.10x)\n", label,
                        seconds(ours) / seconds(theirs));
    };
    ratio("PNG", "BM_OurPng", "BM_LibpngDirect");
    ratio("JPEG", "BM_OurJpeg", "BM_LibjpegDirect");
    for (const char* name : {"BM_OurPng", "BM_OurJpeg", "BM_OurGif"})
        if (seconds(name) > 0)
            std::printf("%s: %.1f Mpixels/s\n", name + 3, pixels / seconds(name));
    benchmark::Shutdown();
    return 0;
}
