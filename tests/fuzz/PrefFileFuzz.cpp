// Random player data files: each input is loaded as "pref.dat", its profiles listed, one chosen,
// a score entered, a profile added and one deleted. Whatever the bytes, loading keeps every whole
// profile record where it was, byte for byte, and the file written starts with a header of ours;
// the target aborts when either is broken. An input with an odd first byte that does not start
// with the signature stands for the profile records alone: a header of ours (its current index
// from the second byte) and empty tables go in front of the bytes after the first, so short inputs
// reach the records too. The file lives in memory-backed /dev/shm when there is
// one, so the flushes of each write cost little.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/player/PrefHeader.h"
#include "game/player/PrefLayout.h"
#include "game/player/QCPref.h"
#include "platform/win32/DiskFiles.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

std::vector<uint8_t> ReadBack(const std::string& path) {
    std::vector<uint8_t> bytes;
    win32::ReadWholeFile(path, bytes, 1u << 24);
    return bytes;
}

// The target's own folder, in /dev/shm where it may write there.
const std::filesystem::path& Folder() {
    return fuzzfolder::Own("pref_file_fuzz",
                           ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        setenv("TOVINA_HOST", "headless", 1);
        return (Folder() / "pref.dat").string();
    }();
    std::vector<uint8_t> file(data, data + size);
    const bool marked = size >= sizeof pref::SIGNATURE &&
                        std::memcmp(data, pref::SIGNATURE, sizeof pref::SIGNATURE) == 0;
    if (size > 0 && (data[0] & 1) != 0 && !marked) {
        PrefHeader header = PrefHeader::Defaults();
        header.currentProfile = size > 1 ? data[1] % 4 : 0;
        file.assign(pref::PROFILES_OFFSET, 0);
        header.ToBytes(file.data());
        file.insert(file.end(), data + 1, data + size);
    }
    if (win32::ReplaceFileContents(path, file.data(), file.size()) != win32::ERROR_SUCCESS) {
        return 0;
    }
    QCPref prefs;
    prefs.SetFilePath(path);
    prefs.Load();

    const std::vector<uint8_t> loaded = ReadBack(path);
    const size_t records = pref::WholeProfiles(file.size());
    if (loaded.size() < pref::PROFILES_OFFSET ||
        std::memcmp(loaded.data(), pref::SIGNATURE, sizeof pref::SIGNATURE) != 0) {
        std::fprintf(stderr, "loading did not leave a header of ours\n");
        std::abort();
    }
    for (size_t i = 0; i < records; ++i) {
        const size_t at = pref::ProfileOffset(i);
        if (loaded.size() < at + pref::PROFILE_SIZE ||
            std::memcmp(loaded.data() + at, file.data() + at, pref::PROFILE_SIZE) != 0) {
            std::fprintf(stderr, "loading changed profile record %zu\n", i);
            std::abort();
        }
    }

    std::vector<ProfileRecord> listed;
    prefs.ListProfiles(listed);
    if (listed.size() != records) {
        std::fprintf(stderr, "%zu records listed of %zu\n", listed.size(), records);
        std::abort();
    }
    const int pick = size > 0 ? data[0] % 4 : 0;
    prefs.SelectProfile(pick);
    prefs.InsertScore(true, prefs.GetProfile().Name(), size > 1 ? data[1] * 37 : 1);
    prefs.GetProfile().bestMoney[prefs.GetProfile().CareerDayInRange()] += 10;
    prefs.AddProfile(u"fuzz");
    prefs.DeleteProfile(size > 2 ? data[2] % 5 : 0);
    prefs.Save();
    std::remove((path + ".damaged").c_str());
    return 0;
}
