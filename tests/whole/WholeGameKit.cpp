#include "tests/whole/WholeGameKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>

#include "engine/scene/QCPickItem.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/QCDialog.h"
#include "framework/base/MersenneTwister.h"
#include "framework/core/WidgetManager.h"
#include "framework/core/WidgetTreeLending.h"
#include "framework/render/DDInterface.h"
#include "framework/render/ImageLib.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Options.h"
#include "game/screens/QCBoard_Splash.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/FileName.h"
#include "platform/win32/Threads.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/support/TestEnv.h"

namespace wholetest {

// The hand-over between the game's thread and the script's: `granted` updates may run; the game
// sets `waiting` while it stands at the start of an update.
struct WholeGameKit::Lockstep {
    std::mutex lock;
    std::condition_variable changed;
    int granted = 0;
    bool waiting = false;
    bool scriptDone = false;
    bool gameEnded = false;
};

class WholeGame : public QCEngine3 {
public:
    explicit WholeGame(WholeGameKit* kit) : kit_(kit) { windowedMode = true; }

    // The run's seed is a fixed one instead of the clock's, and the main thread's two random
    // generators start from it (the level-loading threads derive theirs from it), so every run
    // draws the same clients, orders and idle moves and its frames repeat.
    void Initialize() override {
        QCEngine3::Initialize();
        if (!ownSeeds) {
            randomSeed = fixedSeed;
            win32::srand(fixedSeed);
            Dovra::SeedRandom(fixedSeed);
        }
    }

    void RunUpdate() override {
        if (!kit_->TakeUpdate()) {
            Quit();
            return;
        }
        QCEngine3::RunUpdate();
        ++updates_;
        if (afterUpdate) {
            afterUpdate(*this);
        }
    }

    // Drawing is most of an update's cost (ten times more in the sanitizer builds) and no rule
    // of the game depends on it: about one update in ten is drawn, and the one a test looks at.
    bool DrawFrame() override {
        // Counted from the last drawn update: the loop draws after one or two updates, so a
        // fixed multiple of the update count could be skipped for ever.
        if (updates_ - drawnAt_ >= kit_->drawOneIn_ || kit_->drawNext_) {
            kit_->drawNext_ = false;
            drawnAt_ = updates_;
            // The whole screen, as what changed in the updates not drawn is not known.
            for (Dovra::Widget* board : widgetManager->children) {
                board->dirty = true;
            }
            return QCEngine3::DrawFrame();
        }
        updatedSinceDraw = false;
        return true;
    }

