#pragma once
// The one encoder of names that become a single component of a file path (registry keys and
// values, named mutexes, message sockets). ASCII letters, digits, '-', '_' and a '.' that is not
// the first character stay as they are; every other byte becomes %XX (upper-case hex). So no name
// can climb out of its folder, hide as a dot file or collide with the names a caller keeps for
// itself ("@values", "<name>.lock").

#include <string>

namespace win32 {

std::string EncodeFileName(const std::string& bytes);
// The value of one hex digit of either case, or -1.
int HexDigit(char c);
// The reverse of EncodeFileName; false (bytes empty) for a '%' not followed by two hex digits.
bool DecodeFileName(const std::string& text, std::string& bytes);

} // namespace win32
