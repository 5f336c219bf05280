#pragma once
// Data names are written the Windows way ("cfg\ui.xml", any letter case). On the disk they are
// found by turning every '\' into '/' and, when the exact path does not exist, by matching each
// component without regard to the case of ASCII letters. A component that matches nothing is kept
// as written, so a file about to be created gets the name it was given. On that walk a "."
// component is dropped and a component that is exactly ".." takes back the one before it (names
// such as "..x" are ordinary), as the archive look-up reads them.

#include <cstdio>
#include <string>
#include <string_view>

namespace win32 {

std::string MapDiskPath(std::string_view name);

// fopen on the mapped path; the mode is passed on unchanged ("rt" reads like "r").
FILE* OpenDiskFile(const char* name, const char* mode);

} // namespace win32
