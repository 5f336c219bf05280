/*
 * Saves the display's draw surface as a numbered PNG and reports video memory, image, sound and
 * texture totals as text. TakeScreenshot lends the surface and its pixels to temporary wrappers,
 * and each loan is handed back before its wrapper goes. VideoStatsText gathers the numbers and
 * formats them, and ShowVideoStats puts that text in a message box. Nothing is kept between calls:
 * the next picture number is worked out from the folder each time.
 */
#include "framework/diag/DeveloperTools.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "framework/base/StringHelpers.h"
#include "framework/core/DSoundManager.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/SoundManager.h"
#include "framework/render/D3DTextureFormat.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/ImageLib.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/DebugOutput.h"

namespace Dovra {

int NextScreenshotNumber(const std::string& folder) {
    namespace fs = std::filesystem;
    int largest = 0;
    std::error_code error;
    // The error_code forms keep a missing folder or a failed step from throwing: the loop just
    // ends, and a folder that cannot be opened gives number 1.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // sscanf reports 1 as soon as the number is converted, whatever follows it, so the
        // extension needs this test of its own. Without it "image12.txt" would count as 12.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        int n = 0;
        if (std::sscanf(name.c_str(), "image%d.png", &n) == 1 && n > largest) largest = n;
    }
    return largest + 1;
}

void TakeScreenshot(DovraAppBase& app) {
    DDInterface* display = app.display;
    if (!display || !display->drawSurface) {
        return;
    }
    std::string folder = GetDataFolder() + "_screenshots";
    // Only in a folder of the player's own; without one no picture is taken.
    std::string refused;
    if (!MakeDataFolderPath(folder, &refused)) {
        win32::OutputDebugStringA(("The screenshot is not saved: " + refused + "\n").c_str());
        return;
    }
    folder += "/";
    const std::string path =
            folder + "image" + std::to_string(NextScreenshotNumber(folder)) + ".png";

    // The slot is emptied while the capture reads the surface, so the image that wraps it is not
    // taken for the 3D screen; it is put back on every path.
    ddraw::ComPtr<ddraw::IDirectDrawSurface> surface = std::move(display->drawSurface);
    auto capture = std::make_unique<DDImage>(display);
    // The wrapper gets the bare pointer while the local ComPtr keeps its reference, so the surface
    // stays alive during the capture.
    capture->AdoptSurface(surface.Get());
    uint32_t* pixels = capture->GetPixels();
    // Detached before the early return below, so the wrapper no longer holds the surface when it
    // is destroyed. The wrapper itself must outlive the save, which still reads its size and
    // pixels.
    capture->ReleaseSurface();
    display->drawSurface = std::move(surface);
    if (!pixels) {
        return;
    }
    ImageLib::Image picture;
    picture.width = capture->width;
    picture.height = capture->height;
    picture.pixels.reset(pixels); // borrowed: given back before the picture goes
    ImageLib::SavePng(path, picture);
    picture.pixels.release();
    app.ResetFrameTimer(false);
}

std::string VideoStatsText(DovraAppBase& app) {
    uint32_t total = 0;
    uint32_t free = 0;
    if (app.display && app.display->directDraw7) {
        ddraw::DDSCAPS2 caps;
        caps.dwCaps = ddraw::DDSCAPS_VIDEOMEMORY;
        ddraw::DWORD t = 0;
        ddraw::DWORD f = 0;
        // The totals are taken over only on success. Without DirectDraw, or when the query fails,
        // both stay 0 and the text shows 0/0 KB.
        if (app.display->directDraw7->GetAvailableVidMem(&caps, &t, &f) == 0) {
            total = t;
            free = f;
        }
    }
    // Texture bytes in all, and per format code the images and their bytes.
    size_t imageCount = 0;
    int64_t textureBytes = 0;
    std::map<int, std::pair<int, int64_t>> byFormat;
    auto walk = [&] {
        imageCount = app.liveImages.size();
        for (MemoryImage* image : app.liveImages) {
            const ImageTextureTiles* record = image->textureRecord;
            if (!record) continue;
            textureBytes += record->textureBytes;
            auto& entry = byFormat[record->format];
            ++entry.first;
            entry.second += record->textureBytes;
        }
    };
    if (app.display) {
        CriticalSectionLock hold(app.display->DisplayLock);
        walk();
    } else {
        walk();
    }
    const char* mode = app.Uses3DRendering() ? "On" : "Off";
    // The stronger verdict is tested first, so a system that passes both tests reads
    // "Recommended".
    const char* advice = app.display && app.Hardware3DAdvised()  ? "Recommended"
                         : app.display && app.Hardware3DPassed() ? "Supported"
                                                                 : "Unsupported";
    // The shift comes before the cast: even 4294967295 bytes become 4194303 KB, which fits an int.
    auto kb = [](uint32_t bytes) { return Narrow(GroupDigits(static_cast<int>(bytes >> 10))); };
    char line[256];
    std::string text;
    std::snprintf(line, sizeof line, "3D-Mode is %s (3D is %s on this system)\r\n\r\n", mode,
                  advice);
    text += line;
    std::snprintf(line, sizeof line, "Num Images: %d\r\n", static_cast<int>(imageCount));
    text += line;
    std::snprintf(line, sizeof line, "Num Sounds: %d\r\n",
                  app.soundManager ? app.soundManager->CountLoadedSounds() : 0);
    text += line;
    text += "Video Memory: " + kb(total - free) + "/" + kb(total) + " KB\r\n";
    // Each figure is rounded down on its own, so the format lines can add up to less than the
    // total: two formats of 1536 bytes show 1 KB each, but 3 KB together.
    auto kbOf = [](int64_t bytes) { return Narrow(GroupDigits(static_cast<int>(bytes / 1024))); };
    text += "Texture Memory: " + kbOf(textureBytes) + " KB\r\n";
    for (int code : {kTextureA8R8G8B8, kTextureA4R4G4B4, kTextureR5G6B5, kTexturePalette8}) {
        // The lookup creates a zero entry for a format no image uses, so all four lines are
        // printed.
        const auto& entry = byFormat[code];
        text += std::string(TextureFormatName(code)) + ": " + std::to_string(entry.first) + " - " +
                kbOf(entry.second) + " KB\r\n";
    }
    return text;
}

void ShowVideoStats(DovraAppBase& app) {
    app.ShowMessageBox(VideoStatsText(app), std::string("Video Stats"), 0);
}

} // namespace Dovra
