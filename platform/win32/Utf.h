#pragma once
// UTF-16 <-> UTF-8 for the boundary with the Linux file system and environment. Unpaired surrogates
// become U+FFFD; invalid UTF-8 bytes are taken as Latin-1 so that nothing is ever dropped.

#include <string>

namespace win32 {

std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

} // namespace win32
