#pragma once
// The abstract text font: a few integer metrics, width measures and a renderer that draws
// through a Graphics. Text is UTF-16; the y of a text call is the baseline.

#include <atomic>
#include <string>

#include "framework/base/IntRect.h"
#include "framework/base/RgbaColor.h"

namespace Dovra {

class Graphics;

class Font {
public:
    int ascent = 0;
    int ascentPadding = 0;
    int height = 0;
    int lineSpacingOffset = 0;

private:
    struct LiveCounter {
        LiveCounter() { LiveCount.fetch_add(1); }
        LiveCounter(const LiveCounter&) { LiveCount.fetch_add(1); }
        LiveCounter& operator=(const LiveCounter&) { return *this; }
        ~LiveCounter() { LiveCount.fetch_sub(1); }
    };
    LiveCounter liveCounter;

public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    // Fonts alive in the process (what leak checks count): every font made, copied or cloned
    // counts until it is deleted.
    static inline std::atomic<int> LiveCount{0};

    virtual int GetAscent() { return ascent; }
    virtual int GetAscentPadding() { return ascentPadding; }
    virtual int GetDescent() { return height - ascent; }
    virtual int GetHeight() { return height; }
    virtual int GetLineSpacingOffset() { return lineSpacingOffset; }
    virtual int GetLineSpacing() { return height + lineSpacingOffset; }
    virtual int MeasureString(const std::u16string& text);
    virtual int MeasureChar(char16_t c);
    virtual int MeasureCharKerned(char16_t c, char16_t previous);
    virtual void RenderText(Graphics* g, int x, int y, const std::u16string& text,
                            const RgbaColor& color, const IntRect& clip);
    virtual Font* Clone() = 0;
};

} // namespace Dovra
