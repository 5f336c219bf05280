// Reading the resource manifest into records (the rules are in ResourceManager.h).
#include "framework/core/ResourceManager.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "framework/base/XMLParser.h"
#include "framework/core/DovraAppBase.h"
#include "framework/render/Font.h"
#include "framework/render/ImageLib.h"

namespace Dovra {

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed, the
// white space of the C locale. Wider Unicode spaces do not count.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Decimal as the C run time's _wtoi reads it: leading white space, an optional sign, digits up to
// the first other character; 0 when there are none. Wraps instead of overflowing.
int WideToInt(const std::u16string& text) {
    // The unsigned sum makes the wrap well defined: "4294967297" gives 1.
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10u + uint32_t(text[i] - u'0');
    // Negating while still unsigned avoids signed overflow; for "-5" it gives 0xFFFFFFFB, which
    // converts to -5.
    return static_cast<int>(negative ? 0u - value : value);
}

// Hexadecimal as "%x" reads it (white space, optional sign and "0x"); false without a digit, so
// that the caller keeps its default as the scan would.
bool ScanHex(const std::u16string& text, uint32_t& value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Gives -1 past the end as well as for other characters, so the tests below need no bounds
    // check of their own.
    auto digit = [&](size_t at) -> int {
        if (at >= text.size()) return -1;
        char16_t c = text[at];
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    // The prefix is skipped only when a hex digit follows it. "0xFF" goes on at the first F, while
    // "0xg" stays at the 0 and reads as 0.
    if (digit(i) == 0 && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        digit(i + 2) >= 0)
        i += 2;
    if (digit(i) < 0) return false;
    uint32_t v = 0;
    // Each digit shifts the value by four bits, so of more than eight digits the last eight
    // remain: "123456789" gives 0x23456789.
    for (int d; (d = digit(i)) >= 0; ++i) v = (v << 4) | uint32_t(d);
    value = negative ? 0u - v : v;
    return true;
}

// Decimal as "%d" reads it; false without a digit (the caller keeps its default).
bool ScanInt(const std::u16string& text, int& value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    // WideToInt answers 0 both for "0" and for text without a number, so the digit is checked here
    // before its result is taken.
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return false;
    value = WideToInt(text);
    return true;
}

// A real number as "%lf" reads it; false when none starts the text.
bool ScanDouble(const std::u16string& text, double& value) {
    // from_chars skips neither white space nor a plus sign, so both are removed before it runs.
    std::string narrow = TrimSpaces(Narrow(text));
    const char* begin = narrow.c_str();
    if (*begin == '+') ++begin;
    double v = 0.0;
    // Reading stops at the first character that does not fit, so "0.5x" gives 0.5. A number out of
    // range is an error and leaves the caller's value alone.
    auto [end, error] = std::from_chars(begin, narrow.c_str() + narrow.size(), v);
    if (error != std::errc() || end == begin) return false;
    value = v;
    return true;
}

// Decimal numbers separated by commas.
std::vector<int> ParseIntList(const std::u16string& text) {
    std::vector<int> values;
    size_t start = 0;
    // A comma at the very end leaves start equal to the size, and that last empty piece is looked
    // at and dropped. After the final piece start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t comma = text.find(u',', start);
        if (comma == std::u16string::npos) comma = text.size();
        std::u16string piece = text.substr(start, comma - start);
        bool blank = true;
        for (char16_t c : piece) blank = blank && IsBlank(c);
        // Blank pieces add no entry, so "10, 20,,30" gives 10, 20 and 30. A piece that is not
        // blank but has no number adds a 0, which keeps the later entries in place.
        if (!blank) values.push_back(WideToInt(piece));
        start = comma + 1;
    }
    return values;
}

// The pointer leads into the item's own attributes, so it must not be used after the item is read
// anew.
const std::u16string* Attribute(const XMLItem& item, const char16_t* name) {
    auto it = item.attributes.find(name);
    return it == item.attributes.end() ? nullptr : &it->second;
}

// Switches in the manifest go by presence alone; the value of the attribute is not looked at.
bool Has(const XMLItem& item, const char16_t* name) { return item.attributes.count(name) != 0; }

// A missing attribute and an empty one give the same empty string; use Attribute where the
// difference matters.
std::string NarrowAttribute(const XMLItem& item, const char16_t* name) {
    const std::u16string* value = Attribute(item, name);
    return value ? Narrow(*value) : std::string();
}

} // namespace

