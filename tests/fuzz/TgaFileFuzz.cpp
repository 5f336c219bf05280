// Reads arbitrary bytes as a Targa file.
#include "tests/fuzz/ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return imagefuzz::ReadAsFile(data, size, ".tga", &Dovra::ImageLib::LoadTga);
}
