// Reads arbitrary bytes as a font descriptor (16-bit little-endian text), then measures and draws
// with the font it describes. Every glyph sheet the descriptor names is a small image in memory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/render/FontHost.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"
#include "framework/render/MemoryImage.h"

namespace {

class SheetHost : public Dovra::FontHost {
public:
    Dovra::FontSheet sheet;
    SheetHost() {
        sheet = std::make_shared<Dovra::MemoryImage>();
        std::vector<uint32_t> px(16 * 8);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 0x01030507u);
        sheet->SetPixels(px.data(), 16, 8, true);
    }
    win32::HWND FontWindow() override { return nullptr; }
    void ShowFontError(const std::u16string&) override {}
    Dovra::FontSheet AcquireFontSheet(const std::string& path, bool& loadedNow) override {
        loadedNow = false;
        return path.find("missing") == std::string::npos ? sheet : nullptr;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/font_descriptor_fuzz_" +
               std::to_string(getpid()) + ".txt";
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    SheetHost host;
    {
        Dovra::ImageFont font(&host, path);
        const std::u16string text = u"AVB Wave\u0416!";
        font.MeasureString(text);
        Dovra::MemoryImage target;
        std::vector<uint32_t> px(64 * 32, 0xFF202020u);
        target.SetPixels(px.data(), 64, 32, true);
        Dovra::Graphics g(&target);
        font.RenderText(&g, 2, 20, text, Dovra::RgbaColor::White, Dovra::IntRect());
        font.SetPointSize(font.GetDefaultPointSize() + 3);
        font.InsertTag("bold");
        font.RenderText(&g, 2, 20, text, Dovra::RgbaColor::White, Dovra::IntRect());
    }
    std::remove(path.c_str());
    return 0;
}
