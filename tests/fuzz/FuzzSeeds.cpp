// Writes the natural seeds of the fuzz targets that are not files of the tree into the folder
// given, one sub-folder per target: a demo file with a product version, markers and a command
// stream, laid out by the demo writer itself; small JPEG 2000 codestreams (grey and RGBA); JPEG
// streams of many progressive scans and of a baseline scan without its end marker.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/diag/DemoFile.h"
#include "tests/render/J2KCodestream.h"
#include "tests/render/JpegStream.h"

namespace {

bool MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "fuzz_seeds: cannot make %s: %s\n", folder.c_str(),
                     error.message().c_str());
    }
    return !error;
}

bool WriteSeed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "demo_file_fuzz";
    const std::filesystem::path j2k = std::filesystem::path(argv[1]) / "j2k_file_fuzz";
    const std::filesystem::path jpeg = std::filesystem::path(argv[1]) / "jpeg_file_fuzz";
    if (!MakeFolder(folder) || !MakeFolder(j2k) || !MakeFolder(jpeg)) return 1;
    if (!WriteSeed(j2k / "grey.j2k", j2ktest::EmptyCodestream(33, 7, 1, 8)) ||
        !WriteSeed(j2k / "rgba16.j2k", j2ktest::EmptyCodestream(64, 48, 4, 16)) ||
        !WriteSeed(jpeg / "progressive.jpg", jpegtest::EmptyScans(33, 7, 3, 12)) ||
        !WriteSeed(jpeg / "cut.jpg", jpegtest::EmptyScans(40, 24, 1, 1, false, false))) {
        return 1;
    }
    // The version demo_file_fuzz expects, two markers and a short stream of command bytes.
    Dovra::DemoFile demo;
    demo.seed = 12345;
    demo.productVersion = "1.0";
    demo.markers = {{"start", 0}, {"level two", 120}};
    demo.lastUpdate = 240;
    demo.stream = {0x01, 0x00, 0x00, 0x00, 0x85, 0x12, 0x40, 0x03, 0x7F, 0xC0, 0x00, 0x21};
    const std::string path = (folder / "recorded.dmo").string();
    if (!Dovra::WriteDemoFileTo(path, demo)) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
