#pragma once
// Gathers the frames of an animation set and lays them out on sprite sheets.
//
// Rules kept here:
// - Every frame is drawn on a canvas the size of its animation; it is cut to the box of its
//   visible pixels, and the box's corner in the canvas becomes the frame's offset.
// - Frames with the same pixels share one place on a sheet.
// - The frames of one animation always lie on one sheet (an ANM record names one image); a
//   sheet is at most `sheetWidth` x `maxHeight` pixels and a new one starts when it is full.
// - Sheets are named <stem>.png, <stem>_1.png, ... in the order they were started.

#include <map>
#include <string>
#include <vector>

#include "tools/anm/AnmWriter.h"
#include "tools/cafegen/Canvas.h"
#include "tools/cafegen/SampleFiles.h"

class SheetBuilder {
public:
    // `stem` is the member name of the first sheet without ".png" ("images\anm\boss").
    explicit SheetBuilder(std::string stem, int sheetWidth = 1024, int maxHeight = 2048);

    // Starts an animation; the frames added next belong to it.
    void BeginAnimation(const std::string& fullName, int canvasWidth, int playMode, int fps);
    void AddFrame(const Canvas& frame);
    // Ends the animation: places its frames.
    void EndAnimation();

    // The animations, each naming the sheet its frames lie on.
    const std::vector<AnmSourceAnimation>& Animations() const { return animations_; }
    // Puts the sheets and the ANM file `anmName` into the archive.
    void Emit(SampleFiles& files, const std::string& archive, const std::string& anmName) const;

private:
    struct Block {
        int width = 0;
        int height = 0;
        int offsetX = 0;
        int offsetY = 0;
        std::vector<uint32_t> pixels;
    };
    struct Sheet {
        std::string file;
        int height = 0; // used so far
        int shelfX = 0;
        int shelfY = 0;
        int shelfHeight = 0;
        std::vector<std::pair<AnmSourceFrame, std::vector<uint32_t>>> placed;
        std::map<std::vector<uint32_t>, AnmSourceFrame> known; // pixels+size -> place
    };

    static Block Trim(const Canvas& frame);
    bool TryPlace(Sheet& sheet, const std::vector<Block>& blocks,
                  std::vector<AnmSourceFrame>& frames) const;

    std::string stem_;
    int sheetWidth_;
    int maxHeight_;
    std::vector<Sheet> sheets_;
    std::vector<AnmSourceAnimation> animations_;
    std::vector<Block> pending_;
};
