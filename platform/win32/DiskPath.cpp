#include "platform/win32/DiskPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace win32 {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The entry of `folder` whose name equals `component` without regard to case; empty when none.
std::string FindNoCase(const std::string& folder, std::string_view component) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return {};
    }
    std::string match;
    while (const dirent* entry = ::readdir(dir)) {
        if (EqualNoCase(entry->d_name, component)) {
            match = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return match;
}

} // namespace

std::string MapDiskPath(std::string_view name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (path.empty() || Exists(path)) {
        return path;
    }
    // Walk the components, taking the exact one when it is there and a case-blind match otherwise.
    // A "." component is dropped and a ".." component takes back the one before it, as the
    // archive look-up does; only a component that is exactly ".." steps back.
    struct Taken {
        size_t start;       // length of the result before the component
        bool matchingAfter; // whether a case-blind match was still possible below it
        bool stepBack;      // a ".." kept because there was nothing to take back
    };
    std::vector<Taken> taken;
    const bool absolute = path[0] == '/';
    std::string result = absolute ? "/" : "";
    bool matching = true;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) {
            next = path.size();
        }
        const std::string_view component(path.data() + pos, next - pos);
        pos = next + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (!taken.empty() && !taken.back().stepBack) {
                result.resize(taken.back().start);
                taken.pop_back();
                matching = taken.empty() || taken.back().matchingAfter;
                continue;
            }
            if (absolute && taken.empty()) {
                continue; // the root's parent is the root
            }
        }
        const size_t start = result.size();
        if (!result.empty() && result.back() != '/') {
            result += '/';
        }
        std::string candidate = result + std::string(component);
        if (matching && component != ".." && !Exists(candidate)) {
            std::string found = FindNoCase(result, component);
            if (found.empty()) {
                matching = false; // nothing below a missing folder can match either
            } else {
                candidate = result + found;
            }
        }
        result = std::move(candidate);
        taken.push_back({start, matching, component == ".."});
    }
    if (result.empty()) {
        return "."; // every component was taken back: the current folder
    }
    if (path.back() == '/' && result.back() != '/') {
        result += '/';
    }
    return result;
}

FILE* OpenDiskFile(const char* name, const char* mode) {
    if (!name || !mode) {
        return nullptr;
    }
    return std::fopen(MapDiskPath(name).c_str(), mode);
}

} // namespace win32
