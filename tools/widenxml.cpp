// Copies a folder for packing, writing every ".xml" file (UTF-8, as it is edited) as the UTF-16
// little-endian text with a byte-order mark that the engine's document loader reads:
//   widenxml FOLDER OUTFOLDER
// Other files are copied as they are. A UTF-8 byte-order mark at the start of a source is dropped;
// bytes that are not UTF-8 become U+FFFD. OUTFOLDER is emptied first.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cafegen/WideXml.h"

namespace fs = std::filesystem;

namespace {

bool IsXml(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == ".xml";
}

bool Widen(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = WidenXmlText(text.str());
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER OUTFOLDER\n", argv[0]);
        return 2;
    }
    fs::path source = argv[1];
    fs::path target = argv[2];
    std::error_code error;
    if (!fs::is_directory(source, error)) {
        std::fprintf(stderr, "%s: %s is not a folder\n", argv[0], argv[1]);
        return 1;
    }
    fs::remove_all(target, error);
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        fs::path out = target / fs::relative(entry.path(), source);
        fs::create_directories(out.parent_path(), error);
        bool ok = IsXml(entry.path()) ? Widen(entry.path(), out)
                                      : fs::copy_file(entry.path(), out, error);
        if (!ok) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.string().c_str());
            return 1;
        }
        ++files;
    }
    std::printf("%s: %d files\n", argv[2], files);
    return 0;
}
