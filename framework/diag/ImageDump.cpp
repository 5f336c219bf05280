/*
 * Dumps the application's live images to disk as picture files, with an HTML table of the memory
 * each one takes. WriteImageDump remakes the folder, takes a snapshot of the live-image set and
 * passes it to WriteImageDumpFiles. That function goes over the images twice: first to sort them
 * and add up the total for the page heading, then to write a row, a thumbnail and, where there are
 * pixels, a PNG. MeasureDumpedImage supplies the figures for both passes, and the page itself is
 * saved last.
 */
#include "framework/diag/ImageDump.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/render/D3DTextureFormat.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/ImageLib.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Time.h"

namespace Dovra {

namespace {

constexpr int kThumbSide = 64;

// Digits in groups of three with ',' between them (64-bit, so large totals print right).
std::string Grouped(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in front of a digit when the number of digits left, this one included, is a
        // multiple of three: for 1234567 that is at i = 1 and i = 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string FigureCell(const char* title, int64_t bytes) {
    if (bytes == 0) return "<TD>&nbsp;</TD>\r\n";
    return std::string("<TD>") + title + "<BR>" + Grouped(bytes) + "</TD>\r\n";
}

std::string FlagCell(const char* name, bool set) {
    return std::string("<TD>") + (set ? name : "&nbsp;") + "</TD>\r\n";
}

// A line feed of the C library's text becomes CR LF, as a text-mode stream writes it.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string NumberedName(const char* format, int i) {
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// Removes the folder of the data folder and makes it again, checked as every folder the program
// writes (MakeDataFolderPath); a removal still pending is waited for a little. False, with the
// reason, when the folder may not be had.
bool RemakeFolder(const std::string& folder, std::string& reason) {
    // Checked before anything is removed: never through a link another user planted.
    if (!MakeDataFolderPath(folder, &reason)) return false;
    RemoveDirectoryTree(folder);
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (MakeDataFolderPath(folder, &reason)) return true;
        win32::Sleep(100);
    }
    return false;
}

} // namespace

// The figures add up, since an image can hold several representations at once. A 100 x 50 image
// with a pixel array, a palette and native alpha has n = 5000: 20000 for the pixels, 6024 for the
// palette with its indices and 1024 for the alpha, 27048 in Total().
ImageDumpFigures MeasureDumpedImage(const MemoryImage& image) {
    ImageDumpFigures f;
    const int64_t n = static_cast<int64_t>(image.PixelCount());
    if (image.pixels) f.bits = 4 * n;
    if (image.palette) f.palettized = n + 1024;
    if (const auto* dd = dynamic_cast<const DDImage*>(&image); dd && dd->surface) f.surface = 4 * n;
    if (image.textureRecord) {
        f.hasTexture = true;
        f.texture = image.textureRecord->textureBytes;
        f.textureFormat = image.textureRecord->format;
    }
    if (image.nativeAlpha) f.nativeAlpha = image.palette ? 1024 : 4 * n;
    if (image.rlAlpha) f.rlAlpha = n;
    if (image.rlAdditive) f.rlAdditive = n;
    return f;
}

// Adding 0.5 aims at the middle of a thumbnail cell. With size 100, k = 0 gives 50 / 64 = 0, k = 1
// gives 150 / 64 = 2 and k = 63 gives 6350 / 64 = 99, so the last index stays inside the side.
// Sides below 64 repeat indices: with size 1 every k gives 0.
int ThumbnailSourceIndex(int k, int size) {
    return static_cast<int>((k + 0.5) * size) / kThumbSide;
}

void FillThumbnail(const uint32_t* pixels, int width, int height, uint32_t* thumbnail) {
    if (!pixels || width <= 0 || height <= 0) {
        std::fill(thumbnail, thumbnail + kThumbSide * kThumbSide, 0xFF000000u);
        return;
    }
    for (int y = 0; y < kThumbSide; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(ThumbnailSourceIndex(y, height)) * width;
        for (int x = 0; x < kThumbSide; ++x) {
            thumbnail[y * kThumbSide + x] = row[ThumbnailSourceIndex(x, width)];
        }
    }
}

