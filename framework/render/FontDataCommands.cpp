// The commands of a font descriptor (FontData::InterpretCommand).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "framework/base/StringHelpers.h"
#include "framework/render/FontData.h"
#include "framework/render/MemoryImage.h"

namespace Dovra {

namespace {

const char16_t* const kInvalidCount = u"Invalid Number of Parameters";
const char16_t* const kInvalidType = u"Invalid Paramater Type";
const char16_t* const kSizeMismatch = u"List Size Mismatch";

// The cast is unchecked, so a caller must first know that the element is not a list.
const std::u16string& TextOf(const DataElement& e) {
    return static_cast<const SingleDataElement&>(e).value;
}

// A number argument: a single value converted from its own text (defines are not looked up).
bool NumberArg(const DataElement& arg, int& value) {
    return !arg.isList && ParseWideInt(TextOf(arg), value);
}

// Counts levels of lists: a single value is 0, an empty list 1, and (a, (b, c)) is 2, one more
// than its deepest child. CommandDefine holds the result to kMaxListDepth.
int Depth(const DataElement& e) {
    if (!e.isList) return 0;
    int deepest = 0;
    for (const auto& child : static_cast<const ListDataElement&>(e).elements)
        deepest = std::max(deepest, Depth(*child));
    return deepest + 1;
}

} // namespace

FontLayerDef& FontData::AddLayer(const std::u16string& name) {
    const std::string key = Narrow(UpperCasedWide(name));
    // Elements of a std::list never move, so the pointers kept in layerNames stay valid as more
    // layers are added.
    layers.emplace_back();
    FontLayerDef& layer = layers.back();
    layer.owner = this;
    // A second layer of the same name is kept (it is drawn and chosen like any other) but the
    // name keeps meaning the first one.
    if (layerNames.count(key))
        ReportError(u"Layer Already Exists");
    else
        layerNames[key] = &layer;
    return layer;
}

// Tries the commands that need no layer first, then finds the rest in a table that pairs a value
// count with a handler. The count is checked before the layer is looked up, and both before the
// handler runs, so a handler can read c[2] or c[3] without checking the size. The command must
// hold at least one value and its first must not be a list. Returning false stops the reading.
bool FontData::InterpretCommand(ListDataElement& c) {
    const std::u16string name = UpperCasedWide(TextOf(c[0]));
    const size_t n = c.Size();
    // The count includes the command name, so DEFINE with a name and a value is 3. A mismatch is
    // reported and turned into false in one expression.
    auto count = [&](size_t wanted) { return n == wanted || ReportError(kInvalidCount); };
    auto type = [&]() { return ReportError(kInvalidType); };

    if (name == u"DEFINE") return count(3) && CommandDefine(c);
    if (name == u"CREATEHORZSPANRECTLIST") return count(4) && CommandCreateHorzSpanRectList(c);
    if (name == u"SETDEFAULTPOINTSIZE") {
        if (!count(2)) return false;
        return NumberArg(c[1], defaultPointSize) || type();
    }
    if (name == u"CREATELAYER") return count(2) && CommandCreateLayer(c, false);
    if (name == u"CREATELAYERFROM") return count(3) && CommandCreateLayer(c, true);
    if (name == u"LAYERSETCHAROFFSETSSHIFT") return true; // accepted and ignored

    // Every other command works on a layer, named by its second value.
    using LayerCommand = std::function<bool(FontLayerDef&)>;
    // The field pointer is captured by value because the handler runs after this lambda has
    // returned; c and type outlive the table and can be captured by reference.
    auto number = [&](int FontLayerDef::*field) -> std::pair<size_t, LayerCommand> {
        return {3, [&, field](FontLayerDef& l) { return NumberArg(c[2], l.*field) || type(); }};
    };
    // Built anew on each call that gets this far, since the handlers refer to this call's command.
    const std::unordered_map<std::u16string, std::pair<size_t, LayerCommand>> layerCommands = {
            {u"LAYERREQUIRETAGS", {3, [&](FontLayerDef& l) { return CommandTags(l, c[2], true); }}},
            {u"LAYEREXCLUDETAGS",
             {3, [&](FontLayerDef& l) { return CommandTags(l, c[2], false); }}},
            {u"LAYERPOINTRANGE",
             {4,
              [&](FontLayerDef& l) {
                  int lo = 0, hi = 0;
                  // Both ends are parsed before either is stored, so a bad second number leaves
                  // the layer's range as it was.
                  if (!NumberArg(c[2], lo) || !NumberArg(c[3], hi)) return type();
                  l.minPointSize = lo;
                  l.maxPointSize = hi;
                  return true;
              }}},
            {u"LAYERSETPOINTSIZE", number(&FontLayerDef::pointSize)},
            {u"LAYERSETHEIGHT", number(&FontLayerDef::height)},
            {u"LAYERSETIMAGE", {3, [&](FontLayerDef& l) { return CommandSetImage(l, c[2]); }}},
            {u"LAYERSETDRAWMODE",
             {3,
              [&](FontLayerDef& l) {
                  int mode = 0;
                  // Parsed into a local first, so a mode other than 0 or 1 never reaches the
                  // layer.
                  if (!NumberArg(c[2], mode) || (mode != 0 && mode != 1)) return type();
                  l.drawMode = mode;
                  return true;
              }}},
            {u"LAYERSETCOLORMULT",
             {3, [&](FontLayerDef& l) { return ParseColorArg(c[2], l.colorMult) || type(); }}},
            {u"LAYERSETCOLORADD",
             {3, [&](FontLayerDef& l) { return ParseColorArg(c[2], l.colorAdd) || type(); }}},
            {u"LAYERSETASCENT", number(&FontLayerDef::ascent)},
            {u"LAYERSETASCENTPADDING", number(&FontLayerDef::ascentPadding)},
            {u"LAYERSETLINESPACINGOFFSET", number(&FontLayerDef::lineSpacingOffset)},
            {u"LAYERSETOFFSET",
             {3,
              [&](FontLayerDef& l) {
                  std::vector<int> v;
                  if (!ArgToInts(c[2], v) || v.size() != 2) return type();
                  l.offsetX = v[0];
                  l.offsetY = v[1];
                  return true;
              }}},
            {u"LAYERSETCHARWIDTHS",
             {4,
              [&](FontLayerDef& l) {
                  return CommandCharInts(l, c[2], c[3], &FontCharData::width);
              }}},
            {u"LAYERSETSPACING", number(&FontLayerDef::spacing)},
            {u"LAYERSETIMAGEMAP",
             {4, [&](FontLayerDef& l) { return CommandSetImageMap(l, c[2], c[3]); }}},
            {u"LAYERSETCHAROFFSETS",
             {4, [&](FontLayerDef& l) { return CommandCharOffsets(l, c[2], c[3]); }}},
            {u"LAYERSETKERNINGPAIRS",
             {4, [&](FontLayerDef& l) { return CommandKerningPairs(l, c[2], c[3]); }}},
            {u"LAYERSETBASEORDER", number(&FontLayerDef::baseOrder)},
            {u"LAYERSETCHARORDERS",
             {4,
              [&](FontLayerDef& l) {
                  return CommandCharInts(l, c[2], c[3], &FontCharData::order);
              }}},
    };
    auto it = layerCommands.find(name);
    if (it == layerCommands.end()) return ReportError(u"Unknown Command");
    if (!count(it->second.first)) return false;
    FontLayerDef* layer = nullptr;
    // An undefined name gives two reports: the one from LookupLayerArg, then the type error.
    if (!LookupLayerArg(c[1], layer)) return type();
    return it->second.second(*layer);
}

// Stores a value under the upper-cased name, replacing any earlier define of that name. The value
// is settled now: a list is resolved into a new list, the name of an existing define takes a clone
// of that define's value, and other text is kept as written. Replacing the first define later
// therefore leaves one cloned from it unchanged.
bool FontData::CommandDefine(const ListDataElement& c) {
    if (c[1].isList || LooksLikeLiteral(TextOf(c[1]))) return ReportError(kInvalidType);
    const std::u16string key = UpperCasedWide(TextOf(c[1]));
    std::unique_ptr<DataElement> value;
    if (c[2].isList) {
        auto list = std::make_unique<ListDataElement>();
        if (!ResolveList(static_cast<const ListDataElement&>(c[2]), *list)) return false;
        // Defines made of defines could otherwise nest without end.
        if (Depth(*list) > kMaxListDepth) return ReportError(u"Lists Nested Too Deeply");
        value = std::move(list);
    } else if (DataElement* named = FindDefine(TextOf(c[2]))) {
        value = named->Clone();
    } else {
        value = c[2].Clone();
    }
    // The new value is complete before the old one is destroyed, so DEFINE X X can clone X and
    // then replace it.
    defines[key] = std::move(value);
    return true;
}

// Defines a list of rectangles laid side by side, one for each width, which share the y and height
// of the given rectangle. From (10, 5, 99, 20) and widths (8, 6) come (10, 5, 8, 20) and (18, 5,
// 6, 20): x moves on by each width, and the given rectangle's own width is not used. No widths
// give an empty list.
bool FontData::CommandCreateHorzSpanRectList(const ListDataElement& c) {
    if (c[1].isList) return ReportError(kInvalidType);
    std::vector<int> rect, widths;
    if (!ArgToInts(c[2], rect) || rect.size() != 4 || !ArgToInts(c[3], widths))
        return ReportError(kInvalidType);
    auto list = std::make_unique<ListDataElement>();
    uint32_t x = uint32_t(rect[0]); // sums wrap as the 32-bit values they are
    for (int w : widths) {
        auto r = std::make_unique<ListDataElement>();
        // A single element holds its value as text, so the numbers are written back as strings.
        for (int v : {int(x), rect[1], w, rect[3]})
            r->Append(std::make_unique<SingleDataElement>(Widen(std::to_string(v))));
        list->Append(std::move(r));
        x += uint32_t(w);
    }
    defines[UpperCasedWide(TextOf(c[1]))] = std::move(list);
    return true;
}

// The plain form has just two values, so c[2] may be read only when fromOther is set.
bool FontData::CommandCreateLayer(const ListDataElement& c, bool fromOther) {
    if (c[1].isList) return ReportError(kInvalidType);
    if (!fromOther) {
        AddLayer(TextOf(c[1]));
        return true;
    }
    FontLayerDef* source = nullptr;
    // The source is looked up before the new layer is registered, so a name not yet in use cannot
    // serve as its own source.
    if (!LookupLayerArg(c[2], source)) return ReportError(kInvalidType);
    const FontLayerDef copy = *source;
    FontLayerDef& layer = AddLayer(TextOf(c[1]));
    layer = copy;
    layer.owner = this;
    return true;
}

// Adds to the tags of earlier commands instead of replacing them, in upper case and with repeats
// kept.
bool FontData::CommandTags(FontLayerDef& layer, const DataElement& tags, bool required) {
    std::vector<std::u16string> texts;
    if (!ArgToStrings(tags, texts)) return ReportError(kInvalidType);
    auto& into = required ? layer.requiredTags : layer.excludedTags;
    for (const auto& t : texts) into.push_back(Narrow(UpperCasedWide(t)));
    return true;
}

bool FontData::CommandSetImage(FontLayerDef& layer, const DataElement& file) {
    std::u16string name;
    if (!ArgToString(file, name)) return ReportError(kInvalidType);
    // A relative path is relative to the descriptor's folder.
    const std::string path =
            ResolveRelativePath(Narrow(name), DirectoryPart(descriptorPath, false));
    bool loadedNow = false;
    // Without a host the sheet stays null and ends in the same error as a failed load.
    FontSheet sheet = app ? app->AcquireFontSheet(path, loadedNow) : nullptr;
    if (!sheet) return ReportError(u"Failed to Load Image");
    // A sheet that the host does not report as newly loaded is taken as it is, without another
    // conversion.
    if (loadedNow) sheet->ConvertToPalette();
    // Reached only on success, so a failed load leaves the layer's earlier image in place.
    layer.image = std::move(sheet);
    return true;
}

// Pairs the i-th character with the i-th number and writes it to the field the caller picked,
// width or order. Arguments of the wrong type or of unequal length change nothing. A key that is
// not exactly one UTF-16 unit is skipped while the rest are still stored, and the type error
// follows at the end: keys A, BC, D with 5, 6, 7 set A to 5 and D to 7, then return false. A
// repeated character keeps its last number.
bool FontData::CommandCharInts(FontLayerDef& layer, const DataElement& chars,
                               const DataElement& values, int FontCharData::*field) {
    std::vector<std::u16string> keys;
    std::vector<int> numbers;
    if (!ArgToStrings(chars, keys) || !ArgToInts(values, numbers)) return ReportError(kInvalidType);
    if (keys.size() != numbers.size()) return ReportError(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].size() != 1) {
            allValid = false;
            continue;
        }
        // Indexing adds a character the layer does not have yet, with its other fields at their
        // defaults.
        layer.characters[keys[i][0]].*field = numbers[i];
    }
    return allValid || ReportError(kInvalidType);
}

