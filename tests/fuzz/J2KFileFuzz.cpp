// Reads arbitrary bytes as a JPEG 2000 codestream or JP2 file, through the codec library over
// OpenJPEG (when OpenJPEG is not installed every input fails cleanly).
#include "platform/j2kcodec/J2KCodec.h"
#include "tests/fuzz/ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool codec = [] {
        Dovra::ImageLib::LoadJ2KCodec();
        return true;
    }();
    (void)codec;
    return imagefuzz::ReadAsFile(data, size, ".j2k", &Dovra::ImageLib::LoadJ2K);
}
