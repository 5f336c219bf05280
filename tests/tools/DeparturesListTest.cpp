// The one list of deliberate departures (docs/departures.md) stays whole and true: every document
// with a "choices" section is named in it, and every file it points at exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const fs::path& Docs() {
    static const fs::path docs = tovina::test::SourcePath("docs");
    return docs;
}

TEST(DeparturesList, NamesEveryDocumentWithAChoicesSection) {
    const std::string list = Text(Docs() / "departures.md");
    ASSERT_FALSE(list.empty()) << "docs/departures.md cannot be read";
    // "Choices made here:", "Choices where ...", "Choices that ...", "the choices made where ...".
    const std::regex choices(R"(\b[Cc]hoices (made|where|that)\b)");
    int sections = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Docs())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".md" || name == "departures.md") {
            continue;
        }
        if (std::regex_search(Text(entry.path()), choices)) {
            ++sections;
            EXPECT_NE(list.find("docs/" + name), std::string::npos)
                    << "docs/" << name
                    << " has a choices section that docs/departures.md does not name";
        }
    }
    EXPECT_GT(sections, 0) << "no document of " << Docs() << " has a choices section";
}

TEST(DeparturesList, PointsOnlyAtFilesThatExist) {
    const std::string list = Text(Docs() / "departures.md");
    ASSERT_FALSE(list.empty()) << "docs/departures.md cannot be read";
    const fs::path root = Docs().parent_path();
    // A path of the source tree, as the entries name the files they live in; one with a '*'
    // names a group of files.
    const std::regex path(
            R"(\b(app|docs|engine|framework|game|platform|tests|tools)/[A-Za-z0-9_/*.-]*[A-Za-z0-9_*])");
    int paths = 0;
    for (std::sregex_iterator found(list.begin(), list.end(), path), end; found != end; ++found) {
        const std::string name = found->str();
        ++paths;
        if (name.find('*') == std::string::npos) {
            EXPECT_TRUE(fs::exists(root / name)) << "docs/departures.md names " << name;
            continue;
        }
        // A group: its folder holds a file of the pattern.
        const fs::path folder = root / fs::path(name).parent_path();
        const std::string pattern = fs::path(name).filename().string();
        const std::string prefix = pattern.substr(0, pattern.find('*'));
        const std::string suffix = pattern.substr(pattern.find('*') + 1);
        bool any = false;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            const std::string file = entry.path().filename().string();
            any = any || (file.size() >= prefix.size() + suffix.size() &&
                          file.compare(0, prefix.size(), prefix) == 0 &&
                          file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0);
        }
        EXPECT_TRUE(any) << "docs/departures.md names " << name << ", which matches no file";
    }
    EXPECT_GT(paths, 0);
}

} // namespace
