#include "tools/cafegen/SampleFiles.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Folded(const std::string& name) {
    std::string out = MemberName(name);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

std::string MemberName(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

const std::vector<std::string>& SampleFiles::ArchiveNames() {
    static const std::vector<std::string> names = {"loc", "data", "mod"};
    return names;
}

void SampleFiles::Put(const std::string& archive, const std::string& name, Bytes bytes) {
    archives_[archive][MemberName(name)] = std::move(bytes);
}

void SampleFiles::Put(const std::string& archive, const std::string& name,
                      const std::string& bytes) {
    Put(archive, name, Bytes(bytes.begin(), bytes.end()));
}

const Bytes* SampleFiles::Find(const std::string& name) const {
    std::string wanted = Folded(name);
    const auto& names = ArchiveNames();
    for (auto archive = names.rbegin(); archive != names.rend(); ++archive) {
        auto found = archives_.find(*archive);
        if (found == archives_.end()) {
            continue;
        }
        for (const auto& [member, bytes] : found->second) {
            if (Folded(member) == wanted) {
                return &bytes;
            }
        }
    }
    return nullptr;
}

const std::map<std::string, Bytes>& SampleFiles::Archive(const std::string& archive) const {
    static const std::map<std::string, Bytes> empty;
    auto found = archives_.find(archive);
    return found == archives_.end() ? empty : found->second;
}

size_t SampleFiles::TotalBytes() const {
    size_t total = 0;
    for (const auto& [archive, members] : archives_) {
        for (const auto& [name, bytes] : members) {
            total += bytes.size();
        }
    }
    return total;
}
