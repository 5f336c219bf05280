// A whole program on the framework, run as a child process on the headless host: it mounts
// archives packed by tools/pakpack from tests/data/e2e, reads its resource manifest, loads the
// group "Init" on the loading thread, shows a framework dialog that is clicked through, draws its
// scene (compared with a golden PNG), plays a WAV and an Ogg sound into the output buffer, saves
// its settings and quits with code 0. A damaged manifest, a missing archive or a damaged image
// instead shows the resource manager's error and ends with code 1 before any settings are saved.
//
// TOVINA_UPDATE_GOLDEN=1 rewrites tests/data/e2e/frame.png from the program's frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/PakInterface.h"
#include "framework/core/Dialog.h"
#include "framework/core/DialogButton.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Threads.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using namespace Dovra;

constexpr int kDialogId = 5;

// The scene: a coloured ground, the background image, the logo with its alpha image and a line
// of text in the image font.
class Scene : public Widget {
public:
    Image* back = nullptr;
    Image* logo = nullptr;
    Font* font = nullptr;

    void Draw(Graphics* g) override {
        g->SetColor(RgbaColor(40, 30, 60));
        g->FillRectangle(0, 0, width, height);
        g->DrawImageAt(back, 20, 20);
        g->DrawImageAt(back, 140, 20);
        g->DrawImageAt(logo, 60, 60);
        g->SetFont(font);
        g->SetColor(RgbaColor(250, 220, 90));
        g->DrawText(u"ABBA BAA", 30, 140);
    }
};

class DemoApp : public DovraAppBase {
public:
    explicit DemoApp(std::string folder) : out(std::move(folder)) {
        productName = "FrameworkEndToEnd";
        registryKey = "Tovina Tests\\FrameworkEndToEnd";
        windowedMode = true;
    }

    ~DemoApp() override {
        if (scene.Parent()) widgetManager->RemoveChild(&scene);
    }

    // The archives hold everything; the working folder stays the test's.
    bool InterceptDirectoryChange(const std::string&) override { return true; }

    void LoadInBackground() override {
        loadedOffMainThread = win32::GetCurrentThreadId() != mainThreadId;
        initLoaded = resourceManager->LoadGroup("Init");
    }

    void OnLoadingFinished() override {
        DovraAppBase::OnLoadingFinished();
        if (!initLoaded) {
            ReportResourceFailure(true);
            return;
        }
        try {
            back = resourceManager->ImageOrThrow("IMAGE_BACK");
            logo = resourceManager->ImageOrThrow("IMAGE_LOGO");
            scene.font = resourceManager->FontOrThrow("FONT_SMALL");
            click = resourceManager->SoundOrThrow("SOUND_CLICK");
            tune = resourceManager->SoundOrThrow("SOUND_TUNE");
        } catch (const ResourceManagerException& e) {
            ShowErrorBox(e.message);
            ExitNow(1);
        }
        scene.back = back.GetImage();
        scene.logo = logo.GetImage();
        scene.width = screenWidth;
        scene.height = screenHeight;
        widgetManager->AddChild(&scene);
        dialog = ShowDialog(kDialogId, true, u"Ready", u"Everything is loaded.", u"", 2);
    }

    void OnDialogButtonReleased(int dialogId, int buttonId) override {
        DovraAppBase::OnDialogButtonReleased(dialogId, buttonId);
        answer = buttonId;
        CloseDialog(dialogId);
        dialog = nullptr;
    }

    void RunUpdate() override {
        DovraAppBase::RunUpdate();
        // How many updates come before the loading is handled is the loading thread's affair
        // (many, on a loaded machine): the bound counts only those after it.
        if (!loadingHandled) return;
        ++updates;
        if (updates > 5000) Quit(); // never hang the suite
        host::HeadlessHost* h = host::Headless();
        if (dialog && !clicked && updates > 3) {
            clicked = true;
            DialogButton* ok = dialog->yesButton.get();
            h->PushMouseMove(ok->x + ok->width / 2, ok->y + ok->height / 2);
            h->PushMouseDown(ok->x + ok->width / 2, ok->y + ok->height / 2);
            h->PushMouseUp(ok->x + ok->width / 2, ok->y + ok->height / 2);
        }
        if (answer == 0) return;
        if (closedAt == 0) {
            closedAt = updates;
            PlaySound(click);
            PlaySound(tune);
            h->PushMouseMove(799, 599);
        }
        // More than a second later: at least one full draw of the scene has been presented.
        if (updates == closedAt + 150) Finish();
    }

