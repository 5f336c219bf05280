/*
 * Turns a face name and style into a font file, from cached answers where possible and otherwise
 * by asking fontconfig. Request builds the pattern, Match runs the search and FromPattern copies
 * the answer into a FaceFile. One shared Finder holds the configuration, the pins and both caches,
 * and its mutex stays locked through a whole look-up, so searches run one at a time. FindFace
 * tries the pins before its cache, so a new pin wins over an earlier match and clearing the pins
 * brings that match back.
 */
#include "platform/gdi/FaceFinder.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <tuple>

namespace gdi {

namespace {

std::string Folded(const std::string& face) {
    std::string s = face;
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can give for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct Finder {
    std::mutex mutex;
    FcConfig* config = nullptr;
    std::map<std::string, FaceFile> pinned; // folded name → file
    std::map<std::tuple<std::string, bool, bool>, FaceFile> found;
    std::map<std::tuple<std::string, bool, bool, char32_t>, FaceFile> foundForChar;

    FcConfig* Config() {
        // Loaded at first use, with the mutex held by the caller; a failed load leaves null and is
        // tried again at the next search.
        if (!config) config = FcInitLoadConfigAndFonts();
        return config;
    }
};

// Never destroyed: fonts may be released by other objects' destructors at exit.
Finder& TheFinder() {
    static Finder* finder = new Finder;
    return *finder;
}

FaceFile FromPattern(FcPattern* match) {
    FaceFile file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch || !path) return file;
    // The string belongs to the pattern, so it is copied before the caller destroys the pattern.
    file.path = reinterpret_cast<const char*>(path);
    int value = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &value) == FcResultMatch) file.index = value;
    // Semi-bold designs (180) already count as bold, medium ones (100) do not.
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &value) == FcResultMatch)
        file.bold = value >= FC_WEIGHT_DEMIBOLD;
    if (FcPatternGetInteger(match, FC_SLANT, 0, &value) == FcResultMatch)
        file.italic = value != FC_SLANT_ROMAN;
    return file;
}

FcPattern* Request(const std::string& face, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    if (!face.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

FaceFile Match(FcConfig* config, FcPattern* pattern, char32_t mustHave) {
    FaceFile file;
    // FcFontMatch expects both substitutions first: this one applies the configuration's alias
    // rules, the next fills in what the request left open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (!match) return file;
    bool usable = true;
    // fontconfig returns its nearest font even when that lacks the character, so coverage is
    // checked here and a miss gives an empty result. Zero means no character is required.
    if (mustHave) {
        FcCharSet* set = nullptr;
        usable = FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch && set &&
                 FcCharSetHasChar(set, mustHave);
    }
    if (usable) file = FromPattern(match);
    FcPatternDestroy(match);
    return file;
}

} // namespace

FaceFile FindFace(const std::string& face, bool bold, bool italic) {
    Finder& f = TheFinder();
    std::lock_guard<std::mutex> lock(f.mutex);
    auto pin = f.pinned.find(Folded(face));
    if (pin != f.pinned.end()) return pin->second;
    auto key = std::make_tuple(Folded(face), bold, italic);
    auto it = f.found.find(key);
    if (it != f.found.end()) return it->second;
    FaceFile file;
    if (FcConfig* config = f.Config()) {
        FcPattern* pattern = Request(face, bold, italic);
        file = Match(config, pattern, 0);
        FcPatternDestroy(pattern);
    }
    // An empty answer is cached too, so a name that finds nothing is not searched again.
    f.found[key] = file;
    return file;
}

FaceFile FindFaceForChar(const std::string& face, bool bold, bool italic, char32_t c) {
    Finder& f = TheFinder();
    std::lock_guard<std::mutex> lock(f.mutex);
    auto key = std::make_tuple(Folded(face), bold, italic, c);
    auto it = f.foundForChar.find(key);
    if (it != f.foundForChar.end()) return it->second;
    FaceFile file;
    if (FcConfig* config = f.Config()) {
        FcPattern* pattern = Request(face, bold, italic);
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcCharSetDestroy(set);
        file = Match(config, pattern, c);
        FcPatternDestroy(pattern);
    }
    f.foundForChar[key] = file;
    return file;
}

bool PinFace(const std::string& face, const std::string& fontFile) {
    int count = 0;
    FcPattern* query =
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(fontFile.c_str()), 0, nullptr, &count);
    if (!query) return false;
    FaceFile file = FromPattern(query);
    FcPatternDestroy(query);
    file.path = fontFile;
    file.index = 0;
    // The font file was read before taking the lock, so other look-ups do not wait for it.
    Finder& f = TheFinder();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.pinned[Folded(face)] = file;
    return true;
}

void UnpinFaces() {
    Finder& f = TheFinder();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.pinned.clear();
}

} // namespace gdi
