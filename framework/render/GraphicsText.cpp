// Text through Graphics: runs with "^RRGGBB^" colour escapes and justification, word-wrapped
// boxes and their measured height. Escapes: "^^" is a literal '^'; "^oldclr^" brings back the
// colour the caller passed as old colour; an escape is always eight characters long.
#include "framework/render/Graphics.h"

#include <algorithm>

#include "framework/render/Font.h"
#include "framework/render/NullDrawImage.h"

namespace Dovra {

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return 0; // anything else counts as 0
}

// The colour value of the escape whose '^' is at p (eight characters are known to follow).
uint32_t EscapeValue(const std::u16string& text, size_t p, int oldColor) {
    // No hex digit is an 'o', so this letter tells the two forms apart. Any other word starting
    // with it gives 0, black.
    if (text[p + 1] == u'o')
        return text.compare(p + 1, 6, u"oldclr") == 0 ? uint32_t(oldColor) : 0u;
    uint32_t v = 0;
    // The first digit ends up highest: "FF8000" becomes 0xFF8000, with red in bits 16 to 23.
    for (size_t k = 1; k <= 6; ++k) v = (v << 4) | uint32_t(HexDigit(text[p + k]));
    return v;
}

} // namespace

void Graphics::DrawText(const std::u16string& text, int x, int y) {
    if (!font) return;
    font->RenderText(this, x, y, text, color, clipRect);
}

// Returns the width of the text without its escapes. With draw false it only measures and leaves
// the colour alone; with draw true the colour of the last escape stays set, and the caller has to
// put it back.
int Graphics::DrawTextWithEscapes(const std::u16string& text, int x, int y, int width,
                                  int justification, bool draw, int start, int length,
                                  int oldColor) {
    if (!font) return 0;
    const size_t size = text.size();
    const size_t from = std::min(size_t(std::max(start, 0)), size);
    size_t end = size;
    // A negative length, or one reaching past the end, means the rest of the text.
    if (length >= 0 && from + size_t(length) <= size) end = from + size_t(length);
    if (oldColor == -1) oldColor = int(color.ToPackedArgb());
    if (draw) {
        // Justification needs the full width first, so the text is measured by a call that does
        // not draw and so does not recurse again. With width 100 and text of 40, centring moves x
        // by 30 and right alignment by 60.
        const int w = DrawTextWithEscapes(text, x, y, width, -1, false, start, length, oldColor);
        if (justification == JustifyCenter)
            x += (width - w) / 2;
        else if (justification == JustifyRight)
            x += width - w;
    }
    std::u16string run;
    int a = 0;
    size_t p = from;
    while (p < end) {
        const char16_t c = text[p];
        if (c != u'^' || !colorEscapes) {
            run += c;
            ++p;
            continue;
        }
        if (p + 1 < end && text[p + 1] == u'^') {
            run += u'^';
            p += 2;
            continue;
        }
        if (end - p < 8) break; // a cut-off escape ends the text
        const uint32_t value = EscapeValue(text, p, oldColor);
        if (draw) {
            // The run gathered so far belongs to the previous colour, so it is drawn before the
            // colour changes. The escape carries no alpha, so the current one is kept.
            DrawText(run, x + a, y);
            SetColor(RgbaColor(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255),
                               color.alpha));
        }
        a += font->MeasureString(run);
        run.clear();
        p += 8;
    }
    // A cut-off escape also ends up here, so the text before it is still drawn.
    if (draw) DrawText(run, x + a, y);
    return a + font->MeasureString(run);
}

// limit is an index into the text at which drawing stops. With start 10 and length 5, a limit of
// 12 leaves 2 characters and a limit of 10 returns -1, which DrawWrappedText takes as nothing
// drawn.
int Graphics::DrawTextRun(const std::u16string& text, int start, int length, int x, int y,
                          int width, int justification, bool draw, int oldColor, int limit) {
    if (start + length > limit) {
        length = limit - start;
        if (length <= 0) return -1;
    }
    return DrawTextWithEscapes(text, x, y, width, justification, draw, start, length, oldColor);
}