    void Finish() {
        host::HeadlessHost* h = host::Headless();
        h->WritePng(out + "/frame.png");
        std::vector<int16_t> samples = h->PullAudio(8820);
        int peak = 0;
        for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
        std::ofstream(out + "/result.txt")
                << "answer " << answer << "\npeak " << peak << "\nframes " << h->FrameCount()
                << "\ninit " << resourceManager->IsGroupLoaded("Init") << "\nloading thread "
                << loadedOffMainThread << "\n";
        // Another group of the same images loads at once and frees without touching "Init".
        resourceManager->LoadGroup("Later");
        resourceManager->FreeGroup("Later");
        Quit();
    }

    std::string out;
    std::atomic<bool> initLoaded{false};
    std::atomic<bool> loadedOffMainThread{false};
    SharedImageHandle back;
    SharedImageHandle logo;
    int click = -1;
    int tune = -1;
    Scene scene;
    Dialog* dialog = nullptr;
    bool clicked = false;
    int answer = 0;
    int updates = 0; // since the loading was handled
    int closedAt = 0;
};

struct ProgramRun {
    int exitCode = -1;
    std::string output;
    std::string folder;
    std::string Settings() const {
        std::string text;
        if (!fs::exists(folder + "/config")) return text;
        for (const auto& entry : fs::recursive_directory_iterator(folder + "/config"))
            if (entry.is_regular_file()) text += tovina::test::ReadFile(entry.path().string());
        return text;
    }
    std::string Result() const { return tovina::test::ReadFile(folder + "/result.txt"); }
};

// Packs the named fixture folders into their archives in a fresh run folder, and the given files
// into mod.pak, then runs the program there.
ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& archives,
                      const std::vector<std::pair<std::string, std::string>>& modFiles = {}) {
    ProgramRun run;
    run.folder = tovina::test::ScratchDir() + "/e2e-" + name;
    fs::remove_all(run.folder);
    fs::create_directories(run.folder);
    const std::string pakpack = tovina::test::BuildPath("bin/pakpack");
    for (const std::string& archive : archives) {
        tovina::test::ChildProgram pack;
        pack.program = pakpack;
        pack.args = {tovina::test::SourcePath("tests/data/e2e/" + archive),
                     run.folder + "/" + archive + ".pak"};
        pack.outputPath = run.folder + "/pack-" + archive + ".txt";
        EXPECT_EQ(tovina::test::WaitForChild(tovina::test::StartChild(pack), 60), 0)
                << tovina::test::ReadFile(pack.outputPath);
    }
    if (!modFiles.empty()) {
        const std::string mod = run.folder + "/mod";
        for (const auto& [path, content] : modFiles) {
            fs::create_directories(fs::path(mod + "/" + path).parent_path());
            std::ofstream(mod + "/" + path, std::ios::binary) << content;
        }
        tovina::test::ChildProgram pack;
        pack.program = pakpack;
        pack.args = {mod, run.folder + "/mod.pak"};
        pack.outputPath = run.folder + "/pack-mod.txt";
        EXPECT_EQ(tovina::test::WaitForChild(tovina::test::StartChild(pack), 60), 0);
        fs::remove_all(mod);
    }
    const std::string output = run.folder + "/output.txt";
    pid_t child = tovina::test::StartTestChild(
            "ChildProcess.FrameworkEndToEndRole",
            {"TOVINA_E2E_FOLDER=" + run.folder, "TOVINA_LOG_STDERR=1"}, output);
    run.exitCode = tovina::test::WaitForChild(child, 120);
    run.output = tovina::test::ReadFile(output);
    return run;
}

} // namespace

