// Feeds arbitrary bytes to the archive directory reader and, when they parse, mounts them and
// reads every member to its end. The input is taken as plain bytes and scrambled here, so the
// fuzzer sees the magic and the sizes it compares against in its own input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/base/PakArchiveFormat.h"
#include "framework/base/PakDirectory.h"
#include "framework/base/PakInterface.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

std::string TempPath() { return fuzzfolder::File("pak_directory_fuzz", "input.pak"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* plain, size_t size) {
    // Exactly `size` bytes on the heap, so any read past them is caught.
    std::vector<uint8_t> stored(plain, plain + size);
    for (uint8_t& b : stored) {
        b ^= Dovra::kPakScrambleByte;
    }
    const uint8_t* data = stored.data();
    Dovra::PakDirectory directory;
    const bool parsed = directory.Parse(data, size);
    for (const auto& entry : directory.Entries()) {
        if (entry.start < directory.HeaderLength() || entry.start + entry.size > size) {
            std::abort();
        }
    }

    static const std::string path = TempPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    Dovra::PakInterface reader;
    if (reader.MountArchive(path) != parsed) {
        std::abort();
    }
    for (const auto& entry : directory.Entries()) {
        Dovra::PakFile* member = reader.Open(entry.name.c_str(), "rb");
        if (!member) {
            continue;
        }
        char buffer[64];
        while (reader.Read(buffer, 1, sizeof(buffer), member) > 0) {
        }
        reader.Seek(member, -3, SEEK_END);
        while (reader.GetWideChar(member) != 0xFFFF) {
        }
        reader.Close(member);
    }
    std::remove(path.c_str());
    return 0;
}
