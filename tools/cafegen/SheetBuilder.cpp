/*
 * Turns drawn canvases into packed sheets: a frame is trimmed when added and waits in pending_,
 * ending the animation gives the waiting frames their places, and Emit paints the sheets and
 * writes them out with the animation set. Until Emit runs, a sheet is just a list of places and
 * pixels. New frames are tried on the newest sheet alone, so earlier sheets never change. Begin,
 * add and end must run in that order for one animation at a time, because an animation gets its
 * frames and image name when it ends.
 */
#include "tools/cafegen/SheetBuilder.h"

#include <algorithm>
#include <cstring>

SheetBuilder::SheetBuilder(std::string stem, int sheetWidth, int maxHeight)
    : stem_(std::move(stem)), sheetWidth_(sheetWidth), maxHeight_(maxHeight) {}

void SheetBuilder::BeginAnimation(const std::string& fullName, int canvasWidth, int playMode,
                                  int fps) {
    AnmSourceAnimation animation;
    animation.name = fullName;
    animation.width = canvasWidth;
    animation.playMode = playMode;
    animation.fps = fps;
    animations_.push_back(animation);
    // Frames still waiting from an animation that was not ended are dropped here, so they cannot
    // slip into this one.
    pending_.clear();
}

void SheetBuilder::AddFrame(const Canvas& frame) { pending_.push_back(Trim(frame)); }

SheetBuilder::Block SheetBuilder::Trim(const Canvas& frame) {
    std::vector<uint32_t> pixels = frame.Pixels();
    int w = frame.Width();
    int h = frame.Height();
    // The box starts inside out, so the first visible pixel sets all four sides, and right stays
    // -1 if there is none. Visible columns 3 to 6 give offsetX 3 and width 6 - 3 + 1 = 4.
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (pixels[static_cast<size_t>(y) * w + x] >> 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    Block block;
    if (right < 0) {
        // Nothing visible: one clear pixel keeps the frame drawable.
        block.width = block.height = 1;
        block.pixels = {0};
        return block;
    }
    block.width = right - left + 1;
    block.height = bottom - top + 1;
    block.offsetX = left;
    block.offsetY = top;
    block.pixels.resize(static_cast<size_t>(block.width) * block.height);
    for (int y = 0; y < block.height; ++y) {
        std::memcpy(&block.pixels[static_cast<size_t>(y) * block.width],
                    &pixels[static_cast<size_t>(y + top) * w + left],
                    static_cast<size_t>(block.width) * 4);
    }
    return block;
}

namespace {

// The size belongs in the key because a 2x3 and a 3x2 block can hold the same run of pixels.
std::vector<uint32_t> KeyOf(int width, int height, const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> key = pixels;
    key.push_back(static_cast<uint32_t>(width));
    key.push_back(static_cast<uint32_t>(height));
    return key;
}

} // namespace

bool SheetBuilder::TryPlace(Sheet& sheet, const std::vector<Block>& blocks,
                            std::vector<AnmSourceFrame>& frames) const {
    // Places are tried on a copy, so when one block does not fit, the sheet keeps none of the
    // animation's frames.
    Sheet trial = sheet;
    frames.clear();
    for (const Block& block : blocks) {
        std::vector<uint32_t> key = KeyOf(block.width, block.height, block.pixels);
        AnmSourceFrame frame;
        auto known = trial.known.find(key);
        if (known != trial.known.end()) {
            frame = known->second;
        } else {
            // Blocks fill a shelf from left to right, one clear pixel apart. On a 1024 wide sheet
            // with shelfX at 1000, a block 30 wide would reach 1030, so it opens a new shelf below
            // the tallest block of this one.
            if (trial.shelfX + block.width > sheetWidth_) {
                trial.shelfY += trial.shelfHeight + 1;
                trial.shelfX = 0;
                trial.shelfHeight = 0;
            }
            if (block.width > sheetWidth_ || trial.shelfY + block.height > maxHeight_) {
                return false;
            }
            frame.x = trial.shelfX;
            frame.y = trial.shelfY;
            frame.width = block.width;
            frame.height = block.height;
            trial.shelfX += block.width + 1;
            trial.shelfHeight = std::max(trial.shelfHeight, block.height);
            trial.height = std::max(trial.height, trial.shelfY + block.height);
            trial.placed.push_back({frame, block.pixels});
            trial.known[key] = frame;
        }
        // Offsets are set for shared places too: equal pixels may sit elsewhere on their own
        // canvas.
        frame.offsetX = block.offsetX;
        frame.offsetY = block.offsetY;
        frames.push_back(frame);
    }
    sheet = std::move(trial);
    return true;
}

void SheetBuilder::EndAnimation() {
    if (animations_.empty()) {
        return;
    }
    std::vector<AnmSourceFrame> frames;
    if (sheets_.empty() || !TryPlace(sheets_.back(), pending_, frames)) {
        Sheet sheet;
        sheet.file = stem_;
        // The count is taken before the new sheet is added, so the second sheet gets "_1".
        if (!sheets_.empty()) {
            sheet.file += '_';
            sheet.file += std::to_string(sheets_.size());
        }
        sheet.file += ".png";
        sheets_.push_back(sheet);
        TryPlace(sheets_.back(), pending_, frames);
    }
    animations_.back().imageFile = sheets_.back().file;
    animations_.back().frames = frames;
    pending_.clear();
}

void SheetBuilder::Emit(SampleFiles& files, const std::string& archive,
                        const std::string& anmName) const {
    for (const Sheet& sheet : sheets_) {
        // The sheet is only as wide as its frames reach.
        int width = 1;
        for (const auto& placed : sheet.placed) {
            width = std::max(width, placed.first.x + placed.first.width);
        }
        int height = std::max(1, sheet.height);
        // Starting from zero leaves the gaps between blocks fully clear.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
        for (const auto& [frame, block] : sheet.placed) {
            for (int y = 0; y < frame.height; ++y) {
                std::memcpy(&pixels[static_cast<size_t>(frame.y + y) * width + frame.x],
                            &block[static_cast<size_t>(y) * frame.width],
                            static_cast<size_t>(frame.width) * 4);
            }
        }
        files.Put(archive, sheet.file, EncodePng(pixels, width, height));
    }
    files.Put(archive, anmName, WriteAnmSet(animations_));
}
