#include "platform/win32/DiskPath.h"

#include <dirent.h>
#include <sys/stat.h>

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
    std::string result;
    size_t pos = 0;
    if (path[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool matching = true;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) {
            next = path.size();
        }
        std::string_view component(path.data() + pos, next - pos);
        std::string folder = result;
        std::string candidate = result + std::string(component);
        if (matching && !component.empty() && component != "." && component != ".." &&
            !Exists(candidate)) {
            std::string found = FindNoCase(folder, component);
            if (found.empty()) {
                matching = false; // nothing below a missing folder can match either
            } else {
                candidate = result + found;
            }
        }
        result = candidate;
        if (next < path.size()) {
            result += '/';
        }
        pos = next + 1;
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
