#pragma once
// A player data store on a file of its own: a fresh folder per test, the test texts of the default
// tables, the committed files of tests/data/pref (written by make-fixtures.py there) and readers
// of the bytes on the disk that do not go through the program's own reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LocTable.h"
#include "game/player/QCPref.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tests/support/TestEnv.h"

namespace gametest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes Fixture(const std::string& name) {
    return ReadFileBytes(tovina::test::SourcePath("tests/data/pref/" + name));
}

inline int32_t IntAt(const Bytes& bytes, size_t offset) {
    return static_cast<int32_t>(uint32_t(bytes.at(offset)) | uint32_t(bytes.at(offset + 1)) << 8 |
                                uint32_t(bytes.at(offset + 2)) << 16 |
                                uint32_t(bytes.at(offset + 3)) << 24);
}

inline void PutIntAt(Bytes& bytes, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(offset + i) = uint8_t(uint32_t(value) >> (8 * i));
    }
}

// The bytes of profile record i of a file.
inline Bytes RecordAt(const Bytes& file, size_t index) {
    const size_t at = 5240 + 912 * index;
    return Bytes(file.begin() + at, file.begin() + at + 912);
}

// The name of profile record i of a file, read from its UTF-16 units up to the first zero.
inline std::u16string NameAt(const Bytes& file, size_t offset) {
    std::u16string name;
    for (size_t i = offset; i + 1 < offset + 256; i += 2) {
        char16_t unit = char16_t(file.at(i) | file.at(i + 1) << 8);
        if (unit == 0) {
            break;
        }
        name += unit;
    }
    return name;
}

class PlayerData : public ::testing::Test {
protected:
    void SetUp() override {
        win32::CoInitialize(nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        folder = std::filesystem::path(tovina::test::ScratchDir()) / "pref" / name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "pref.dat").string();
        texts = std::make_unique<LocTable>();
        texts->Load(
                enginetest::WriteXml("pref/loc.xml",
                                     u"<root>"
                                     u"<loc id=\"record_survival_name_01\" text=\"Mia\"/>"
                                     u"<loc id=\"record_survival_value_01\" text=\"1500\"/>"
                                     u"<loc id=\"record_survival_name_02\" text=\"Tom\"/>"
                                     u"<loc id=\"record_survival_value_02\" text=\"  +900 coins\"/>"
                                     u"<loc id=\"record_survival_name_10\" text=\"Zed\"/>"
                                     u"<loc id=\"record_survival_value_10\" text=\"abc\"/>"
                                     u"<loc id=\"record_career_name_01\" text=\"Lou\"/>"
                                     u"<loc id=\"record_career_value_01\" text=\"  -12abc\"/>"
                                     u"</root>")
                        .c_str());
        prefs = MakePrefs();
        host::Headless()->ClearFailures();
        win32::ClearDebugOutputLog();
    }

    void TearDown() override {
        host::Headless()->ClearFailures();
        win32::CoUninitialize();
    }

    // A store on this test's file (a second one reads what the first one wrote, like a new run).
    std::unique_ptr<QCPref> MakePrefs() {
        auto made = std::make_unique<QCPref>();
        made->SetFilePath(path);
        made->texts = texts.get();
        return made;
    }

    void PutFile(const Bytes& bytes) { WriteFileBytes(path, bytes); }
    Bytes OnDisk() const { return ReadFileBytes(path); }
    // The temporary files beside the file ("pref.dat.tmp.<place>.<pid>.<n>").
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("pref.dat.tmp.", 0) == 0) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }
    bool Logged(const std::string& text) const {
        return win32::DebugOutputLog().find(text) != std::string::npos;
    }

    std::filesystem::path folder;
    std::string path;
    std::unique_ptr<LocTable> texts;
    std::unique_ptr<QCPref> prefs;
};

} // namespace gametest