    bool ownSeeds = false;
    uint32_t fixedSeed = 1;
    std::function<void(QCEngine3&)> afterUpdate;

private:
    WholeGameKit* kit_;
    int updates_ = 0;
    int drawnAt_ = -10;
};

namespace {

// A folder of its own for each kit, so games in one process never share their player data.
std::string MakeDataFolder() {
    static std::atomic<int> made{0};
    std::filesystem::path folder = std::filesystem::path(tovina::test::ScratchDir()) /
                                   ("whole-game-" + std::to_string(made.fetch_add(1)));
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The first widget of that name below `root`, nearest first.
QCCandyWidget* FindBelow(QCCandyWidget* root, const std::string& name) {
    std::deque<QCCandyWidget*> open{root};
    while (!open.empty()) {
        QCCandyWidget* widget = open.front();
        open.pop_front();
        for (const auto& [childName, child] : widget->NamedChildren()) {
            if (childName == name) {
                return child;
            }
        }
        for (const auto& entry : widget->NamedChildren()) {
            open.push_back(entry.second);
        }
    }
    return nullptr;
}

} // namespace

WholeGameKit::WholeGameKit() : WholeGameKit(MakeDataFolder()) {}

WholeGameKit::WholeGameKit(const std::string& dataFolder) : WholeGameKit(GamesOwnFolder{}) {
    dataFolder_ = dataFolder;
    game_->prefs.SetFilePath(PrefPath());
}

WholeGameKit::WholeGameKit(GamesOwnFolder) : step_(std::make_unique<Lockstep>()) {
    host::Headless()->Reset();
    game_ = std::make_unique<WholeGame>(this);
    // The one game object, as the program's entry point makes it.
    EngineGameInstance = game_.get();
    dataFolder_ = game_->prefs.Folder();
}

WholeGameKit::~WholeGameKit() {
    game_.reset();
    EngineGameInstance = nullptr;
}

std::string WholeGameKit::PrefPath() const { return dataFolder_ + "/pref.dat"; }

QCEngine3& WholeGameKit::Game() { return *game_; }

void WholeGameKit::StartFullScreen() { game_->windowedMode = false; }

void WholeGameKit::KeepTheGamesOwnSeeds() { game_->ownSeeds = true; }

void WholeGameKit::SeedWith(uint32_t seed) { game_->fixedSeed = seed; }

void WholeGameKit::AfterEveryUpdate(std::function<void(QCEngine3&)> hook) {
    game_->afterUpdate = std::move(hook);
}

void WholeGameKit::Play(const std::function<void(WholeGameKit&)>& script) {
    game_->Initialize();
    ASSERT_FALSE(game_->quitting) << "the game did not start";
    std::thread scriptThread([this, &script] {
        // The script changes the game's widgets only while the game stands at an update: the
        // tree is lent to it (the loading threads still may change nothing of it).
        Dovra::LendWidgetTree(win32::GetCurrentThreadId());
        {
            // The script starts once the game stands at its first update.
            std::unique_lock<std::mutex> hold(step_->lock);
            step_->changed.wait(hold, [this] { return step_->waiting || step_->gameEnded; });
        }
        // ... and once its boards are built and have joined the widget tree.
        if (UpdateUntil([this] { return game_->loadingHandled; }, 1000)) {
            script(*this);
        } else {
            ADD_FAILURE() << "the game never finished loading";
        }
        std::lock_guard<std::mutex> hold(step_->lock);
        step_->scriptDone = true;
        step_->changed.notify_all();
    });
    game_->Run();
    {
        std::lock_guard<std::mutex> hold(step_->lock);
        step_->gameEnded = true;
        step_->changed.notify_all();
    }
    scriptThread.join();
    Dovra::LendWidgetTree(0);
}

bool WholeGameKit::TakeUpdate() {
    std::unique_lock<std::mutex> hold(step_->lock);
    step_->waiting = true;
    step_->changed.notify_all();
    step_->changed.wait(hold, [this] { return step_->granted > 0 || step_->scriptDone; });
    step_->waiting = false;
    // Taken at the start: an update that runs a nested loop (a message box) sees the updates of
    // that loop ask for grants of their own before it ends.
    if (!step_->scriptDone) {
        --step_->granted;
    }
    return !step_->scriptDone;
}

bool WholeGameKit::Updates(int count) {
    for (int i = 0; i < count; ++i) {
        if (!Grant()) {
            return false;
        }
    }
    return true;
}

bool WholeGameKit::WaitForLoading() {
    // The loading threads run in real time while the game's clock is virtual: no update runs
    // until a load has finished, so the game sees the same updates however fast the machine is.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!game_->loadingDone) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "the game's loading never finished";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool WholeGameKit::Grant() {
    // A load the update started ends before the script looks at the game again.
    return WaitForLoading() && GrantDuringLoad() && WaitForLoading();
}

bool WholeGameKit::GrantDuringLoad() {
    std::unique_lock<std::mutex> hold(step_->lock);
    if (step_->gameEnded) {
        return false;
    }
    step_->granted = 1;
    step_->changed.notify_all();
    // Back when the update ran and the game stands at the next one.
    step_->changed.wait(
            hold, [this] { return (step_->granted == 0 && step_->waiting) || step_->gameEnded; });
    return !step_->gameEnded;
}

bool WholeGameKit::UpdatesWhileLoading(int count) {
    for (int i = 0; i < count; ++i) {
        if (!GrantDuringLoad()) {
            return false;
        }
    }
    return true;
}

bool WholeGameKit::UpdateUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) {
            return true;
        }
        if (!Updates(1)) {
            return false;
        }
    }
    return done();
}

bool WholeGameKit::UntilMainMenu(int limit) {
    return UpdateUntil(
            [this] {
                return game_->mainMenuBoard != nullptr && game_->mainMenuBoard->visible &&
                       game_->splashBoard != nullptr && !game_->splashBoard->visible;
            },
            limit);
}

bool WholeGameKit::OpenCareerBook() {
    QCEngine3& game = Game();
    return Click("main_menu/career") &&
           UpdateUntil(
                   [&] {
                       return game.careerBoard != nullptr && game.careerBoard->visible &&
                              !game.mainMenuBoard->IsTurning();
                   },
                   300) &&
           Updates(40);
}

bool WholeGameKit::OpenProfilePage() {
    QCBoard_MainMenu* menu = game_->mainMenuBoard;
    return Click("main_menu/profile_open") && UpdateUntil([&] { return menu->IsTurning(); }, 50) &&
           UpdateUntil([&] { return !menu->IsTurning(); }, 300) && Updates(30);
}

bool WholeGameKit::OpenOptions() {
    return Click("main_menu/settings") &&
           UpdateUntil([&] { return game_->optionsBoard->visible; }, 100) && Updates(50);
}

