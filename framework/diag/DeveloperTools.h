#pragma once
// What the developer keys do beyond the profiler and the overlay switch: the screenshot (F11) and
// the video statistics box (F8).
//
// Rules kept here:
// - Screenshots go to the data folder's "_screenshots" as "image" + N + ".png", N one more than
//   the largest number read as "image%d.png" from the PNG files there (gaps are not filled). The
//   picture is the display's draw surface, every pixel opaque.
// - The video statistics count textures by format from each image's texture record (images
//   without one count nowhere; a failed texture, format 0, counts only in the total).

#include <string>

namespace Dovra {

class DovraAppBase;

// The next screenshot's number in the folder (ending in a separator).
int NextScreenshotNumber(const std::string& folder);

// F11: writes the screenshot; nothing when there is no display or draw surface.
void TakeScreenshot(DovraAppBase& app);

// The text of the "Video Stats" box.
std::string VideoStatsText(DovraAppBase& app);

// F8: shows the box.
void ShowVideoStats(DovraAppBase& app);

} // namespace Dovra