void WriteImageDumpFiles(const std::vector<MemoryImage*>& images, const std::string& folder,
                         const std::string& timeText) {
    // The page order: totals, largest first; the stable sort keeps the walk order of equals.
    struct Entry {
        MemoryImage* image;
        int64_t total;
    };
    std::vector<Entry> order;
    int64_t grandTotal = 0;
    for (MemoryImage* image : images) {
        const int64_t total = MeasureDumpedImage(*image).Total();
        grandTotal += total;
        order.push_back({image, total});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& a, const Entry& b) { return a.total > b.total; });

    std::string page = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + WithCrLf(timeText) +
                       "</B></FONT><BR>\r\n";
    page += "Total Image Allocation: " + Grouped(grandTotal) + " bytes<BR>" +
            "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";

    // One 64 x 64 buffer serves all rows; FillThumbnail overwrites the whole of it, so nothing of
    // the previous image is left.
    ImageLib::Image thumbnail;
    thumbnail.Allocate(kThumbSide, kThumbSide, true);
    ImageDumpFigures sums;
    int64_t totalSum = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        MemoryImage& image = *order[i].image;
        // Numbers follow the sorted order, so img0000.png belongs to the largest image, and a
        // skipped PNG leaves a gap in the numbering.
        const std::string imageName = NumberedName("img%04d.png", static_cast<int>(i));
        const std::string thumbName = NumberedName("thumb%04d.jpg", static_cast<int>(i));
        const ImageDumpFigures f = MeasureDumpedImage(image);
        totalSum += f.Total();
        sums.bits += f.bits;
        sums.palettized += f.palettized;
        sums.surface += f.surface;
        sums.texture += f.texture;
        sums.nativeAlpha += f.nativeAlpha;
        sums.rlAlpha += f.rlAlpha;
        sums.rlAdditive += f.rlAdditive;

        page += "<TR>\r\n";
        page += "<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName +
                " WIDTH=64 HEIGHT=64></A></TD>\r\n";
        page += "<TD ALIGN=RIGHT>" + std::to_string(image.width) + " x " +
                std::to_string(image.height) + "<BR>" + Grouped(f.Total()) + " bytes</TD>\r\n";
        page += FigureCell("mBits", f.bits);
        page += FigureCell("Palletized", f.palettized);
        page += FigureCell("DDSurface", f.surface);
        // hasTexture decides here rather than the byte count, so a record of 0 bytes still shows
        // its format.
        if (f.hasTexture) {
            page += std::string("<TD>Texture<BR>") + TextureFormatName(f.textureFormat) + "<BR>" +
                    Grouped(f.texture) + "</TD>\r\n";
        } else {
            page += "<TD>&nbsp;</TD>\r\n";
        }
        page += FlagCell("Volatile", image.isVolatile);
        page += FlagCell("Forced", image.flagsForced);
        page += FlagCell("HasAlpha", image.hasAlpha);
        page += FlagCell("HasTrans", image.hasTrans);
        page += FigureCell("NativeAlpha", f.nativeAlpha);
        page += FigureCell("RLAlpha", f.rlAlpha);
        page += FigureCell("RLAdditive", f.rlAdditive);
        page += "<TD>" + (image.path.empty() ? std::string("&nbsp;") : image.path) + "</TD>\r\n";
        page += "</TR>\r\n";

        // One temporary copy at a time: it takes the pixels from wherever the image holds them.
        MemoryImage copy(image);
        // GetPixels is not called for a zero size; the null pointer then steers both steps below.
        const uint32_t* pixels = copy.PixelCount() > 0 ? copy.GetPixels() : nullptr;
        if (thumbnail.pixels) {
            FillThumbnail(pixels, copy.width, copy.height, thumbnail.pixels.get());
            ImageLib::SaveJpeg(folder + thumbName, thumbnail);
        }
        if (pixels) {
            // SavePng takes an Image, so this one borrows the copy's pixels instead of duplicating
            // them. Its pointer must be released before the block ends, or its destructor would
            // free memory that belongs to the copy.
            ImageLib::Image picture;
            picture.width = copy.width;
            picture.height = copy.height;
            picture.pixels.reset(const_cast<uint32_t*>(pixels)); // lent, taken back below
            ImageLib::SavePng(folder + imageName, picture);
            (void)picture.pixels.release();
        }
    }

    page += "<TR>\r\n<TD>Totals</TD>\r\n";
    // The sums follow the column order of the rows above: the overall total stands under the size
    // column, the four blanks under the flags and the last blank under the path. A column added to
    // the rows needs its cell here too.
    for (int64_t sum : {totalSum, sums.bits, sums.palettized, sums.surface, sums.texture}) {
        page += "<TD>" + Grouped(sum) + "</TD>\r\n";
    }
    for (int i = 0; i < 4; ++i) page += "<TD>&nbsp;</TD>\r\n";
    for (int64_t sum : {sums.nativeAlpha, sums.rlAlpha, sums.rlAdditive}) {
        page += "<TD>" + Grouped(sum) + "</TD>\r\n";
    }
    page += "<TD>&nbsp;</TD>\r\n</TR>\r\n</TABLE></CENTER></BODY></HTML>\r\n";

    // Binary mode keeps the CR LF pairs as they are; a text stream on Windows would add another
    // CR.
    std::ofstream out(folder + "imagelist.html", std::ios::binary | std::ios::trunc);
    if (out) out.write(page.data(), static_cast<std::streamsize>(page.size()));
}

void WriteImageDump(DovraAppBase& app) {
    const std::string folder = GetDataFolder() + "_dump";
    std::string refused;
    if (!RemakeFolder(folder, refused)) {
        win32::OutputDebugStringA(("The image dump is not written: " + refused + "\n").c_str());
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char timeText[64];
    // For a four-digit year asctime_r writes 26 bytes, ending in a line feed that WithCrLf later
    // turns into CR LF.
    asctime_r(&local, timeText);

    // The walk and the files happen under the display's lock (reentrant: the copies register in
    // the same set under it).
    std::vector<MemoryImage*> images;
    if (app.display) {
        CriticalSectionLock hold(app.display->DisplayLock);
        // The set is copied to a vector first, because the temporary copies made during the
        // writing are registered in the set and would disturb a walk over it.
        images.assign(app.liveImages.begin(), app.liveImages.end());
        WriteImageDumpFiles(images, folder + "/", timeText);
    } else {
        // Without a display there is no DisplayLock to take, so the same steps run unlocked.
        images.assign(app.liveImages.begin(), app.liveImages.end());
        WriteImageDumpFiles(images, folder + "/", timeText);
    }
}

} // namespace Dovra
