// Reads arbitrary bytes as a PNG file.
#include "tests/fuzz/ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return imagefuzz::ReadAsFile(data, size, ".png", &Dovra::ImageLib::LoadPng);
}
