// Writers killed at random moments: the player data's kind of file (ReplaceFileContents) and the
// settings (the registry's values file) are whole after every kill, and the temporary files the
// killed writer left are gone once the settings are opened again and the player data is loaded
// again (which removes the stale temporaries beside pref.dat). The number of kills comes from
// TOVINA_KILLS (a long run by hand); the default keeps the test cheap.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DiskFiles.h"
#include "platform/win32/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// Version n of the file: 64 KB of the same line, so a mix of two versions shows.
std::string Version(unsigned n) {
    std::string line = "version " + std::to_string(n) + "\n";
    std::string text;
    while (text.size() < 65536) {
        text += line;
    }
    return text;
}

bool IsWholeVersion(const std::string& text) {
    const size_t end = text.find('\n');
    if (text.rfind("version ", 0) != 0 || end == std::string::npos || end > 20) {
        return false;
    }
    const std::string number = text.substr(8, end - 8);
    return number.find_first_not_of("0123456789") == std::string::npos && !number.empty() &&
           text == Version(static_cast<unsigned>(std::stoul(number)));
}

// In the child: writes both files over and over until it is killed.
TEST(KilledWritesChild, WriteUntilKilled) {
    const char* dir = std::getenv("TOVINA_KILL_DIR");
    if (dir == nullptr) {
        GTEST_SKIP() << "runs only as a child of KilledWrites";
    }
    setenv("XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str(), 1);
    win32::HKEY key = nullptr;
    ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "Software\\Killed", 0, nullptr, 0,
                                     win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    for (unsigned n = 1;; ++n) {
        const std::string text = Version(n);
        win32::ReplaceFileContents(std::string(dir) + "/pref.dat",
                                   reinterpret_cast<const uint8_t*>(text.data()), text.size());
        win32::RegSetValueExA(key, "Blob", 0, win32::REG_BINARY,
                              reinterpret_cast<const win32::BYTE*>(text.data()),
                              static_cast<win32::DWORD>(text.size()));
        if (n == 1) {
            tovina::test::WriteFile(std::string(dir) + "/ready", "1");
        }
    }
}

TEST(KilledWrites, EveryKillLeavesBothFilesWholeAndNoTemporaryFileForLong) {
    const char* asked = std::getenv("TOVINA_KILLS");
    const int kills = asked != nullptr ? std::atoi(asked) : 12;
    const std::string dir = tovina::test::ScratchDir() + "/killed-writes";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string keyFolder = dir + "/config/tovina-registry/HKEY_CURRENT_USER/Software/Killed";
    std::mt19937 random(49);
    int survived = 0;
    for (int k = 0; k < kills; ++k) {
        fs::remove(dir + "/ready");
        const pid_t child = tovina::test::StartTestChild("KilledWritesChild.WriteUntilKilled",
                                                         {"TOVINA_KILL_DIR=" + dir});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(tovina::test::WaitForFile(dir + "/ready", 60));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        // The settings are opened as the next start opens them.
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        win32::HKEY key = nullptr;
        ASSERT_EQ(win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, "Software\\Killed", 0,
                                       win32::KEY_READ, &key),
                  0);
        std::string blob(70000, '\0');
        win32::DWORD size = static_cast<win32::DWORD>(blob.size());
        win32::DWORD type = 0;
        const win32::LONG read = win32::RegQueryValueExA(
                key, "Blob", nullptr, &type, reinterpret_cast<win32::BYTE*>(blob.data()), &size);
        win32::RegCloseKey(key);
        blob.resize(size);
        const std::string pref = tovina::test::ReadFile(dir + "/pref.dat");
        win32::RemoveStaleTemporaries(dir + "/pref.dat");
        bool stale = false;
        for (const auto& entry : fs::directory_iterator(keyFolder)) {
            stale = stale || entry.path().filename().string().rfind("@values.tmp.", 0) == 0;
        }
        for (const auto& entry : fs::directory_iterator(dir)) {
            stale = stale || entry.path().filename().string().rfind("pref.dat.tmp.", 0) == 0;
        }
        const bool whole = read == 0 && IsWholeVersion(blob) && IsWholeVersion(pref) && !stale;
        EXPECT_TRUE(whole) << "kill " << k;
        survived += whole ? 1 : 0;
    }
    setenv("XDG_CONFIG_HOME", (tovina::test::ScratchDir() + "/config").c_str(), 1);
    std::printf("kills survived: %d of %d\n", survived, kills);
}

} // namespace
