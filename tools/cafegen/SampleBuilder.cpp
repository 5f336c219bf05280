#include "tools/cafegen/SampleBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "tools/cafegen/ArtSets.h"
#include "tools/cafegen/CafeLooks.h"
#include "tools/cafegen/LevelTable.h"
#include "tools/cafegen/TutorialScene.h"
#include "tools/cafegen/WideXml.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool IsXml(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".xml";
}

} // namespace

bool SampleBuilder::Fail(const std::string& text) {
    error_ = text;
    return false;
}

SampleBuilder::SampleBuilder() {
    std::error_code code;
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    encoder_ = (self.parent_path() / "oggencode").string();
}

bool SampleBuilder::Build(const std::string& sourceFolder, SampleFiles& out) {
    error_.clear();
    if (!CopySources(sourceFolder, out)) {
        return false;
    }
    // Cafés 2 and 3, the tutorial's café and the days after the hand-written ones are made from
    // café 1's scene, when the sources have one.
    std::string scene;
    fs::path scenePath = fs::path(sourceFolder) / "data" / "cfg" / "scene.xml";
    std::error_code code;
    if (fs::exists(scenePath, code)) {
        std::string error;
        if (!ReadFile(scenePath, scene)) {
            return Fail(scenePath.string() + ": cannot be read");
        }
        if (!BuildCafeScenes(scene, out, error) || !BuildTutorialScene(scene, out, error) ||
            !BuildLevels(scene, out, error)) {
            return Fail(error);
        }
    }
    // The main catalogue first, then every other catalogue of the folder in name order.
    const fs::path artFolder = fs::path(sourceFolder) / "art";
    std::vector<fs::path> catalogues = {artFolder / "catalogue.xml"};
    std::vector<fs::path> more;
    for (const auto& entry : fs::directory_iterator(artFolder, code)) {
        if (entry.is_regular_file() && IsXml(entry.path()) &&
            entry.path().filename() != "catalogue.xml") {
            more.push_back(entry.path());
        }
    }
    std::sort(more.begin(), more.end());
    catalogues.insert(catalogues.end(), more.begin(), more.end());
    for (const fs::path& path : catalogues) {
        std::string catalogue;
        if (!ReadFile(path, catalogue)) {
            return Fail(path.string() + ": cannot be read");
        }
        if (!BuildArt(catalogue, "art\\" + path.filename().string(), out)) {
            return false;
        }
    }
    return true;
}

bool SampleBuilder::CopySources(const std::string& sourceFolder, SampleFiles& out) {
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        fs::path folder = fs::path(sourceFolder) / archive;
        std::error_code code;
        if (!fs::is_directory(folder, code)) {
            continue;
        }
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(folder, code)) {
            if (entry.is_regular_file()) {
                paths.push_back(entry.path());
            }
        }
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            std::string bytes;
            if (!ReadFile(path, bytes)) {
                return Fail(path.string() + ": cannot be read");
            }
            std::string name = fs::relative(path, folder).generic_string();
            if (IsXml(path)) {
                pugi::xml_document document;
                pugi::xml_parse_result parsed = document.load_string(bytes.c_str());
                if (!parsed) {
                    return Fail(archive + "\\" + MemberName(name) +
                                ": not well-formed XML at byte " + std::to_string(parsed.offset) +
                                ": " + parsed.description());
                }
                bytes = WidenXmlText(bytes);
            }
            out.Put(archive, name, bytes);
        }
    }
    return true;
}

bool SampleBuilder::BuildArt(const std::string& catalogueText, const std::string& name,
                             SampleFiles& out) {
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_string(catalogueText.c_str());
    if (!parsed) {
        return Fail(name + ": not well-formed XML: " + parsed.description());
    }
    pugi::xml_node root = document.child("catalogue");
    if (!root) {
        return Fail(name + ": the top element must be \"catalogue\"");
    }
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        std::string kind = node.name();
        std::string error;
        bool ok = true;
        if (kind == "people") {
            ok = BuildPeopleSet(node, out, error);
        } else if (kind == "held") {
            ok = BuildHeldSet(node, out, error);
        } else if (kind == "prop") {
            ok = BuildPropSet(node, out, error);
        } else if (kind == "image") {
            ok = BuildImage(node, out, error);
        } else if (kind == "font") {
            ok = BuildFont(node, out, error);
        } else if (kind == "sound") {
            ok = BuildSound(node, out, error, encoder_);
        } else {
            error = name + ": unknown element \"" + kind + "\"";
            ok = false;
        }
        if (!ok) {
            return Fail(error);
        }
    }
    return true;
}