ResourceManager::ResourceManager(DovraAppBase* owner) : app(owner) {}

bool ResourceManager::Fail(const std::string& message) {
    if (errorFlag) return false;
    errorFlag = true;
    errorText = message;
    if (parser) {
        if (parser->LineNumber() > 0)
            errorText += " on Line " + std::to_string(parser->LineNumber());
        if (!parser->FileName().empty()) errorText += " in File '" + parser->FileName() + "'";
    }
    return false;
}

// Looks up with find because operator[] would create an empty group for each unknown name.
const ResourceManager::ResList* ResourceManager::GroupList(const std::string& group) const {
    auto it = groupLists.find(group);
    return it == groupLists.end() ? nullptr : &it->second;
}

bool ResourceManager::LoadManifest(const std::string& path) {
    parser = std::make_unique<XMLParser>();
    if (!parser->Open(path)) Fail("Resource file not found: " + path);

    // The document must open with the manifest's own element. An error stored before this call
    // (a failed group, an earlier manifest) stops nothing here: the body is read unless this
    // document itself is wrong.
    bool rootFound = false;
    if (!parser->Failed()) {
        XMLItem item;
        bool found = false;
        // Whatever comes before the first start tag is passed over; only that tag decides whether
        // this is a manifest.
        while (parser->ParseNext(item)) {
            if (item.type == XMLItemStartTag) {
                found = true;
                break;
            }
        }
        if (parser->Failed())
            Fail(Narrow(parser->ErrorText()));
        else if (!found || item.value != u"ResourceManifest")
            Fail("Expecting ResourceManifest tag");
        else
            rootFound = true;
    }

    if (rootFound) {
        ReadManifest();
    } else {
        parser.reset();
    }
    // The flag is shared with earlier calls, so an error stored before this one also makes the
    // answer false, even when the body was read to its end.
    return !errorFlag;
}

// Expects the parser to stand just behind the root's start tag. The path and id prefixes set by
// SetDefaults are not reset here, so they carry over from one section to the next.
void ResourceManager::ReadManifest() {
    XMLItem item;
    while (!parser->Failed() && parser->ParseNext(item)) {
        if (item.type == XMLItemStartTag) {
            if (item.value != u"Resources") {
                Fail("Invalid Section '" + Narrow(item.value) + "'");
                break;
            }
            currentGroup = NarrowAttribute(item, u"id");
            if (currentGroup.empty()) {
                Fail("No id specified.");
                break;
            }
            // A second section with the same id continues the list of the first.
            currentList = &groupLists[currentGroup];
            if (!ReadResourcesSection()) break;
        } else if (item.type == XMLItemText) {
            Fail("Element Not Expected '" + Narrow(item.value) + "'");
            break;
        }
        // End tags (the root's too) and instructions are passed over.
    }
    // ReadResourcesSection also answers false, without a message, when the parser stops. That
    // error is picked up here, and if an element has already failed, Fail keeps the earlier text.
    if (parser->Failed()) Fail(Narrow(parser->ErrorText()));
    parser.reset();
}

// True only once the section's own end tag is reached; false after a failure or when the input
// ends inside the section.
bool ResourceManager::ReadResourcesSection() {
    XMLItem item;
    while (parser->ParseNext(item)) {
        if (item.type == XMLItemStartTag) {
            bool read = false;
            if (item.value == u"Image")
                read = ReadImageElement(item);
            else if (item.value == u"Sound")
                read = ReadSoundElement(item);
            else if (item.value == u"Font")
                read = ReadFontElement(item);
            else if (item.value == u"SetDefaults")
                read = ReadDefaultsElement(item);
            else
                return Fail("Invalid Section '" + Narrow(item.value) + "'");
            if (!read) return false;
            // Every element is empty: its end tag follows at once.
            if (!parser->ParseNext(item)) return false;
            if (item.type != XMLItemEndTag) return Fail("Unexpected element found.");
        } else if (item.type == XMLItemText) {
            return Fail("Element Not Expected '" + Narrow(item.value) + "'");
        } else if (item.type == XMLItemEndTag) {
            // The end tags of the elements were consumed above, so one that turns up here closes
            // the section.
            return true;
        }
    }
    return false;
}

