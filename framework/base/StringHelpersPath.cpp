/*
 * Takes path text apart and joins it, accepting both '\' and '/', and creates or deletes folders
 * on disk after turning '\' into '/'. The text helpers work on strings alone and do not look at
 * the disk. AppDataFolder is the state shared here: SetDataFolder stores it and MakeDataFolderPath
 * requires it as the prefix of a requested folder, so a call to the latter before a folder is set
 * fails with a reason.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/base/StringHelpers.h"
#include "framework/base/SystemInfo.h"
#include "platform/win32/UserFolders.h"

namespace Dovra {

// Empty until a folder is set. SetDataFolder stores it with '/' separators and a final '/', and
// MakeDataFolderPath depends on that last character.
std::string AppDataFolder;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// Paths from data use '\'; the Linux file system needs '/'.
std::string DiskPath(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

} // namespace

// A path that ends in a separator has an empty file name; one without a separator is returned
// whole.
std::string FileNamePart(const std::string& path) {
    size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FileNameOf(const std::string& path, bool dropExtension) {
    std::string name = FileNamePart(path);
    if (dropExtension) {
        // The search runs on the name alone, so a dot in a folder name does not count. The last
        // dot decides: "a.tar.gz" becomes "a.tar", and ".cfg" becomes empty.
        size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            name.resize(dot);
        }
    }
    return name;
}

std::string DirectoryPart(const std::string& path, bool keepSeparator) {
    size_t sep = LastSeparator(path);
    if (sep == std::string::npos) {
        return std::string();
    }
    return path.substr(0, keepSeparator ? sep + 1 : sep);
}

// Removes one separator at most, and turns "/" into an empty string, which RemoveDirectoryTree
// uses to recognise the root.
std::string StripTrailingSeparator(const std::string& path) {
    if (!path.empty() && IsSeparator(path.back())) {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

std::string EnsureTrailingSeparator(const std::string& path, bool backslash) {
    // An empty path stays empty; adding a separator would turn it into the root.
    if (path.empty() || IsSeparator(path.back())) {
        return path;
    }
    return path + (backslash ? '\\' : '/');
}

// Only the leading "." and ".." components of the path are resolved against the base; from the first
// other component on, the rest of the path is appended unchanged. The result uses one separator
// throughout: '\' when either text has one, else '/'.
std::string ResolveRelativePath(const std::string& path, const std::string& baseFolder) {
    // A path with a drive letter ignores the base and comes back as it is, separators included.
    if (path.size() >= 2 && path[1] == ':') {
        return path;
    }
    char sep = '/';
    if (path.find('\\') != std::string::npos || baseFolder.find('\\') != std::string::npos) {
        sep = '\\';
    }
    std::string drive;
    std::string base = baseFolder;
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base = base.substr(2);
    }
    // The loop cuts off the base's last character as a separator, so a non-empty base must end in
    // one.
    if (!base.empty() && !IsSeparator(base.back())) {
        base += sep;
    }
    std::string rest = path;
    // With "../img/a.png" and base "data/ui", the base starts as "data/ui/", ".." shortens it to
    // "data/", "img" extends it to "data/img/" and ends the loop, and the result is
    // "data/img/a.png". The loop also ends once the base is used up: "../../x" against "a" gives
    // "../x".
    while (!base.empty()) {
        size_t cut = rest.find_first_of("\\/");
        if (cut == std::string::npos) {
            break;
        }
        std::string component = rest.substr(0, cut);
        rest = rest.substr(cut + 1);
        if (component == "..") {
            // The base's last component, without its trailing separator.
            std::string trimmed = base.substr(0, base.size() - 1);
            size_t prev = LastSeparator(trimmed);
            std::string last = prev == std::string::npos ? trimmed : trimmed.substr(prev + 1);
            if (last == "..") {
                base += "..";
                base += sep;
            } else {
                base = prev == std::string::npos ? std::string() : base.substr(0, prev + 1);
            }
        } else if (component == ".") {
            // nothing
        } else if (component.empty()) {
            // An empty component comes from a path that starts with a separator: the base's
            // folders are dropped but its drive is kept, so "\x" against "C:\data" gives "C:\x".
            base = std::string(1, sep);
            break;
        } else {
            base += component;
            base += sep;
            break;
        }
    }
    std::string result = drive + base + rest;
    for (char& c : result) {
        if (IsSeparator(c)) {
            c = sep;
        }
    }
    return result;
}

// Creates the parents first: "a/b" makes "a", then "a/b". Results of mkdir are ignored, so
// existing folders do no harm, but a caller learns nothing of a failure.
void MakeDirectories(const std::string& path) {
    std::string disk = DiskPath(path);
    for (size_t i = 0; i < disk.size(); ++i) {
        if (disk[i] == '/' && i > 0) {
            ::mkdir(disk.substr(0, i).c_str(), 0755);
        }
    }
    if (!disk.empty()) {
        ::mkdir(disk.c_str(), 0755);
    }
}

// Deletes depth first and carries on after a failure, so a false result can still mean that much
// of the tree is gone.
bool RemoveDirectoryTree(const std::string& folder) {
    if (folder.size() < 2) {
        return false;
    }
    std::string disk = StripTrailingSeparator(DiskPath(folder));
    if (disk.empty()) {
        return false; // never the root
    }
    DIR* dir = ::opendir(disk.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string child = disk + "/" + name;
        // lstat describes a symbolic link itself, not its target, so a link found inside the tree
        // is unlinked and not descended into.
        struct stat info {};
        if (::lstat(child.c_str(), &info) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (!RemoveDirectoryTree(child)) {
                ok = false;
            }
        } else if (::unlink(child.c_str()) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    // rmdir needs an empty folder, so it comes last; an entry left behind above makes it fail too.
    if (::rmdir(disk.c_str()) != 0) {
        ok = false;
    }
    return ok;
}

std::string GetDataFolder() { return AppDataFolder; }

void SetDataFolder(const std::string& folder) {
    // When the version test is false, which includes a failed version query, the call does nothing
    // and the previous folder stays.
    if (!IsWindowsMajor6OrLater()) {
        return;
    }
    std::string disk = DiskPath(folder);
    if (!disk.empty() && disk.back() != '/') {
        disk += '/';
    }
    AppDataFolder = disk;
}

bool MakeDataFolderPath(const std::string& folder, std::string* reason) {
    std::string why;
    const std::string data = AppDataFolder;
    const std::string disk = DiskPath(folder);
    if (data.empty()) {
        why = "there is no data folder";
    } else if (disk.compare(0, data.size(), data) != 0 && disk != data.substr(0, data.size() - 1)) {
        why = disk + " is not in the data folder " + data;
    } else {
        // The data folder itself, with or without its final '/', leaves nothing below it. With
        // data "/d/app/", "/d/app/x" gives "x", while "/d/app2" was refused above because the
        // compared prefix includes the '/'.
        const std::string below = disk.size() > data.size() ? disk.substr(data.size()) : "";
        std::string made;
        why = win32::MakeOwnFolderPath(data, below, win32::OwnFolder::NotWritableByOthers, true,
                                       made);
    }
    // The text is also written on success, when it is empty.
    if (reason != nullptr) {
        *reason = why;
    }
    return why.empty();
}

} // namespace Dovra
