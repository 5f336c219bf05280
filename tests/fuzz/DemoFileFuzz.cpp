// Feeds arbitrary bytes to the demo file reader. A file it accepts must write back to bytes that
// read again to the same content.
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/diag/DemoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly `size` bytes on the heap, so any read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    Dovra::DemoFile file;
    std::string error;
    if (!Dovra::DecodeDemoFile(bytes.data(), bytes.size(), "1.0", file, error)) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::vector<uint8_t> again = Dovra::EncodeDemoFile(file);
    Dovra::DemoFile reread;
    if (!Dovra::DecodeDemoFile(again.data(), again.size(), "1.0", reread, error) ||
        reread.seed != file.seed || reread.lastUpdate != file.lastUpdate ||
        reread.stream != file.stream || reread.markers.size() != file.markers.size()) {
        std::abort();
    }
    return 0;
}