// On success the map owns the record and the group's list points to it. On failure the record
// still belongs to the caller, with its id filled in if the id was already taken.
bool ResourceManager::ReadCommonAttributes(const XMLItem& item, BaseRes* record, ResMap& map) {
    // Cleared for each element, so that NewRecord does not take an earlier duplicate for the cause
    // of a new failure.
    redefinitionSeen = false;
    const std::u16string* path = Attribute(item, u"path");
    if (!path || path->empty()) return Fail("No path specified.");

    record->attributes = item.attributes;
    record->programResource = false;
    const std::string narrowPath = Narrow(*path);
    // A path with a leading "!" names something other than a file in the default folder, so it
    // gets no prefix. For others a default of "images/" and the path "bg" give "images/bg".
    if (narrowPath[0] == '!') {
        record->path = narrowPath;
        record->programResource = narrowPath == "!program";
    } else {
        record->path = defaultPath + narrowPath;
    }

    const std::u16string* id = Attribute(item, u"id");
    // Without an id the name is taken from the path. An id that is present but empty counts as
    // given and leaves just the prefix.
    record->id = idPrefix + (id ? Narrow(*id) : FileNameOf(record->path, true));
    record->group = currentGroup;

    // try_emplace leaves an existing entry untouched, so the earlier record survives a duplicate
    // id.
    auto [slot, inserted] = map.try_emplace(record->id);
    if (inserted) {
        slot->second.reset(record);
        currentList->push_back(record);
        return true;
    }
    // Sets a duplicate apart from a missing path; NewRecord can recover only from the duplicate.
    redefinitionSeen = true;
    return Fail("Resource already defined.");
}

// The record of a new element with its common attributes read: the one the map now owns, or with
// redefinition allowed the earlier record of that id, updated; null after a failure.
template <typename Record>
Record* ResourceManager::NewRecord(const XMLItem& item, ResMap& map) {
    auto fresh = std::make_unique<Record>();
    // The map took ownership of this same pointer, so release gives it up here without deleting
    // the record.
    if (ReadCommonAttributes(item, fresh.get(), map)) return fresh.release();
    if (!redefinitionSeen || !allowRedefinition) return nullptr;
    // ReadCommonAttributes has already stored the duplicate as an error; left standing, it would
    // make LoadManifest answer false.
    errorFlag = false;
    errorText.clear();
    // The cast holds because each map is filled with one record type only: ImageRes in imageMap,
    // SoundRes in soundMap, FontRes in fontMap.
    auto* existing = static_cast<Record*>(map.find(fresh->id)->second.get());
    existing->path = fresh->path;
    existing->attributes = fresh->attributes;
    existing->programResource = fresh->programResource;
    // The earlier record keeps its id, its group and its place in that group's list, and pointers
    // to it stay valid. The fresh one is deleted on return.
    return existing;
}

