#pragma once
// The generated café data in memory: three archives ("loc", "data", "mod"), each a sorted map of
// member names (backslashes between folders, as the game looks them up) to their bytes. Sorted
// maps keep the packing order, and so the archive bytes, the same on every run.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class SampleFiles {
public:
    // The archives in mount order: a later one's member replaces an earlier one's.
    static const std::vector<std::string>& ArchiveNames();

    void Put(const std::string& archive, const std::string& name, Bytes bytes);
    void Put(const std::string& archive, const std::string& name, const std::string& bytes);
    // The member the game would read under `name` (letter case ignored, later archives first);
    // null when no archive has it.
    const Bytes* Find(const std::string& name) const;
    bool Has(const std::string& name) const { return Find(name) != nullptr; }

    const std::map<std::string, Bytes>& Archive(const std::string& archive) const;
    size_t TotalBytes() const;

private:
    std::map<std::string, std::map<std::string, Bytes>> archives_;
};

// A member name in the form the archives keep: '/' becomes '\' and letters are kept as written.
std::string MemberName(const std::string& path);
