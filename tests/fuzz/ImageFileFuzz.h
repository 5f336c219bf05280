#pragma once
// The body every image-file fuzz target shares: the input becomes a file, one reader reads it,
// and what it returns must be a whole image inside the layer's size limits.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/render/ImageLib.h"
#include "tests/fuzz/FuzzFolder.h"

namespace imagefuzz {

inline int ReadAsFile(const uint8_t* data, size_t size, const char* extension,
                      Dovra::ImageLib::ImagePtr (*reader)(const std::string&)) {
    static const std::string path =
            fuzzfolder::File("image_fuzz", std::string("input") + extension);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    Dovra::ImageLib::ImagePtr image = reader(path);
    if (image) {
        if (image->width <= 0 || image->height <= 0 || !image->pixels ||
            image->PixelCount() > Dovra::ImageLib::kMaxPixels)
            std::abort();
        // Every pixel is readable (the address sanitizer checks the whole array).
        volatile uint32_t sum = 0;
        for (size_t i = 0; i < image->PixelCount(); ++i) sum = sum + image->pixels[i];
    } else if (Dovra::ImageLib::ErrorText().empty()) {
        std::abort(); // a failure always says why
    }
    return 0;
}

} // namespace imagefuzz
