#pragma once
// The one UTF-8 <-> UTF-16 converter of the program's boundaries: SDL (titles, clipboard, text
// input, message boxes), the file system and the environment (lock and socket names, the log).
// Invalid input never fails and follows one rule: each byte of a bad UTF-8 sequence, and each
// unpaired surrogate, becomes U+FFFD.
#include <string>

namespace host {

class TextCodec {
public:
    static std::string ToUtf8(const std::u16string& text);
    static std::u16string FromUtf8(const std::string& text);
};

} // namespace host
