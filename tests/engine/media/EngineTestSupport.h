#pragma once
// Pieces the engine's service tests share: an engine made for the test (no window), a UI
// document written and opened under the scratch folder, and images made in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/QCEngine.h"
#include "engine/base/XmlAccess.h"
#include "framework/render/MemoryImage.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace enginetest {

// A document written as UTF-16 with the mark, opened, and its "root" element.
struct Document {
    std::unique_ptr<XmlDocument> document;
    XmlNode root;
};

inline Document OpenDocument(const std::string& relative, const std::u16string& body) {
    Document d;
    std::string path = WriteXml(relative, u"<root>" + body + u"</root>");
    d.document = XmlOpenFile(path.c_str());
    if (d.document) {
        d.root = d.document->selectSingleNode(u"root");
    }
    return d;
}

// A w × h memory image of one colour (0xAARRGGBB).
inline std::unique_ptr<Dovra::MemoryImage> SolidImage(int w, int h, uint32_t argb) {
    auto image = std::make_unique<Dovra::MemoryImage>();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), argb);
    image->SetPixels(pixels.data(), w, h, true);
    return image;
}

inline uint32_t PixelAt(Dovra::MemoryImage& image, int x, int y) {
    return image.GetPixels()[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                             static_cast<size_t>(x)];
}

// Widens ASCII for the documents of the tests.
inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace enginetest