// Adds up character widths and remembers the last space or newline. Once the line is wider than
// the box it is cut at that break, or inside the word when there is none. Returns the height from
// the box top to the descent of the last line.
int Graphics::DrawWrappedText(const IntRect& box, const std::u16string& text, int lineSpacing,
                              int justification, int* maxWidthOut, int limit, int* lastLineWidth) {
    if (!font) return 0;
    const RgbaColor startColor = color;
    uint32_t packed = color.ToPackedArgb();
    if ((packed >> 24) == 255)
        packed &= 0x00FFFFFFu; // so that it never reads as -1, "use the current colour"
    const int oldColor = int(packed);
    const int len = int(text.size());
    if (limit < 0) limit = len;
    int y = font->GetAscent() - font->GetAscentPadding();
    if (lineSpacing == -1) lineSpacing = font->GetLineSpacing();
    int lineStart = 0;
    int w = 0;
    char16_t prev = 0;
    int lastBreak = -1;
    int largest = 0;
    int indent = 0;
    // The first line continues one that an earlier call left unfinished: it starts shifted by that
    // width, with that much room already used.
    if (lastLineWidth) {
        indent = *lastLineWidth;
        w = *lastLineWidth;
    }
    bool lastWasNewline = false;
    int i = 0;
    while (i < len) {
        char16_t c = text[size_t(i)];
        if (c == u'^' && colorEscapes && i + 1 < len) {
            if (text[size_t(i) + 1] == u'^') {
                // Steps onto the second '^', so the pair is measured as one character.
                ++i;
            } else {
                i += 8; // an escape takes no room
                continue;
            }
        }
        lastWasNewline = c == u'\n';
        if (c == u' ') {
            lastBreak = i;
        } else if (c == u'\n') {
            // Makes the line count as too wide, which sends a newline through the same cutting
            // code as an overflow.
            w = box.width + 1;
            lastBreak = i;
            ++i;
        }
        w += font->MeasureCharKerned(c, prev);
        prev = c;
        if (w <= box.width) {
            ++i;
            continue;
        }
        int lineWidth;
        int next;
        if (lastBreak != -1) {
            const int bandY = int(translateY + float(box.y + y));
            // Lines outside the clip are not drawn but still take up height. The extra lineSpacing
            // keeps lines whose y is just below the clip, because their glyphs stand above y.
            if (bandY >= clipRect.y && bandY < clipRect.y + clipRect.height + lineSpacing)
                DrawTextRun(text, lineStart, lastBreak - lineStart, box.x + indent, box.y + y,
                            box.width, justification, true, oldColor, limit);
            lineWidth = w + indent;
            if (lineWidth < 0) break;
            next = lastBreak + 1;
            // Further spaces are swallowed after a break at a space, so the next line does not
            // begin with them. After a newline they stay as indentation.
            if (text[size_t(lastBreak)] != u'\n')
                while (next < len && text[size_t(next)] == u' ') ++next;
        } else {
            // A line takes at least one character, even in a box narrower than that; otherwise
            // next would equal lineStart and the loop would never end.
            if (i == lineStart) ++i;
            const int result =
                    DrawTextRun(text, lineStart, i - lineStart, box.x + indent, box.y + y,
                                box.width, justification, true, oldColor, limit);
            if (result == -1) break;
            lineWidth = result;
            if (maxWidthOut && result > *maxWidthOut) *maxWidthOut = result;
            if (lastLineWidth) *lastLineWidth = result;
            next = i;
        }
        largest = std::max(largest, lineWidth);
        w = 0;
        prev = 0;
        indent = 0;
        y += lineSpacing;
        // Goes back to just after the cut, so characters already read past the break are measured
        // again for the new line.
        lineStart = i = next;
        lastBreak = -1;
    }
    if (lineStart < len) {
        const int result = DrawTextRun(text, lineStart, len - lineStart, box.x + indent, box.y + y,
                                       box.width, justification, true, oldColor, limit);
        if (result != -1) {
            largest = std::max(largest, result);
            if (maxWidthOut && result > *maxWidthOut) *maxWidthOut = result;
            if (lastLineWidth) *lastLineWidth = result;
            y += lineSpacing;
        }
    } else if (lastWasNewline) {
        // Text ending in a newline counts an empty last line.
        y += lineSpacing;
        if (lastLineWidth) *lastLineWidth = 0;
    }
    color = startColor;
    if (maxWidthOut) *maxWidthOut = largest;
    // y already stands one line past the last, so one spacing comes off. With a start of 8,
    // spacing 10 and descent 2, "abc" gives 2 + 18 - 10 = 10, and "abc" with a newline after it
    // gives 20.
    return font->GetDescent() + y - lineSpacing;
}

int Graphics::MeasureWrappedTextHeight(int width, const std::u16string& text, int lineSpacing,
                                       int* maxWidthOut) {
    // Runs the real wrapping on a throwaway context, so height and line breaks come from the same
    // code as drawing and this object's state is untouched. The box height is not used in wrapping
    // and can be 0.
    Graphics g(NullDrawImage());
    g.SetFont(font);
    return g.DrawWrappedText(IntRect(0, 0, width, 0), text, lineSpacing, JustifyLeft, maxWidthOut,
                             -1, nullptr);
}

} // namespace Dovra