bool FontData::CommandSetImageMap(FontLayerDef& layer, const DataElement& chars,
                                  const DataElement& rects) {
    std::vector<std::u16string> keys;
    ListDataElement cells;
    if (!ArgToStrings(chars, keys) || !ArgToList(rects, cells)) return ReportError(kInvalidType);
    if (keys.size() != cells.Size()) return ReportError(kSizeMismatch);
    // The image must be set before the map, because each cell is checked against its size.
    if (!layer.image) return ReportError(u"Layer image not set");
    // Held in 64 bits, like the sums they are compared with, so a large x plus width cannot
    // overflow and pass the check.
    const int64_t imageWidth = layer.image->width;
    const int64_t imageHeight = layer.image->height;
    bool allValid = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::vector<int> r;
        if (keys[i].size() != 1 || !ArgToInts(cells[i], r) || r.size() != 4) {
            allValid = false;
            continue;
        }
        // A cell of negative size counts as outside the sheet: scaled sheets are sized from it.
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || int64_t(r[0]) + r[2] > imageWidth ||
            int64_t(r[1]) + r[3] > imageHeight)
            return ReportError(u"Image rectangle out of bounds");
        // A cell may touch the edge: in a sheet 64 wide, x 56 with width 8 passes and x 57 does
        // not. A cell out of bounds ends the command at once, with the cells before it already
        // stored and defaultHeight not updated.
        layer.characters[keys[i][0]].imageRect = IntRect(r[0], r[1], r[2], r[3]);
    }
    // Takes in the layer's earlier characters as well as those just mapped. A cell 20 high with
    // offset 3 reaches 23 and one 22 high with offset 0 reaches 22, so the result is 23; it is
    // never below 0. CommandCharOffsets does not redo this, so offsets count here only when they
    // were set earlier.
    int tallest = 0;
    for (const auto& [code, data] : layer.characters) {
        // Stopping here relies on the characters being visited in rising code order.
        if (code > 255) break;
        tallest = std::max(tallest, data.imageRect.height + data.offsetY);
    }
    layer.defaultHeight = tallest;
    return allValid || ReportError(kInvalidType);
}

