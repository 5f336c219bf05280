#pragma once
// The sample café's archives as the build made them (build/*/bin/loc.pak, data.pak, mod.pak),
// read back member by member through the game's archive reader.
#include <string>

#include "tools/cafegen/SampleFiles.h"

namespace toolstest {

// Folder of the build's archives.
std::string ArchiveFolder();
// Loads every member of the three archives; false with a reason when one cannot be read.
bool LoadSampleArchives(const std::string& folder, SampleFiles& out, std::string& error);
// The text of a document (UTF-16 with a byte-order mark) as UTF-8, and back.
std::string DocumentText(const Bytes& bytes);
Bytes DocumentBytes(const std::string& utf8);

} // namespace toolstest
