// Reads arbitrary bytes as a JPEG file.
#include "tests/fuzz/ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return imagefuzz::ReadAsFile(data, size, ".jpg", &Dovra::ImageLib::LoadJpeg);
}