bool FontData::CommandCharOffsets(FontLayerDef& layer, const DataElement& chars,
                                  const DataElement& offsets) {
    std::vector<std::u16string> keys;
    ListDataElement values;
    if (!ArgToStrings(chars, keys) || !ArgToList(offsets, values)) return ReportError(kInvalidType);
    if (keys.size() != values.Size()) return ReportError(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::vector<int> xy;
        if (keys[i].size() != 1 || !ArgToInts(values[i], xy) || xy.size() != 2) {
            allValid = false;
            continue;
        }
        // Looked up only after the key and its pair of numbers have passed, so a bad entry adds no
        // character to the layer.
        FontCharData& data = layer.characters[keys[i][0]];
        data.offsetX = xy[0];
        data.offsetY = xy[1];
    }
    return allValid || ReportError(kInvalidType);
}

// Files each offset under the first character of its pair, keyed by the second: AV with -2 sets
// the entry for V in the kerning of A. Keeping the low byte leaves -128 to 127 unchanged and wraps
// the rest, so 200 becomes -56 and 300 becomes 44. Pairs that are not two UTF-16 units long are
// skipped and reported at the end, as in CommandCharInts.
bool FontData::CommandKerningPairs(FontLayerDef& layer, const DataElement& pairs,
                                   const DataElement& offsets) {
    std::vector<std::u16string> keys;
    std::vector<int> values;
    if (!ArgToStrings(pairs, keys) || !ArgToInts(offsets, values)) return ReportError(kInvalidType);
    if (keys.size() != values.size()) return ReportError(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].size() != 2) {
            allValid = false;
            continue;
        }
        // Stored in 8 bits: the low byte of the number, signed.
        layer.characters[keys[i][0]].kerning[keys[i][1]] = int8_t(uint8_t(values[i] & 0xFF));
    }
    return allValid || ReportError(kInvalidType);
}

} // namespace Dovra
