#pragma once
// The data of a font descriptor file: a default point size and an ordered list of layers (see
// FontLayerDef.h), built by running the file's commands. Shared by an ImageFont and its copies
// with a reference count; fixed once loaded.
//
// Commands (names in any letter case) take an exact number of values, the name included; errors
// are shown in the application's error box as
//   Font Descriptor Error in <path>\r\n<error> on Line <n>:\r\n\r\n<command text>
// and stop the reading: loaded stays false and what earlier commands made remains. The texts:
// "Invalid Number of Parameters", "Invalid Paramater Type" (sic), "Unknown Command",
// "Undefined Layer", "Layer Already Exists" (shown, but loading goes on), "List Size Mismatch",
// "Failed to Load Image", "Layer image not set", "Image rectangle out of bounds", and the
// language's own (DescParser.h).

#include <list>
#include <map>
#include <string>

#include "framework/render/DescParser.h"
#include "framework/render/FontLayerDef.h"

namespace Dovra {

class FontHost;

class FontData : public DescParser {
public:
    bool loaded = false;
    int refCount = 0;
    FontHost* app = nullptr;
    int defaultPointSize = 0;
    std::list<FontLayerDef> layers;                  // drawing and selection order
    std::map<std::string, FontLayerDef*> layerNames; // upper-cased name → first layer of the name
    std::string descriptorPath;
    std::u16string errorPrefix;

    FontData() = default;

    // False when already loaded; otherwise reads the file (loaded tells how that went) and true.
    bool LoadFromFile(FontHost* host, const std::string& path);
    void AddReference() { ++refCount; }
    // Deletes the data with the last reference.
    void DropReference();

    // A single value naming a registered layer (its own text, not a define); "Undefined Layer"
    // when it names none.
    bool LookupLayerArg(const DataElement& arg, FontLayerDef*& layer);
    // A list of at least four fractions (red, green, blue, alpha × 255, truncated) or a single
    // packed 0xAARRGGBB number.
    bool ParseColorArg(const DataElement& arg, RgbaColor& out);

    bool ReportError(const std::u16string& text) override;
    bool InterpretCommand(ListDataElement& command) override;
    const std::u16string& ErrorText() const { return errorText; }

private:
    ~FontData() override = default; // through DropReference only

    bool CommandDefine(const ListDataElement& c);
    bool CommandCreateHorzSpanRectList(const ListDataElement& c);
    bool CommandCreateLayer(const ListDataElement& c, bool fromOther);
    bool CommandSetImage(FontLayerDef& layer, const DataElement& file);
    bool CommandSetImageMap(FontLayerDef& layer, const DataElement& chars,
                            const DataElement& rects);
    bool CommandCharOffsets(FontLayerDef& layer, const DataElement& chars,
                            const DataElement& offsets);
    bool CommandKerningPairs(FontLayerDef& layer, const DataElement& pairs,
                             const DataElement& offsets);
    // Characters with one integer each (widths, orders).
    bool CommandCharInts(FontLayerDef& layer, const DataElement& chars, const DataElement& values,
                         int FontCharData::*field);
    bool CommandTags(FontLayerDef& layer, const DataElement& tags, bool required);
    // Registers a new layer under the name (or reports that the name exists) and returns it.
    FontLayerDef& AddLayer(const std::u16string& name);
};

// Holds one reference to a FontData.
class FontDataRef {
public:
    FontDataRef() = default;
    explicit FontDataRef(FontData* data) : data_(data) {
        if (data_) data_->AddReference();
    }
    FontDataRef(const FontDataRef& other) : FontDataRef(other.data_) {}
    FontDataRef& operator=(const FontDataRef&) = delete;
    ~FontDataRef() {
        if (data_) data_->DropReference();
    }
    FontData* get() const { return data_; }
    FontData* operator->() const { return data_; }

private:
    FontData* data_ = nullptr;
};

} // namespace Dovra
