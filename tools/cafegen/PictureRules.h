#pragma once
// The rules of how the painted pictures read to a player, checked in the finished pictures:
// - a caption (a picture's "Caption" text chunk, tools/cafegen/PngText.h) stands out from what
//   lies around its letters by at least 4.5:1 (tools/cafegen/Caption.h places it), so the comic's
//   words read on any floor.
// Each broken rule is reported with the picture's file.

#include <functional>
#include <string>

#include "tools/cafegen/SampleFiles.h"

class PictureRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    PictureRules(const SampleFiles& files, Report report);
    void Run();

    // The least contrast of the caption's letter colour against the pixels around the letters of
    // `caption` on the PNG picture `png`; 0 when `png` is no picture the rule can read.
    static double CaptionContrast(const Bytes& png, const std::string& caption);

private:
    const SampleFiles& files_;
    Report report_;
};