bool WholeGameKit::SwitchScreenModeOnOptions() {
    return OpenOptions() && Click("options/fullscreen_checkbox") && Updates(5) &&
           Click("options/apply") &&
           UpdateUntil([&] { return !game_->optionsBoard->visible; }, 100);
}

bool WholeGameKit::CreateFirstProfile(const std::u16string& name) {
    if (!UntilMainMenu()) {
        return false;
    }
    QCBoard_MainMenu* menu = game_->mainMenuBoard;
    Type(name);
    Press(win32::VK_RETURN);
    return UpdateUntil(
            [&] {
                return game_->prefs.profileLoaded && menu->nameDialog != nullptr &&
                       !menu->nameDialog->visible;
            },
            200);
}

QCCandyWidget* WholeGameKit::Find(const std::string& path) {
    const size_t slash = path.find('/');
    const std::string boardName = path.substr(0, slash);
    QCCandyWidget* widget = nullptr;
    if (boardName == "game") {
        widget = game_->gameBoard;
    } else {
        for (Dovra::Widget* child : game_->widgetManager->children) {
            auto* dialog = dynamic_cast<QCDialog*>(child);
            if (dialog != nullptr && dialog->name == boardName) {
                widget = dialog;
                break;
            }
        }
    }
    size_t start = slash;
    while (widget != nullptr && start != std::string::npos) {
        const size_t end = path.find('/', start + 1);
        widget = FindBelow(widget, path.substr(start + 1, end - start - 1));
        start = end;
    }
    return widget;
}

bool WholeGameKit::Shows(const std::string& path) {
    QCCandyWidget* widget = Find(path);
    return widget != nullptr && widget->IsVisibleWithParents();
}

void WholeGameKit::FullScreenOn(int desktopWidth, int desktopHeight) {
    host::DesktopMode desktop;
    desktop.width = desktopWidth;
    desktop.height = desktopHeight;
    host::Headless()->SetDesktop(desktop, false);
    game_->windowedMode = false;
    game_->adopt3DWhenAdvised = true;
}

void WholeGameKit::ToWindow(int& x, int& y) const {
    // The nearest pixel the game's own mapping takes back onto the point (a window larger than
    // the application has several; the first is taken).
    Dovra::WidgetManager* wm = game_->widgetManager;
    const int appX = x;
    const int appY = y;
    wm->MapAppToWindow(x, y);
    for (int* axis : {&x, &y}) {
        const int target = axis == &x ? appX : appY;
        for (int tries = 0; tries < 8; ++tries) {
            int mx = x;
            int my = y;
            wm->MapWindowToApp(mx, my);
            const int mapped = axis == &x ? mx : my;
            if (mapped == target) {
                break;
            }
            *axis += mapped < target ? 1 : -1;
        }
    }
}

void WholeGameKit::MoveTo(int x, int y) {
    ToWindow(x, y);
    host::Headless()->PushMouseMove(x, y);
}

void WholeGameKit::ClickAt(int x, int y) {
    ToWindow(x, y);
    host::HeadlessHost* h = host::Headless();
    h->PushMouseMove(x, y);
    h->PushMouseDown(x, y);
    h->PushMouseUp(x, y);
}

void WholeGameKit::WheelAt(int x, int y, int notches) {
    ToWindow(x, y);
    host::HeadlessHost* h = host::Headless();
    h->PushMouseMove(x, y);
    h->PushWheel(x, y, notches * 120);
}

bool WholeGameKit::Click(Dovra::Widget* widget) {
    auto* candy = dynamic_cast<QCCandyWidget*>(widget);
    if (candy == nullptr) {
        return false;
    }
    const Dovra::IntRect& rect = candy->GetScreenRect();
    ClickAt(rect.x + rect.width / 2, rect.y + rect.height / 2);
    return true;
}

bool WholeGameKit::Click(const std::string& path) {
    QCCandyWidget* widget = Find(path);
    if (widget == nullptr || !widget->IsVisibleWithParents()) {
        return false;
    }
    return Click(widget);
}

bool WholeGameKit::ClickItem(const std::string& name) {
    Dovra::IntPoint point;
    if (!PointOnItem(name, point)) {
        return false;
    }
    ClickAt(point.x, point.y);
    return true;
}

bool WholeGameKit::MoveToItem(const std::string& name) {
    Dovra::IntPoint point;
    if (!PointOnItem(name, point)) {
        return false;
    }
    MoveTo(point.x, point.y);
    return true;
}

