/*
 * Loads a descriptor once and gives its commands shared helpers for errors, layer names and
 * colours. LoadFromFile sets the host, path and error prefix before reading, because the commands
 * use them while the file is being read. ReportError returns false, so a failing command can
 * return the report directly.
 */
#include "framework/render/FontData.h"

#include <climits>

#include "framework/base/StringHelpers.h"
#include "framework/render/FontHost.h"

namespace Dovra {

bool FontData::LoadFromFile(FontHost* host, const std::string& path) {
    if (loaded) return false;
    app = host;
    currentCommand.clear();
    errorPrefix = u"Font Descriptor Error in " + Widen(path) + u"\r\n";
    descriptorPath = path;
    loaded = ReadDescriptorFile(path);
    return true;
}

void FontData::DropReference() {
    // The object may be gone after this, so a caller must not touch it again.
    if (--refCount <= 0) delete this;
}

bool FontData::ReportError(const std::u16string& text) {
    DescParser::ReportError(text);
    if (app) {
        std::u16string message = errorPrefix + text;
        // LoadFromFile clears the command text, so an error raised before any command is read
        // names no line.
        if (!currentCommand.empty())
            message += u" on Line " + FormatWideText(u"%d:\r\n\r\n", currentLine) + currentCommand;
        app->ShowFontError(message);
    }
    return false;
}

bool FontData::LookupLayerArg(const DataElement& arg, FontLayerDef*& layer) {
    layer = nullptr;
    if (arg.isList) return false;
    const std::string name =
            Narrow(UpperCasedWide(static_cast<const SingleDataElement&>(arg).value));
    auto it = layerNames.find(name);
    if (it == layerNames.end()) return ReportError(u"Undefined Layer");
    layer = it->second;
    return true;
}

bool FontData::ParseColorArg(const DataElement& arg, RgbaColor& out) {
    if (arg.isList) {
        std::vector<double> v;
        if (!ArgToDoubles(arg, v) || v.size() < 4) return false;
        // Fractions far outside 0..1 are held to the int range before truncation.
        auto channel = [](double f) {
            // Truncation drops the fraction: 0.5 gives 127.5 and then 127.
            const double scaled = f * 255.0;
            if (scaled >= double(INT_MAX)) return INT_MAX;
            if (scaled <= double(INT_MIN)) return INT_MIN;
            return int(scaled);
        };
        out = RgbaColor(channel(v[0]), channel(v[1]), channel(v[2]), channel(v[3]));
        return true;
    }
    int packed = 0;
    if (!ParseWideInt(static_cast<const SingleDataElement&>(arg).value, packed)) return false;
    // The bits are kept as they are, so -1 becomes 0xFFFFFFFF.
    out = RgbaColor(uint32_t(packed));
    return true;
}

} // namespace Dovra
