#pragma once
// Resource tests: manifests and small files written into a scratch folder, and an application
// object without window or display that the manager loads through.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/core/ResourceManager.h"
#include "framework/render/ImageLib.h"
#include "tests/support/TestEnv.h"

namespace restest {

// A fresh folder per test, named after it.
inline std::string TestFolder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = tovina::test::ScratchDir() + "/" + prefix + "-" + info->test_suite_name() +
                      "-" + info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A manifest around the given sections.
inline std::string Manifest(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + body + "</ResourceManifest>\n";
}

// An opaque PNG whose pixel i is base + i (alpha 255).
inline void WritePng(const std::string& path, int w, int h, uint32_t base = 0x102030) {
    Dovra::ImageLib::Image image;
    ASSERT_TRUE(image.Allocate(w, h));
    for (int i = 0; i < w * h; ++i) image.pixels[size_t(i)] = 0xFF000000u | (base + uint32_t(i));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(Dovra::ImageLib::SavePng(path, image));
}

// A PNG whose blue channel carries the value the function gives for (x, y).
template <typename Blue>
void WriteBluePng(const std::string& path, int w, int h, Blue blue) {
    Dovra::ImageLib::Image image;
    ASSERT_TRUE(image.Allocate(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t(blue(x, y));
    ASSERT_TRUE(Dovra::ImageLib::SavePng(path, image));
}

// A font descriptor (16-bit little-endian text) and its one-glyph sheet next to it.
inline void WriteImageFont(const std::string& folder, const std::string& name) {
    const std::u16string text = u"SetDefaultPointSize 10;\n"
                                u"Define CHARS ('A' 'B');\n"
                                u"CreateLayer MAIN;\n"
                                u"LayerSetImage MAIN 'glyphs.png';\n"
                                u"LayerSetImageMap MAIN CHARS ((0 0 4 6) (4 0 4 6));\n"
                                u"LayerSetCharWidths MAIN CHARS (5 5);\n"
                                u"LayerSetPointSize MAIN 10;\n"
                                u"LayerSetAscent MAIN 6;\n";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    for (char16_t c : text) {
        const char bytes[2] = {char(c & 0xFF), char(c >> 8)};
        out.write(bytes, 2);
    }
    out.close();
    WritePng(folder + "/glyphs.png", 8, 6, 0xFFFFFF - 48);
}

} // namespace restest
