// The whole program started on damaged or missing data, on the headless host: for every document
// the start reads and a sample of its images, one flipped byte at several places, the file cut
// short and the file missing. Each run either completes its start (the splash shows) or ends
// with the "FATAL ERROR" box naming the file, and exit code 1, within 20 seconds; never a start
// that hangs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/PakArchiveWriter.h"
#include "framework/base/PakDirectory.h"
#include "framework/base/PakInterface.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

enum class Damage { FlipEarly, FlipMiddle, FlipLate, CutShort, Missing };

struct DamageCase {
    const char* archive; // next to the program
    const char* member;
    Damage damage;
};

std::string DamageName(Damage d);

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.archive << ":" << c.member << " " << DamageName(c.damage);
}

std::string DamageName(Damage d) {
    switch (d) {
    case Damage::FlipEarly:
        return "FlipEarly";
    case Damage::FlipMiddle:
        return "FlipMiddle";
    case Damage::FlipLate:
        return "FlipLate";
    case Damage::CutShort:
        return "CutShort";
    case Damage::Missing:
        return "Missing";
    }
    return "";
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The archive `from` written again to `to` with `member` damaged as the case says; false with
// the reason when the member is not there.
bool WriteDamagedArchive(const std::string& from, const std::string& to, const DamageCase& c,
                         std::string& why) {
    const std::vector<uint8_t> raw = ReadBytes(from);
    Dovra::PakDirectory directory;
    if (!directory.Parse(raw.data(), raw.size())) {
        why = from + ": " + directory.ErrorText();
        return false;
    }
    Dovra::PakInterface reader;
    if (!reader.MountArchive(from)) {
        why = from + " does not mount";
        return false;
    }
    Dovra::PakArchiveWriter writer;
    bool found = false;
    for (const Dovra::PakDirectoryEntry& entry : directory.Entries()) {
        Dovra::PakFile* file = reader.Open(entry.name.c_str(), "rb");
        std::vector<uint8_t> bytes(static_cast<size_t>(entry.size));
        if (file == nullptr || reader.Read(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            why = "cannot read " + entry.name;
            return false;
        }
        reader.Close(file);
        if (entry.name == c.member) {
            found = true;
            const size_t n = bytes.size();
            switch (c.damage) {
            case Damage::FlipEarly:
                bytes[std::min<size_t>(n - 1, 2 + n / 50)] ^= 0x5A;
                break;
            case Damage::FlipMiddle:
                bytes[n / 2] ^= 0x5A;
                break;
            case Damage::FlipLate:
                bytes[n - 1 - n / 20] ^= 0x5A;
                break;
            case Damage::CutShort:
                bytes.resize(n / 2);
                break;
            case Damage::Missing:
                continue;
            }
        }
        writer.AddData(entry.name, bytes);
    }
    if (!found) {
        why = std::string(c.member) + " is not in " + from;
        return false;
    }
    if (!writer.Write(to)) {
        why = writer.ErrorText();
        return false;
    }
    return true;
}

const char* const kStarted = "The start is complete";

// Runs the program until it ends (its exit code) or its start completes (-1, and it is ended
// then), at most `seconds` (-1, ended, as well).
int RunUntilStarted(const tovina::test::ChildProgram& child, int seconds) {
    const pid_t pid = tovina::test::StartChild(child);
    if (pid < 0) {
        return -2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (tovina::test::ReadFile(child.outputPath).find(kStarted) != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    tovina::test::KillChild(pid);
    return -1;
}

class DamagedData : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedData, TheStartCompletesOrEndsInTheFatalErrorBoxNamingTheFile) {
    const DamageCase& c = GetParam();
    const std::string folder = tovina::test::ScratchDir() + "/game";
    fs::create_directories(folder);
    const std::string exe = folder + "/tovina-cafe";
    // A hard link where the scratch folder shares the build's file system; a copy otherwise.
    std::error_code error;
    fs::create_hard_link(tovina::test::BuildPath("bin/tovina-cafe"), exe, error);
    if (error) {
        fs::copy_file(tovina::test::BuildPath("bin/tovina-cafe"), exe,
                      fs::copy_options::overwrite_existing);
    }
    for (const char* archive : {"data.pak", "loc.pak", "mod.pak"}) {
        const std::string built = tovina::test::BuildPath(std::string("bin/") + archive);
        if (archive == std::string(c.archive)) {
            std::string why;
            ASSERT_TRUE(WriteDamagedArchive(built, folder + "/" + archive, c, why)) << why;
        } else if (fs::exists(built)) {
            fs::copy_file(built, folder + "/" + archive, fs::copy_options::overwrite_existing);
        }
    }

    tovina::test::ChildProgram child;
    child.program = exe;
    child.addEnv = {"TOVINA_HOST=headless", "TOVINA_LOG_STDERR=1"};
    child.outputPath = tovina::test::ScratchDir() + "/output.txt";
    const int code = RunUntilStarted(child, 20);
    const std::string output = tovina::test::ReadFile(child.outputPath);
    const bool started = output.find(kStarted) != std::string::npos;
    if (code == 1) {
        EXPECT_NE(output.find("message box \"FATAL ERROR\""), std::string::npos) << output;
        // The file (images are named without their extension) and its archive, with the folder
        // it was looked for in.
        const std::string member(c.member);
        const bool named = output.find(member.substr(0, member.rfind('.'))) != std::string::npos &&
                           output.find(c.archive) != std::string::npos;
        EXPECT_TRUE(named) << output;
        EXPECT_NE(output.find(fs::canonical(folder).string()), std::string::npos) << output;
    } else {
        EXPECT_TRUE(started) << "exit code " << code << " (-1: still running after 20 s)\n"
                             << output;
        EXPECT_TRUE(code == -1 || code == 0) << output;
    }
}

std::vector<DamageCase> AllCases() {
    const std::pair<const char*, const char*> members[] = {
            {"data.pak", "properties\\resources.xml"},
            {"data.pak", "cfg\\cfg.xml"},
            {"data.pak", "cfg\\ui.xml"},
            {"data.pak", "cfg\\effect.xml"},
            {"data.pak", "images\\ui\\ground.png"},
            {"data.pak", "images\\anm\\cafe_room.png"},
            {"loc.pak", "cfg\\loc.xml"},
            {"loc.pak", "fonts\\button.png"},
            {"loc.pak", "fonts\\button.txt"},
    };
    std::vector<DamageCase> cases;
    for (const auto& [archive, member] : members) {
        for (Damage d : {Damage::FlipEarly, Damage::FlipMiddle, Damage::FlipLate, Damage::CutShort,
                         Damage::Missing}) {
            cases.push_back(DamageCase{archive, member, d});
        }
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<DamageCase>& info) {
    std::string name = std::string(info.param.member) + "_" + DamageName(info.param.damage);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(StartFiles, DamagedData, testing::ValuesIn(AllCases()), CaseName);

} // namespace
