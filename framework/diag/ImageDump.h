#pragma once
// The image dump (Shift+F11): every live image written as a PNG of its pixels and a 64 × 64 JPEG
// thumbnail into the data folder's "_dump", with a page "imagelist.html" listing each image's
// bytes by representation, largest image first.
//
// Rules kept here:
// - The folder is removed with everything in it and made again; a removal the system has not
//   finished yet is waited for in steps of 100 ms, at most a second.
// - The page's lines end in CR LF. Rows are sorted by their total, largest first; equal totals
//   keep the walk order of the live-image set. Row i writes "img%04d.png" and "thumb%04d.jpg".
// - Byte figures (N = width × height): pixel array 4N; palette with indices N + 1024; surface of
//   a DDImage 4N; texture record its own byte count; native alpha 1024 for a palettised image,
//   else 4N; each run-length table N. Sums are kept in 64 bits.
// - The thumbnail samples the image at the centres of a 64 × 64 grid: source column
//   ⌊⌊(x + 0.5) × width⌋ / 64⌋ (the product truncated first), rows alike; the aspect ratio is not
//   kept and alpha is dropped.
// - The display's lock is held from the walk until the last image's files are written, so no
//   listed image goes away meanwhile. Failures (page, PNG, JPEG) are skipped silently; an image
//   without pixels (zero size, or a surface that cannot be read) gets a black thumbnail and no PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace Dovra {

class DovraAppBase;
class MemoryImage;

// The seven byte figures of one image and its texture record's label.
struct ImageDumpFigures {
    int64_t bits = 0;
    int64_t palettized = 0;
    int64_t surface = 0;
    int64_t texture = 0;
    int64_t nativeAlpha = 0;
    int64_t rlAlpha = 0;
    int64_t rlAdditive = 0;
    bool hasTexture = false;
    int textureFormat = 0;
    int64_t Total() const {
        return bits + palettized + surface + texture + nativeAlpha + rlAlpha + rlAdditive;
    }
};

ImageDumpFigures MeasureDumpedImage(const MemoryImage& image);

// The source index the thumbnail's column (or row) k samples in a side of the given size.
int ThumbnailSourceIndex(int k, int size);
// Fills 64 × 64 pixels from the image's width × height pixels (black when there are none).
void FillThumbnail(const uint32_t* pixels, int width, int height, uint32_t* thumbnail);

// Writes the dump of the images in walk order into folder (ending in a separator); timeText is
// the header's date line, ending in a line feed.
void WriteImageDumpFiles(const std::vector<MemoryImage*>& images, const std::string& folder,
                         const std::string& timeText);

// Shift+F11: the dump of the application's live images into the data folder's "_dump".
void WriteImageDump(DovraAppBase& app);

} // namespace Dovra
