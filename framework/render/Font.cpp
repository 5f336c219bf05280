/*
 * Supplies do-nothing defaults: strings measure zero and draw nothing, while both character widths
 * go through MeasureString and follow its override.
 */
#include "framework/render/Font.h"

namespace Dovra {

int Font::MeasureString(const std::u16string&) { return 0; }

int Font::MeasureChar(char16_t c) { return MeasureString(std::u16string(1, c)); }

int Font::MeasureCharKerned(char16_t c, char16_t) { return MeasureChar(c); }

void Font::RenderText(Graphics*, int, int, const std::u16string&, const RgbaColor&,
                      const IntRect&) {}

} // namespace Dovra
