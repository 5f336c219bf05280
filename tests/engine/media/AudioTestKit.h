#pragma once
// Pieces the engine's audio tests share: flat WAV files under the scratch folder, the sound
// library's calls recorded with the time of mixed sound they were made at, and pulling the
// headless output in 10 ms slices as a device would.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/SoundBank.h"
#include "platform/host/HeadlessHost.h"
#include "platform/squall/Squall.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace enginetest {

// A mono 16-bit WAV of `frames` frames of value `level`; returns its path.
inline std::string FlatWave(const std::string& relative, int frames, int16_t level,
                            int rate = 44100) {
    std::string bytes = "RIFF";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    auto put16 = [&](uint32_t v) {
        bytes += static_cast<char>(v);
        bytes += static_cast<char>(v >> 8);
    };
    const uint32_t data = static_cast<uint32_t>(frames) * 2;
    put32(36 + data);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(data);
    for (int i = 0; i < frames; ++i) put16(static_cast<uint16_t>(level));
    const std::string path = ScratchFile(relative);
    WriteBytes(path, bytes);
    return path;
}

// Records every call of the sound library while it lives, with the milliseconds pulled so far.
class CallLog {
public:
    struct Call {
        int ms;
        std::string line;
    };
    CallLog() {
        squall::SetCallTrace([this](const std::string& line) { calls.push_back({now, line}); });
    }
    ~CallLog() { squall::SetCallTrace(nullptr); }

    // The lines that start with `prefix`, in order; without their " = result" unless asked.
    std::vector<std::string> Lines(const std::string& prefix = "", bool results = false) const {
        std::vector<std::string> out;
        for (const Call& c : calls) {
            if (c.line.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(results ? c.line : c.line.substr(0, c.line.rfind(" = ")));
            }
        }
        return out;
    }
    // Pulls `ms` milliseconds of output; returns the samples.
    std::vector<int16_t> Pull(int ms) {
        std::vector<int16_t> all;
        for (int i = 0; i < ms / 10; ++i) {
            // Calls made by workers during the slice carry the time at its end.
            now += 10;
            std::vector<int16_t> part = host::Headless()->PullAudio(441);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }
    void Clear() { calls.clear(); }

    std::vector<Call> calls;
    int now = 0;
};

// The names of the bank's sounds started by "SQUALL_Sample_PlayEx" lines, in order.
inline std::vector<std::string>
StartedSounds(const SoundBank& bank, const std::vector<std::string>& names, const CallLog& log) {
    std::vector<std::string> started;
    for (const std::string& line : log.Lines("SQUALL_Sample_PlayEx(")) {
        const int sample = std::stoi(line.substr(line.find('(') + 1));
        for (const std::string& name : names) {
            const SoundEntry* entry = bank.Find(name);
            if (entry != nullptr && entry->sample == sample) started.push_back(name);
        }
    }
    return started;
}

} // namespace enginetest
