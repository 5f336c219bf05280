/*
 * Keeps the state of an image-built font and turns its descriptor into the stack of layers that
 * measuring and drawing walk. A change of size, scale or tags only clears layersBuilt; the next
 * measuring call goes through EnsureLayersBuilt, which has BuildActiveLayers choose the layers,
 * scale their sheets where needed and work out the metrics. Layers used at their own size borrow
 * their image from the shared FontData, while scaled ones own theirs, and copying a font has to
 * respect that difference.
 */
#include "framework/render/ImageFont.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/base/StringHelpers.h"
#include "framework/render/Graphics.h"

namespace Dovra {

namespace {

// A scaled sheet larger than this (pixels) is not made: the layer then draws nothing. Sizes come
// from data (point sizes, scales), and no font needs a sheet anywhere near it.
constexpr double kMaxScaledSheetPixels = double(1 << 24);

// Toward zero, held to the int range (NaN gives 0).
int Trunc(double v) {
    // NaN is the one value unequal to itself. It and both bounds are dealt with before the cast,
    // because converting an out-of-range double to int is undefined.
    if (!(v == v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

} // namespace

ImageFont::ImageFont(FontHost* app, const std::string& path) : data(new FontData) {
    data->LoadFromFile(app, path);
    pointSize = data->defaultPointSize;
    // During construction this virtual call runs ImageFont's own version, even when a derived
    // object is being made.
    BuildActiveLayers();
    layersBuilt = true;
}

// A copy made while the layers are out of date starts with none and builds its own on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), data(other.data), pointSize(other.pointSize), tags(other.tags),
      layersBuilt(other.layersBuilt), scale(other.scale), whitenLayers(other.whitenLayers) {
    if (!layersBuilt) return;
    for (const auto& layer : other.activeLayers) {
        auto copy = std::make_unique<ActiveFontLayer>();
        copy->baseLayer = layer->baseLayer;
        copy->rectangles = layer->rectangles;
        if (layer->ownedImage) {
            copy->ownedImage = std::make_unique<MemoryImage>(*layer->ownedImage);
            // The copy must point at its own sheet; the other font's sheet goes away with that
            // font.
            copy->image = copy->ownedImage.get();
        } else {
            // A borrowed image belongs to the shared data, or is null, so the pointer can be
            // copied as it is.
            copy->image = layer->image;
        }
        activeLayers.push_back(std::move(copy));
    }
}

ImageFont::~ImageFont() = default;

Font* ImageFont::Clone() { return new ImageFont(*this); }

// Point size 18 at scale 1 gives 1.5 for a layer made for size 12. The zero test also keeps the
// division below defined.
double ImageFont::LayerFactor(const FontLayerDef& layer) const {
    if (layer.pointSize == 0) return scale;
    return double(pointSize) * scale / double(layer.pointSize);
}

// Both size limits are inclusive, and a maxPointSize of -1 means no upper limit. All required tags
// must be set and no excluded one may be. Tags are compared exactly here, against the upper-cased
// text InsertTag stores.
bool ImageFont::LayerWanted(const FontLayerDef& layer) const {
    if (pointSize < layer.minPointSize) return false;
    if (layer.maxPointSize != -1 && pointSize > layer.maxPointSize) return false;
    for (const auto& t : layer.requiredTags)
        if (std::find(tags.begin(), tags.end(), t) == tags.end()) return false;
    for (const auto& t : tags)
        if (std::find(layer.excludedTags.begin(), layer.excludedTags.end(), t) !=
            layer.excludedTags.end())
            return false;
    return true;
}

// Fills active.rectangles with the cells of the new sheet as well as returning it. With factor
// 1.5, glyphs 7 and 9 wide get cells 10 and 13 wide at x 0 and 10, on a sheet 23 wide. On a null
// return the rectangles stay filled, so such a layer still has glyph sizes but no picture.
std::unique_ptr<MemoryImage> ImageFont::ScaledSheet(const FontLayerDef& layer, double factor,
                                                    ActiveFontLayer& active) const {
    // Cells side by side in one row, in ascending character code.
    double totalWidth = 0.0;
    int tallest = 0;
    int x = 0;
    for (const auto& [code, ch] : layer.characters) {
        const int w = Trunc(ch.imageRect.width * factor);
        const int h = Trunc(ch.imageRect.height * factor);
        active.rectangles[code] = IntRect(x, 0, w, h);
        totalWidth += w;
        x = Trunc(totalWidth);
        tallest = std::max(tallest, h);
    }
    // The sum is kept as a double so that it can be tested here before it is narrowed to int for
    // CreateEmpty.
    if (totalWidth < 0 || totalWidth > double(INT_MAX) ||
        totalWidth * double(tallest) > kMaxScaledSheetPixels)
        return nullptr;
    auto image = std::make_unique<MemoryImage>();
    image->CreateEmpty(int(totalWidth), tallest);
    if (image->width > 0 && image->height > 0) {
        std::fill_n(image->GetPixels(), image->PixelCount(), 0u);
        image->OnPixelsChanged();
    }
    if (layer.image) {
        Graphics g(image.get());
        for (const auto& [code, ch] : layer.characters)
            g.DrawImageScaledPart(layer.image.get(), active.rectangles[code], ch.imageRect);
    }
    // Sets the three colour bytes to white and leaves alpha alone, so the glyph shapes survive.
    if (whitenLayers && image->PixelCount() > 0) {
        uint32_t* p = image->GetPixels();
        for (size_t i = 0; i < image->PixelCount(); ++i) p[i] |= 0x00FFFFFFu;
        image->OnPixelsChanged();
    }
    image->ConvertToPalette();
    return image;
}

// Without loaded data this returns before touching layers or metrics. The baseLayer pointers refer
// into data->layers, so that vector must not change while the layers are in use.
void ImageFont::BuildActiveLayers() {
    if (!data.get() || !data->loaded) return;
    activeLayers.clear();
    ascent = ascentPadding = height = lineSpacingOffset = 0;
    bool first = true;
    for (const FontLayerDef& layer : data->layers) {
        if (!LayerWanted(layer)) continue;
        auto active = std::make_unique<ActiveFontLayer>();
        active->baseLayer = &layer;
        double metricFactor = 1.0;
        // At its own size a layer uses the original sheet and rectangles; LayerFactor gives
        // exactly 1 in this case too, so measuring agrees with the metrics.
        if (scale == 1.0 && (layer.pointSize == 0 || layer.pointSize == pointSize)) {
            active->image = layer.image.get();
            for (const auto& [code, ch] : layer.characters) active->rectangles[code] = ch.imageRect;
        } else {
            metricFactor = LayerFactor(layer);
            active->ownedImage = ScaledSheet(layer, metricFactor, *active);
            // This may be null when the sheet was refused; the layer stays in the stack and still
            // counts in the metrics and advances.
            active->image = active->ownedImage.get();
        }
        const int layerAscent = Trunc(layer.ascent * metricFactor);
        const int layerHeight =
                Trunc((layer.height != 0 ? layer.height : layer.defaultHeight) * metricFactor);
        const int layerPadding = Trunc(layer.ascentPadding * metricFactor);
        const int layerSpacing = Trunc(layer.lineSpacingOffset * metricFactor);
        ascent = std::max(ascent, layerAscent);
        height = std::max(height, layerHeight);
        // The first layer sets the starting value: a minimum begun at 0 could never rise above it,
        // and a maximum begun at 0 would hide negative spacing. Paddings 3 and 2 give 2.
        ascentPadding = first ? layerPadding : std::min(ascentPadding, layerPadding);
        lineSpacingOffset = first ? layerSpacing : std::max(lineSpacingOffset, layerSpacing);
        first = false;
        activeLayers.push_back(std::move(active));
    }
}

void ImageFont::EnsureLayersBuilt() {
    if (layersBuilt) return;
    BuildActiveLayers();
    layersBuilt = true;
}

int ImageFont::MeasureChar(char16_t c) { return MeasureCharKerned(c, 0); }

// The widest layer decides, and an empty stack gives 0. Width and kerning are truncated
// separately, as in drawing: width 7 and kerning 1 at factor 1.5 give 10 + 1 = 11, not 12.
int ImageFont::MeasureCharKerned(char16_t c, char16_t previous) {
    EnsureLayersBuilt();
    int best = 0;
    bool any = false;
    for (const auto& active : activeLayers) {
        const FontLayerDef& layer = *active->baseLayer;
        const double f = LayerFactor(layer);
        int64_t advance = Trunc(layer.Char(c).width * f);
        if (previous != 0)
            advance += Trunc((double(layer.Kerning(previous, c)) + layer.spacing) * f);
        const int a = int(std::clamp<int64_t>(advance, INT_MIN, INT_MAX));
        best = any ? std::max(best, a) : a;
        any = true;
    }
    return best;
}

// The first character is passed 0 as its predecessor, so it gets neither kerning nor spacing. The
// sum is 64-bit and held to the int range only at the end.
int ImageFont::MeasureString(const std::u16string& text) {
    int64_t width = 0;
    for (size_t i = 0; i < text.size(); ++i)
        width += MeasureCharKerned(text[i], i ? text[i - 1] : char16_t(0));
    return int(std::clamp<int64_t>(width, INT_MIN, INT_MAX));
}

// Nothing is rebuilt here, so several changes in a row cost one rebuild; ascent and height keep
// their old values until then.
void ImageFont::SetPointSize(int size) {
    pointSize = size;
    layersBuilt = false;
}

int ImageFont::GetPointSize() { return pointSize; }

void ImageFont::SetScale(double s) {
    scale = s;
    layersBuilt = false;
}

int ImageFont::GetDefaultPointSize() { return data.get() ? data->defaultPointSize : 0; }

// A tag already present returns false and leaves the built layers valid.
bool ImageFont::InsertTag(const std::string& tag) {
    const std::string upper = UpperCased(tag);
    if (std::find(tags.begin(), tags.end(), upper) != tags.end()) return false;
    tags.push_back(upper);
    layersBuilt = false;
    return true;
}

// InsertTag lets no duplicates in, so removing one entry is enough.
bool ImageFont::EraseTag(const std::string& tag) {
    auto it = std::find(tags.begin(), tags.end(), UpperCased(tag));
    if (it == tags.end()) return false;
    tags.erase(it);
    layersBuilt = false;
    return true;
}

bool ImageFont::ContainsTag(const std::string& tag) {
    // Tags are stored upper-cased; the question is asked the same way.
    return std::find(tags.begin(), tags.end(), UpperCased(tag)) != tags.end();
}

// An empty result can mean no data, an unknown name or a define whose text is empty.
std::u16string ImageFont::LookupDefine(const std::u16string& name) {
    if (!data.get()) return std::u16string();
    DataElement* value = data->FindDefine(name);
    return value ? DescParser::ElementToText(*value) : std::u16string();
}

} // namespace Dovra
