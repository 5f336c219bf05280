// Fatal start-up failures end the process with exit code 1 after their error box; each case runs
// in a child process, since the failure ends the process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/core/DovraAppBase.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/host/HeadlessHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

class PlainApp : public Dovra::DovraAppBase {
public:
    PlainApp() { productName = "StartupExitProbe"; }
};

struct FatalCase {
    const char* role;
    const char* boxText; // part of the logged message box
};

} // namespace

TEST(ChildProcess, StartupExitRole) {
    const char* role = std::getenv("TOVINA_EXIT_ROLE");
    if (!role) {
        GTEST_SKIP() << "runs only as a child process of StartupExit tests";
    }
    std::string r = role;
    if (r == "no-directx") {
        host::Headless()->FailOperation("LoadLibraryA:ddraw.dll");
    }
    auto* app = new PlainApp();
    if (r == "bad-demo") {
        app->InstallDiagnostics(std::make_unique<Dovra::DeveloperDiagnostics>(*app));
        app->playingDemo = true;
        app->demoPath = tovina::test::ScratchDir() + "/missing.dmo";
    }
    if (r == "bad-manifest") {
        app->Initialize();
        app->ReadResourceList();
    } else {
        app->Initialize();
    }
    // Only a start that did not fail gets here.
    std::_Exit(3);
}

TEST(StartupExit, FatalFailuresShowTheirBoxAndExitWithOne) {
    const FatalCase cases[] = {
            {"no-directx", "You need DirectX"},
            {"bad-demo", "Demo file not found: "},
            {"bad-manifest", "Resource file not found: properties\\resources.xml"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.role);
        std::string output = tovina::test::ScratchDir() + "/exit-" + c.role + ".txt";
        pid_t child = tovina::test::StartTestChild(
                "ChildProcess.StartupExitRole",
                {std::string("TOVINA_EXIT_ROLE=") + c.role, "TOVINA_LOG_STDERR=1"}, output);
        ASSERT_GT(child, 0);
        EXPECT_EQ(tovina::test::WaitForChild(child, 60), 1);
        std::string text = tovina::test::ReadFile(output);
        EXPECT_NE(text.find(c.boxText), std::string::npos) << text;
    }
}
