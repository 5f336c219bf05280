// Parses arbitrary bytes as an XML document to its end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/base/XMLParser.h"
#include "tests/fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzfolder::File("xml_parser_fuzz", "input.xml");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Dovra::XMLParser parser;
    if (parser.Open(path)) {
        Dovra::XMLItem item;
        size_t items = 0;
        while (parser.ParseNext(item)) {
            // Every item consumes at least one byte, or two for a self-closing tag's end tag.
            if (++items > 2 * size + 2) {
                std::abort();
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
