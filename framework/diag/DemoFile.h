#pragma once
// The demo file: what a recorded run leaves behind, and how it is read back for playback.
//
// Layout, every integer little-endian and nothing between the fields:
//   u32 magic 0x42BEEF78 | u32 version (4) | u32 seed | u16 N, N bytes of the product version
//   | (version > 1) u32 M, M bytes of marker block | u32 last update count | the command stream
// The marker block is its own bit buffer from bit 0: u32 count, then per marker u16 L, L bytes of
// name and u32 update. The stream runs to the end of the file.
//
// Versions: 4 is written. Whatever the version, the seed read back seeds both of the run's
// generators (the framework's and the main thread's C run time generator). From version 3 on the
// mouse positions are application coordinates and the stream notes the end of every application
// load (DemoCommand.h). Version 4 is laid out as 3; in it the seed also seeds each worker thread's
// C run time generator (DovraAppBase::WorkerThreadSeed), where a version 3 recording's threads
// started theirs at 1, as its playback's do. Versions 2 (and 1 or 0, without the marker block)
// are still read: their mouse positions are a windowed recording's client pixels, and their
// application loads are taken over as in a live run.
//
// Rules kept here:
// - The reader checks in a fixed order and fails with one of three texts: "Demo file not found: "
//   + path, "Invalid demo file." and "This demo file appears to be for '" + text + "'". A file that
//   ends early, a marker block that does not fit or holds fewer markers than it claims, and a file
//   without a single stream byte are all "Invalid demo file.". Nothing read from the file is
//   trusted as a size before it is checked against what is left.
// - A version text longer than 255 bytes is cut to 255 for the comparison; it ends at its first
//   zero byte.
// - The writer reports a failed write (the file is incomplete) instead of dropping it silently.
// - Numbered demos are prefix + N + ".dmo" in one folder; a path is absolute when it starts with
//   '/', has a drive colon second or a backslash third; any other path lies in the data folder.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Dovra {

constexpr uint32_t DemoMagic = 0x42BEEF78;
constexpr uint32_t DemoVersion = 4;

struct DemoMarker {
    std::string name;
    uint32_t update = 0;
};

struct DemoFile {
    uint32_t version = DemoVersion;
    uint32_t seed = 0;
    std::string productVersion;
    std::vector<DemoMarker> markers;
    uint32_t lastUpdate = 0;
    std::vector<uint8_t> stream;
};

// The file's bytes as the writer lays them out.
std::vector<uint8_t> EncodeDemoFile(const DemoFile& file);

// Reads the bytes of a file whose product version must equal expectedVersion. False with the
// reason in errorText when the file is refused.
bool DecodeDemoFile(const uint8_t* bytes, size_t size, const std::string& expectedVersion,
                    DemoFile& out, std::string& errorText);

// Writes the file (created or truncated). False when it could not be opened or fully written.
bool WriteDemoFileTo(const std::string& path, const DemoFile& file);

// Reads and decodes the file at path; the not-found text names the path.
bool ReadDemoFileFrom(const std::string& path, const std::string& expectedVersion, DemoFile& out,
                      std::string& errorText);

// Lists prefix*.dmo in folder (empty: the current folder), collects N of every prefix + N + ".dmo",
// deletes the file with the smallest number when prune is set and at least keepCount numbers were
// found, and returns the largest number (0 when none).
int ScanDemoFiles(const std::string& folder, const std::string& prefix, int keepCount, bool prune);

// The path of a demo given by name: an absolute path as it is, any other inside dataFolder.
std::string DemoPathInFolder(const std::string& path, const std::string& dataFolder);

} // namespace Dovra
