#pragma once
// A play board with stub game hooks for the engine's tests: every hook is written to a log in the
// order it ran, the level-event answer and the end of the level are set by the test, and a test
// can hold the level-loading thread inside LoadLevel until it lets it go. Header only, so the
// benchmarks can use it too.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/scene/QCPickItem.h"

namespace enginetest {

class StubGameBoard : public QCBoard_Game {
public:
    void LoadLevel(int level, bool survivalMode) override {
        loadThread = std::this_thread::get_id();
        loadStarted = true;
        // Held until the test lets go (at most half a minute, so a failing test cannot hang).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (holdLoad && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QCBoard_Game::LoadLevel(level, survivalMode);
        loadReturned = true;
    }
    void OnLevelLoaded() override {
        ++handOvers;
        QCBoard_Game::OnLevelLoaded();
    }

    bool IsLevelOver() override { return levelOver ? *levelOver : QCBoard_Game::IsLevelOver(); }
    void OnLevelStart() override { calls.push_back("OnLevelStart"); }
    void OnLevelEnd() override { calls.push_back("OnLevelEnd"); }
    void OnStopPlay() override { calls.push_back("OnStopPlay"); }
    void OnLevelConfig(const XmlNode& sceneRoot, const XmlNode& level) override {
        calls.push_back("OnLevelConfig");
        configHadScene = static_cast<bool>(sceneRoot);
        configHadLevel = static_cast<bool>(level);
    }
    void OnLevelUnload() override { calls.push_back("OnLevelUnload"); }
    void OnLevelUnreadable(int, bool) override { calls.push_back("OnLevelUnreadable"); }
    void OnItemClicked(QCPickItem* item) override {
        clicked.push_back(item->name);
        if (onItemClicked) onItemClicked(*this, item);
    }
    void OnFrame() override {
        ++frames;
        if (onFrame) onFrame(*this);
    }
    void OnGameConfig(const XmlNode& root) override {
        calls.push_back("OnGameConfig");
        configHadScene = static_cast<bool>(root);
    }
    void OnClearGameData() override { calls.push_back("OnClearGameData"); }
    void OnMoneyChanged() override { calls.push_back("OnMoneyChanged"); }
    void OnStageChanged() override { calls.push_back("OnStageChanged"); }
    bool OnLevelEvent(LevelEvent* event) override {
        offered.push_back(event->event);
        return acceptEvents;
    }
    void OnPause() override { calls.push_back("OnPause"); }
    void OnResume() override { calls.push_back("OnResume"); }

    // How often a hook ran.
    int Count(const std::string& hook) const {
        int n = 0;
        for (const std::string& call : calls) n += call == hook;
        return n;
    }

    std::vector<std::string> calls;
    std::vector<std::string> clicked;
    std::vector<std::string> offered;
    int frames = 0;
    int handOvers = 0;
    bool acceptEvents = true;
    std::optional<bool> levelOver;
    bool configHadScene = false;
    bool configHadLevel = false;
    std::function<void(StubGameBoard&)> onFrame;
    std::function<void(StubGameBoard&, QCPickItem*)> onItemClicked;
    std::atomic<bool> holdLoad{false};
    std::atomic<bool> loadStarted{false};
    std::atomic<bool> loadReturned{false};
    std::thread::id loadThread;
};

} // namespace enginetest
