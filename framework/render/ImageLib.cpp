// Choosing the reader by extension and merging a separate alpha image.
//
// The separate alpha image is searched under two names: the folder + "_" + the file name
// ("images\_logo.png" for "images\logo.png"), then the whole path + "_" ("images\logo_" finds
// "images\logo_.gif" when the path had no extension). Its lowest byte (the grey value) becomes
// the colour image's alpha when both have the same size.
#include "framework/render/ImageLib.h"

#include <array>
#include <optional>

#include "framework/render/ImageSizeWanted.h"

namespace Dovra::ImageLib {

bool AlphaImagesEnabled = true;
uint32_t AlphaImageColor = 0xFFFFFF;
bool J2KForceOpaque = true;

namespace {

thread_local std::string lastError;

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

struct Kind {
    const char* extension;
    ImagePtr (*reader)(const std::string&);
};

const std::array<Kind, 6> kKinds = {{{".tga", &LoadTga},
                                     {".jpg", &LoadJpeg},
                                     {".png", &LoadPng},
                                     {".gif", &LoadGif},
                                     {".j2k", &LoadJ2K},
                                     {".jp2", &LoadJ2K}}};

ImagePtr LoadByExtension(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    std::string base = path;
    std::string extension;
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        base = path.substr(0, dot);
        extension = path.substr(dot);
    }
    std::string reason;
    for (const Kind& kind : kKinds) {
        if (!extension.empty() && !EqualsIgnoringCase(extension, kind.extension)) continue;
        if (ImagePtr image = kind.reader(base + kind.extension)) return image;
        // A file of a size the caller will not take is the one found: no other kind is tried.
        if (ImageSizeWanted::CurrentMissed()) return nullptr;
        // The reason of a file that exists counts more than a missing one of another kind.
        if (reason.empty() || reason.rfind("cannot open", 0) == 0) reason = ErrorText();
    }
    Detail::Fail(reason.empty() ? "unknown image kind: " + path : reason);
    return nullptr;
}

} // namespace

bool Image::Allocate(int w, int h, bool zeroed) {
    if (!Detail::SizeAcceptable(w, h)) return false;
    const size_t count = size_t(w) * size_t(h);
    auto* memory = static_cast<uint32_t*>(zeroed ? std::calloc(count, 4) : std::malloc(count * 4));
    if (!memory) return false;
    pixels.reset(memory);
    width = w;
    height = h;
    return true;
}

ImagePtr LoadImageFile(const std::string& path, bool lookForAlpha) {
    ImagePtr image = LoadByExtension(path);
    const std::string colourError = ErrorText();
    ImagePtr alpha;
    if (AlphaImagesEnabled && lookForAlpha) {
        // Beside a colour image only an alpha image of its size is of use: another size is found
        // from the header and neither decoded nor looked for under the second name.
        std::optional<ImageSizeWanted> wanted;
        if (image) wanted.emplace(image->width, image->height);
        const size_t separator = path.find_last_of("\\/");
        const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
        alpha = LoadImageFile(path.substr(0, nameStart) + "_" + path.substr(nameStart), false);
        if (!alpha && !(wanted && wanted->Missed())) alpha = LoadImageFile(path + "_", false);
    }
    if (image && alpha) {
        if (image->width == alpha->width && image->height == alpha->height) {
            uint32_t* to = image->pixels.get();
            const uint32_t* from = alpha->pixels.get();
            for (size_t i = 0, n = image->PixelCount(); i < n; ++i)
                to[i] = (to[i] & 0x00FFFFFF) | (from[i] << 24);
        }
    } else if (alpha) {
        uint32_t* px = alpha->pixels.get();
        const uint32_t colour = AlphaImageColor & 0x00FFFFFF;
        for (size_t i = 0, n = alpha->PixelCount(); i < n; ++i) px[i] = (px[i] << 24) | colour;
        image = std::move(alpha);
    }
    if (image)
        Detail::ClearError();
    else
        Detail::Fail(colourError);
    return image;
}

const std::string& ErrorText() { return lastError; }

namespace Detail {

std::nullptr_t Fail(const std::string& text) {
    lastError = text;
    return nullptr;
}

void ClearError() { lastError.clear(); }

bool SizeAcceptable(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide &&
           uint64_t(w) * uint64_t(h) <= kMaxPixels;
}

const char* HeaderSizeProblem(int64_t w, int64_t h) {
    if (!SizeAcceptable(w, h)) return "size refused";
    if (!ImageSizeWanted::Matches(w, h)) return "size differs from its picture";
    return nullptr;
}

} // namespace Detail

} // namespace Dovra::ImageLib
