#pragma once
// A layer of a descriptor as one ImageFont uses it: the glyph sheet at the font's size (the
// layer's own sheet, or a copy scaled for this font and owned here) and each character's cell in
// that sheet.

#include <map>
#include <memory>

#include "framework/base/IntRect.h"
#include "framework/render/FontLayerDef.h"
#include "framework/render/MemoryImage.h"

namespace Dovra {

class ActiveFontLayer {
public:
    virtual ~ActiveFontLayer() = default;

    const FontLayerDef* baseLayer = nullptr;
    Image* image = nullptr;                  // the sheet drawn from
    std::unique_ptr<MemoryImage> ownedImage; // set when the sheet was made for this layer
    std::map<char16_t, IntRect> rectangles;

    bool OwnsImage() const { return ownedImage != nullptr; }
    // The character's cell; empty for a character without one.
    IntRect Rect(char16_t c) const {
        auto it = rectangles.find(c);
        return it == rectangles.end() ? IntRect() : it->second;
    }
};

} // namespace Dovra
