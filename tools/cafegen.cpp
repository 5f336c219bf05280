// Makes the sample café's archives from data/sample and checks them:
//   cafegen SOURCE_FOLDER OUTPUT_FOLDER [UNPACKED_FOLDER]
// writes OUTPUT_FOLDER/loc.pak, data.pak and mod.pak, and with UNPACKED_FOLDER also every member
// as a file below UNPACKED_FOLDER/<archive>/ to look at. Any problem of the sources, or any
// requirement of the game the data would break, is printed with the file and element it concerns
// and ends with status 1, leaving the archives as they were.
//   cafegen --day-facts SOURCE_FOLDER
// prints what each career day brings as the validator's day rules reckon it (tools/cafegen/
// DayRules.h): guests by kind, pace and the new things, for whoever writes the days' words.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <cairo.h>
#include <pugixml.hpp>

#include "framework/base/PakArchiveWriter.h"
#include "tools/cafegen/DayRules.h"
#include "tools/cafegen/SampleBuilder.h"
#include "tools/cafegen/SampleValidator.h"

namespace fs = std::filesystem;

namespace {

bool Unpack(const std::map<std::string, Bytes>& members, const fs::path& folder) {
    for (const auto& [name, bytes] : members) {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        fs::path path = folder / relative;
        std::error_code code;
        fs::create_directories(path.parent_path(), code);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return false;
        }
    }
    return true;
}

// The table of the career days' facts of the data made from `source`.
int PrintDayFacts(const char* program, const char* source) {
    SampleFiles files;
    SampleBuilder builder;
    if (!builder.Build(source, files)) {
        std::fprintf(stderr, "%s: %s\n", program, builder.ErrorText().c_str());
        return 1;
    }
    std::map<std::string, pugi::xml_document> documents;
    auto root = [&](const std::string& name) {
        pugi::xml_document& document = documents[name];
        const Bytes* bytes = files.Find(name);
        if (bytes != nullptr && !document.document_element()) {
            document.load_buffer(bytes->data(), bytes->size(), pugi::parse_default,
                                 pugi::encoding_utf16_le);
        }
        return document.document_element();
    };
    const pugi::xml_node cfg = root("cfg\\cfg.xml");
    std::fputs(DayRules::FactsTable(DayRules::Facts(cfg, root)).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--day-facts") {
        return PrintDayFacts(argv[0], argv[2]);
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: %s SOURCE_FOLDER OUTPUT_FOLDER [UNPACKED_FOLDER]\n"
                     "       %s --day-facts SOURCE_FOLDER\n",
                     argv[0], argv[0]);
        return 2;
    }
    SampleFiles files;
    SampleBuilder builder;
    if (!builder.Build(argv[1], files)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], builder.ErrorText().c_str());
        return 1;
    }
    SampleValidator validator;
    const bool valid = validator.Check(files);
    for (const std::string& note : validator.Notes()) {
        std::fprintf(stderr, "%s: note: %s\n", argv[0], note.c_str());
    }
    if (!valid) {
        for (const std::string& problem : validator.Problems()) {
            std::fprintf(stderr, "%s: %s\n", argv[0], problem.c_str());
        }
        return 1;
    }
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        Dovra::PakArchiveWriter writer;
        for (const auto& [name, bytes] : files.Archive(archive)) {
            if (!writer.AddData(name, bytes)) {
                std::fprintf(stderr, "%s: %s\n", argv[0], writer.ErrorText().c_str());
                return 1;
            }
        }
        std::string path = std::string(argv[2]) + "/" + archive + ".pak";
        if (!writer.Write(path)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], writer.ErrorText().c_str());
            return 1;
        }
        std::printf("%s: %zu members\n", path.c_str(), writer.MemberCount());
        if (argc == 4 && !Unpack(files.Archive(archive), fs::path(argv[3]) / archive)) {
            std::fprintf(stderr, "%s: cannot write below %s\n", argv[0], argv[3]);
            return 1;
        }
    }
    // Cairo's font and pattern caches go back before the exit, so leak checks see only our own.
    cairo_debug_reset_static_data();
    return 0;
}
