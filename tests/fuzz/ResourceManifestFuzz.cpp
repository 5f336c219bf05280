// Reads arbitrary bytes as a resource manifest: it must end with a result (and a reason when it
// fails), never crash, and leave records only for the groups it declared. Bytes 0x80 to 0x9F
// stand for pieces of the manifest's language, so that mutations reach the elements and
// attributes; every other byte is written as it is.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/ResourceManager.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

const char* const kWords[32] = {"<ResourceManifest>",
                                "</ResourceManifest>",
                                "<Resources id=\"",
                                "</Resources>",
                                "<Image ",
                                "<Sound ",
                                "<Font ",
                                "<SetDefaults ",
                                "/>",
                                "\" ",
                                "path=\"",
                                "id=\"",
                                "idprefix=\"",
                                "anim=\"loop\" ",
                                "anim=\"pingpong\" ",
                                "rows=\"",
                                "cols=\"",
                                "!sys:",
                                "!ref:",
                                "!program",
                                "size=\"",
                                "alphacolor=\"",
                                "framemap=\"",
                                "perframedelay=\"",
                                "volume=\"",
                                "pan=\"",
                                "tags=\"",
                                "alphagrid=\"",
                                "<!-- -->",
                                "<?xml version=\"1.0\"?>",
                                "framedelay=\"",
                                "nobits=\"\" "};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzfolder::File("resource_manifest_fuzz", "resources.xml");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    for (size_t i = 0; i < size; ++i) {
        if (data[i] >= 0x80 && data[i] < 0xA0)
            std::fputs(kWords[data[i] - 0x80], file);
        else
            std::fputc(data[i], file);
    }
    std::fclose(file);

    // No application: reading the manifest loads nothing.
    Dovra::ResourceManager manager(nullptr);
    const bool read = manager.LoadManifest(path);
    if (read == manager.Failed() || (!read && manager.LastError().empty())) {
        std::abort();
    }
    for (const auto* map :
         {&manager.ImageRecords(), &manager.SoundRecords(), &manager.FontRecords()})
        for (const auto& [id, record] : *map)
            if (record->id != id || !manager.GroupList(record->group)) std::abort();
    std::remove(path.c_str());
    return 0;
}