TEST(ChildProcess, FrameworkEndToEndRole) {
    const char* folder = std::getenv("TOVINA_E2E_FOLDER");
    if (!folder) GTEST_SKIP() << "runs only as a child process of FrameworkEndToEnd tests";
    fs::current_path(folder);
    // The settings go where the parent looks for them.
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    // The archives come first, in their order: a later archive's member replaces an earlier one's.
    auto archives = std::make_unique<PakInterface>();
    for (const char* name : {"loc.pak", "data.pak", "mod.pak"}) archives->MountArchive(name);

    auto* app = new DemoApp(folder);
    app->Initialize();
    app->ReadResourceList();
    app->Run();
    delete app;
    archives.reset();
    std::exit(0);
}

TEST(FrameworkEndToEnd, StartsFromArchivesLoadsDrawsPlaysAndQuits) {
    ProgramRun run = RunProgram("good", {"loc", "data"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string result = run.Result();
    // The OK button of the dialog answered.
    EXPECT_NE(result.find("answer 1000\n"), std::string::npos) << result;
    EXPECT_NE(result.find("init 1\n"), std::string::npos) << result;
    EXPECT_NE(result.find("loading thread 1\n"), std::string::npos) << result;
    const size_t peakAt = result.find("peak ");
    ASSERT_NE(peakAt, std::string::npos) << result;
    EXPECT_GT(std::atoi(result.c_str() + peakAt + 5), 1000) << result;

    // The settings were saved on the way out.
    const std::string settings = run.Settings();
    EXPECT_NE(settings.find("MusicVolume"), std::string::npos) << settings;
    EXPECT_NE(settings.find("SfxVolume"), std::string::npos) << settings;

    ImageLib::ImagePtr frame = ImageLib::LoadPng(run.folder + "/frame.png");
    ASSERT_TRUE(frame) << ImageLib::ErrorText();
    const std::string golden = tovina::test::SourcePath("tests/data/e2e/frame.png");
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        fs::copy_file(run.folder + "/frame.png", golden, fs::copy_options::overwrite_existing);
        return;
    }
    ImageLib::ImagePtr expected = ImageLib::LoadPng(golden);
    ASSERT_TRUE(expected) << ImageLib::ErrorText();
    ASSERT_EQ(frame->width, expected->width);
    ASSERT_EQ(frame->height, expected->height);
    for (size_t i = 0; i < frame->PixelCount(); ++i)
        ASSERT_EQ(frame->pixels[i], expected->pixels[i])
                << "pixel (" << i % size_t(frame->width) << "," << i / size_t(frame->width) << ")";
}

TEST(FrameworkEndToEnd, BrokenResourcesShowTheManagersErrorAndExitWithOne) {
    struct Case {
        const char* name;
        std::vector<std::string> archives;
        std::vector<std::pair<std::string, std::string>> mod;
        std::string error;
    };
    const std::vector<Case> cases = {
            {"damaged-manifest",
             {"loc", "data"},
             {{"properties/resources.xml",
               "<ResourceManifest>\n<Resources id=\"Init\">\n<Image path=\"a\"/>\n</Resources>\n"
               "<Resources id=\"x\"><Image/>\n</ResourceManifest>"}},
             "No path specified. on Line 5 in File 'properties\\resources.xml'"},
            {"missing-archive", {"loc"}, {}, "Resource file not found: properties\\resources.xml"},
            {"damaged-image",
             {"loc", "data"},
             {{"images/back.png", "\x89PNG\r\n\x1a\n not a picture"}},
             "Failed to load image: images/back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = RunProgram(c.name, c.archives, c.mod);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("message box \"FATAL ERROR\": " + c.error), std::string::npos)
                << run.output;
        EXPECT_FALSE(fs::exists(run.folder + "/result.txt"));
        // The start-up marks the run as in progress; nothing else is saved.
        const std::string settings = run.Settings();
        EXPECT_EQ(settings.find("MusicVolume"), std::string::npos) << settings;
    }
}
