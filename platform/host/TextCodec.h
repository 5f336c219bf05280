#pragma once
// UTF-8 <-> UTF-16 for the host's boundary with SDL (titles, clipboard, text input, message boxes).
// Invalid input never fails: a bad sequence becomes U+FFFD.
#include <string>

namespace host {

class TextCodec {
public:
    static std::string ToUtf8(const std::u16string& text);
    static std::u16string FromUtf8(const std::string& text);
};

} // namespace host