bool ResourceManager::ReadImageElement(const XMLItem& item) {
    ImageRes* record = NewRecord<ImageRes>(item, imageMap);
    if (!record) return false;

    record->paletteAllowed = !Has(item, u"nopal");
    record->a4r4g4b4 = Has(item, u"a4r4g4b4");
    record->a8r8g8b8 = Has(item, u"a8r8g8b8");
    record->minSubdivide = Has(item, u"minsubdivide");
    record->videoSurface = Has(item, u"ddsurface");
    const bool uses3D = app && app->Uses3DRendering();
    // "nobits" counts in both modes, the other two only in their own. Without an app the 2D name
    // is used.
    record->dropPixels = Has(item, u"nobits") || Has(item, uses3D ? u"nobits3d" : u"nobits2d");
    record->alphaAllowed = !Has(item, u"noalpha");
    if (const std::u16string* v = Attribute(item, u"alphaimage"))
        record->alphaImagePath = defaultPath + Narrow(*v);
    if (const std::u16string* v = Attribute(item, u"alphagrid"))
        record->alphaGridPath = defaultPath + Narrow(*v);
    // Text without a hex digit leaves the colour as it was.
    if (const std::u16string* v = Attribute(item, u"alphacolor")) ScanHex(*v, record->alphaColor);
    if (const std::u16string* v = Attribute(item, u"variant")) record->variant = Narrow(*v);
    if (const std::u16string* v = Attribute(item, u"rows")) record->rows = WideToInt(*v);
    if (const std::u16string* v = Attribute(item, u"cols")) record->cols = WideToInt(*v);

    AnimationInfo& anim = record->animation;
    anim.type = AnimationInfo::None;
    // The kind is compared in lower case, so "PingPong" works too. An unknown kind fails the
    // element, but its record is already in the map and the group's list by then.
    if (const std::u16string* v = Attribute(item, u"anim")) {
        const std::u16string kind = LowerCasedWide(*v);
        if (kind == u"none")
            anim.type = AnimationInfo::None;
        else if (kind == u"once")
            anim.type = AnimationInfo::Once;
        else if (kind == u"loop")
            anim.type = AnimationInfo::Loop;
        else if (kind == u"pingpong")
            anim.type = AnimationInfo::PingPong;
        else
            return Fail("Invalid animation type.");
    }
    // The timing attributes are read only for an animated image; on others they have no effect
    // beyond the copied attributes.
    if (anim.type != AnimationInfo::None) {
        if (const std::u16string* v = Attribute(item, u"framedelay"))
            anim.frameDelay = WideToInt(*v);
        if (const std::u16string* v = Attribute(item, u"perframedelay"))
            anim.perFrameDelays = ParseIntList(*v);
        if (const std::u16string* v = Attribute(item, u"framemap"))
            anim.frameMap = ParseIntList(*v);
        int beginDelay = 0;
        int endDelay = 0;
        if (const std::u16string* v = Attribute(item, u"begindelay")) beginDelay = WideToInt(*v);
        if (const std::u16string* v = Attribute(item, u"enddelay")) endDelay = WideToInt(*v);
        // No image holds more cels along a side than it has pixels, so a larger count from a
        // damaged manifest is cut there instead of building a timeline of billions of frames.
        const int cels = std::min(std::max(record->rows, record->cols), ImageLib::kMaxSide);
        // The longer side counts, not the product: 1 row by 8 columns gives 8 cels, and 4 by 5
        // gives 5. The delays and the frame map must be set before this call.
        anim.BuildTimeline(cels, beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ReadSoundElement(const XMLItem& item) {
    SoundRes* record = NewRecord<SoundRes>(item, soundMap);
    if (!record) return false;
    // Volume and pan keep the record's values when the attribute is missing or does not start with
    // a number.
    if (const std::u16string* v = Attribute(item, u"volume")) ScanDouble(*v, record->volume);
    if (const std::u16string* v = Attribute(item, u"pan")) ScanInt(*v, record->pan);
    return true;
}

bool ResourceManager::ReadFontElement(const XMLItem& item) {
    FontRes* record = NewRecord<FontRes>(item, fontMap);
    if (!record) return false;

    record->image = NarrowAttribute(item, u"image");
    record->tags = NarrowAttribute(item, u"tags");
    // Such a path begins with "!", so ReadCommonAttributes put no default folder before it and the
    // marker is still at the front. "!sys:Arial" becomes "Arial" below.
    record->systemFont = record->path.compare(0, 5, "!sys:") == 0;
    if (record->systemFont) {
        record->path = record->path.substr(5);
        record->bold = Has(item, u"bold");
        record->italic = Has(item, u"italic");
        record->underline = Has(item, u"underline");
        record->shadow = Has(item, u"shadow");
        const std::u16string* size = Attribute(item, u"size");
        record->size = size ? WideToInt(*size) : 0;
        // A missing size, one without digits and a negative one all end here, since a system font
        // has no usable default size.
        if (record->size < 1) return Fail("SysFont needs point size");
    }
    return true;
}

// Changes only the prefixes for the elements that follow; records already read keep their paths
// and ids. A new path replaces the old default and is not appended to it.
bool ResourceManager::ReadDefaultsElement(const XMLItem& item) {
    if (const std::u16string* path = Attribute(item, u"path")) {
        // An empty path means no prefix: "/" alone in front would root every later path.
        std::string stripped = StripTrailingSeparator(Narrow(*path));
        // The separator is put back after stripping, so the path of an element can be joined on
        // directly: "images" becomes "images/".
        defaultPath = stripped.empty() ? std::string() : stripped + "/";
    }
    // The prefix is joined to ids with nothing in between, and an empty one switches prefixing off
    // again.
    if (const std::u16string* prefix = Attribute(item, u"idprefix"))
        idPrefix = StripTrailingSeparator(Narrow(*prefix));
    return true;
}

} // namespace Dovra