bool WholeGameKit::PointOnItem(const std::string& name, Dovra::IntPoint& out) {
    QCPickItem* target = FindPickItem(name);
    if (target == nullptr || target->regionPoints.empty()) {
        return false;
    }
    int left = target->regionPoints.front().x, right = left;
    int top = target->regionPoints.front().y, bottom = top;
    for (const Dovra::IntPoint& p : target->regionPoints) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // The point nearest the middle where the hover would choose this item.
    const int middleX = (left + right) / 2;
    const int middleY = (top + bottom) / 2;
    bool found = false;
    Dovra::IntPoint best;
    long bestDistance = 0;
    for (int y = top; y <= bottom; y += 2) {
        for (int x = left; x <= right; x += 2) {
            const Dovra::IntPoint point{x, y};
            QCPickItem* chosen = nullptr;
            for (const auto& entry : PickItems()) {
                if (entry.second->IsPickable(entry.second->HitTest(point))) {
                    chosen = entry.second;
                    break;
                }
            }
            const long distance =
                    long(x - middleX) * (x - middleX) + long(y - middleY) * (y - middleY);
            if (chosen == target && (!found || distance < bestDistance)) {
                found = true;
                best = point;
                bestDistance = distance;
            }
        }
    }
    if (found) {
        out = best;
    }
    return found;
}

void WholeGameKit::Press(uint32_t virtualKey) {
    host::HeadlessHost* h = host::Headless();
    h->PushKeyDown(virtualKey);
    switch (virtualKey) {
    case win32::VK_RETURN:
        h->PushChar(u'\r');
        break;
    case win32::VK_ESCAPE:
        h->PushChar(u'\x1b');
        break;
    case win32::VK_BACK:
        h->PushChar(u'\b');
        break;
    case win32::VK_TAB:
        h->PushChar(u'\t');
        break;
    default:
        break;
    }
    h->PushKeyUp(virtualKey);
}

void WholeGameKit::PressWith(std::initializer_list<uint32_t> held, uint32_t key) {
    host::HeadlessHost* h = host::Headless();
    for (uint32_t down : held) {
        h->PushKeyDown(down);
    }
    h->PushKeyDown(key);
    h->PushKeyUp(key);
    for (auto up = std::rbegin(held); up != std::rend(held); ++up) {
        h->PushKeyUp(*up);
    }
}

void WholeGameKit::Type(const std::u16string& text) { host::Headless()->PushText(text); }

host::Frame WholeGameKit::Frame() const { return host::Headless()->LastFrame(); }

void WholeGameKit::ExpectFrameMatchesGolden(const std::string& name) {
    // The frame of the next update that presents one (a frame too early after the last one
    // waits for a later update).
    const uint64_t presented = host::Headless()->FrameCount();
    for (int i = 0; i < 30 && host::Headless()->FrameCount() == presented; ++i) {
        drawNext_ = true;
        ASSERT_TRUE(Updates(1));
    }
    host::Frame frame = Frame();
    ASSERT_GT(frame.width, 0) << "no frame was presented";
    // The presented frame carries no alpha; the picture is kept opaque.
    for (uint32_t& pixel : frame.pixels) {
        pixel |= 0xFF000000u;
    }
    const std::string path = tovina::test::SourcePath("tests/data/whole/" + name + ".png");
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update != nullptr && std::string(update) == "1") {
        Dovra::ImageLib::Image picture;
        ASSERT_TRUE(picture.Allocate(frame.width, frame.height));
        std::copy(frame.pixels.begin(), frame.pixels.end(), picture.pixels.get());
        ASSERT_TRUE(Dovra::ImageLib::SavePng(path, picture)) << Dovra::ImageLib::ErrorText();
        return;
    }
    auto golden = Dovra::ImageLib::LoadPng(path);
    ASSERT_TRUE(golden) << path << ": " << Dovra::ImageLib::ErrorText();
    ASSERT_EQ(golden->width, frame.width);
    ASSERT_EQ(golden->height, frame.height);
    int differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        if ((golden->pixels[i] | 0xFF000000u) != frame.pixels[i]) {
            if (differing++ == 0) {
                first = i;
            }
        }
    }
    EXPECT_EQ(differing, 0) << name << ": first differing pixel (" << first % frame.width << ","
                            << first / frame.width << ")";
}

Places Places::Below(const std::string& top) {
    std::filesystem::remove_all(top);
    std::filesystem::create_directories(top);
    return Places{top + "/config", top + "/data"};
}

std::string Places::Key() const {
    return config + "/tovina-registry/HKEY_CURRENT_USER/SOFTWARE/" +
           win32::EncodeFileName("Qeldar Games") + "/" + win32::EncodeFileName("Tovina Cafe");
}

bool AppearanceCounter::UpdateUntil(const std::function<bool()>& done, int limit) {
    return kit_.UpdateUntil(
            [&] {
                if (widget_.visible && !wasShown_) {
                    ++count_;
                }
                wasShown_ = widget_.visible;
                return done();
            },
            limit);
}

} // namespace wholetest
