// Text through Graphics: runs with colour escapes and justification, word-wrapped boxes.
#include "framework/render/Graphics.h"

#include "framework/render/Font.h"

namespace Dovra {

void Graphics::DrawText(const std::u16string&, int, int) {}
int Graphics::DrawTextWithEscapes(const std::u16string&, int, int, int, int, bool, int, int, int) { return 0; }
int Graphics::DrawTextRun(const std::u16string&, int, int, int, int, int, int, bool, int, int) { return -1; }
int Graphics::DrawWrappedText(const IntRect&, const std::u16string&, int, int, int*, int, int*) { return 0; }
int Graphics::MeasureWrappedTextHeight(int, const std::u16string&, int, int*) { return 0; }

} // namespace Dovra
