// Random upgrade catalogues and level parameter documents for the play board: bytes below 0x80
// are text, bytes from 0x80 stand for the words of the documents (functional and visual upgrade
// entries, workers, the chain bonus, the mini-game's "partparams", "achparams", stage upgrades,
// goals and level overrides), so mutations reach the elements. The first byte picks career or
// survival and splits the input between the game configuration and the level. The board reads
// both as a level start does, then every offered upgrade is bought and given back, the mini-game
// row is fed for every chain stage and runs, every mini-game result is paid, and the level is
// unloaded.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/board/LevelEvent.h"
#include "engine/effects/GameClock.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "platform/win32/Threads.h"
#include "tests/fuzz/WordDocument.h"

namespace {

const char* const kWords[] = {
        "<upgrade>",
        "</upgrade>",
        "<functional name=\"",
        "<visual name=\"",
        " object=\"",
        " min_level=\"",
        " max_level=\"",
        "speed\"",
        "tidiness\"",
        "money\"",
        "boss\"",
        "bonus\"",
        "cook\"",
        "floor\"",
        "bar\"",
        "client_table\"",
        "worker_table\"",
        "decor\"",
        "<workers><worker name=\"cook\"/></workers>",
        "<level bonus_cash=\"",
        "<bonus_config rush_timeout=\"",
        "</bonus_config>",
        "<bonus_stages action=\"",
        " bonus=\"",
        "<partparams",
        " speed=\"",
        " bonus0101=\"",
        " bonus0201=\"",
        " bonus0301=\"",
        " bonus0401=\"",
        " bonus0501=\"",
        " bonus0140=\"",
        "<achparams",
        " clean=\"",
        " freeze=\"",
        " candy=\"",
        " no_broke=\"",
        " bonus_super=\"",
        "<stages>",
        "</stages>",
        "<stage num=\"",
        " upgrade=\"",
        "func\"",
        "vis\"",
        "<params normal=\"",
        " expert=\"",
        "<override_workers><worker name=\"cook\" work_time=\"",
        "</override_workers>",
        "<override_clients><client name=\"t1\" client_patience_speed=\"",
        "</override_clients>",
        "<override_boss_speed>",
        "\"",
        "\">",
        "\"/>",
        "/>",
        "-2147483648",
        "2147483647",
        "1e38",
        "nan",
        "0.5",
        "-1",
        "0",
        "1",
        "2",
        "3",
        "150",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

std::unique_ptr<XmlDocument> Open(const std::string& path, const std::string& text) {
    fuzzdoc::WriteUtf16(path, text);
    return XmlOpenFile(path.c_str());
}

// The dialog "minigame" with its 16 item buttons and 16 effect texts.
std::string MiniGameDialog() {
    std::string children;
    for (int i = 0; i < 16; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", i);
        children += std::string("<element type=\"qcbutton\" name=\"tray") + number +
                    "\" width=\"40\" height=\"30\"/><element type=\"qctext\" name=\"effect_ele" +
                    number + "\" width=\"40\" height=\"30\" text=\"\"/>";
    }
    return "<root><element type=\"qcdialog\" name=\"minigame\" width=\"800\" height=\"60\">" +
           children + "</element></root>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzdoc::EnterWorkFolder("upgrade_params_fuzz");
        return fuzzdoc::WriteUtf16("ui.xml", MiniGameDialog());
    }();
    (void)ready;
    if (size == 0) {
        return 0;
    }
    const size_t split = 1 + ((data[0] >> 1) * (size - 1)) / 127;
    std::string config = "<root>";
    fuzzdoc::AppendWords(config, data + 1, split - 1, kWords, kWordCount);
    config += "</root>";
    std::string level = "<level>";
    fuzzdoc::AppendWords(level, data + split, size - split, kWords, kWordCount);
    level += "</level>";

    // One board for the whole run (making one fills a large z-order grid); what an input
    // changes is put back at its end.
    static QCBoard_Game3& board = []() -> QCBoard_Game3& {
        auto ui = XmlOpenFile("ui.xml");
        return *new QCBoard_Game3(ui ? ui->selectSingleNode(u"root") : XmlNode());
    }();
    board.survival = (data[0] & 1) != 0;
    board.loadedLevel = 1;
    {
        auto configDocument = Open("cfg.xml", config);
        board.OnGameConfig(configDocument ? configDocument->selectSingleNode(u"root") : XmlNode());
        auto levelDocument = Open("level.xml", level);
        const XmlNode levelRoot =
                levelDocument ? levelDocument->selectSingleNode(u"level") : XmlNode();
        board.OnLevelConfig(XmlNode(), levelRoot);
    }
    ResetGameClock();
    FrameSeconds = 0.01f;
    std::vector<UpgradeRecord*> offered;
    for (int round = 0; round < 2; ++round) {
        board.ListOfferedUpgrades(offered);
        for (UpgradeRecord* record : offered) {
            board.GetUpgradeLevel(record->object, record->name);
            board.SetUpgradeLevel(*record, round == 0 ? 1 : 0);
        }
        board.ApplyUpgrades();
    }
    for (int step = -1; step <= QCMiniGame::STEP_COUNT; ++step) {
        board.FeedMiniGame(step);
    }
    for (int frame = 0; frame < 60 && board.miniGame != nullptr; ++frame) {
        board.miniGame->Update();
    }
    for (int type = -1; type <= QCMiniGame::TYPE_COUNT; ++type) {
        board.ApplyMiniGameResult(type, type % 3);
    }
    board.OnLevelUnload();
    board.OnClearGameData();
    board.upgradeCatalogue.Clear();
    if (board.miniGame != nullptr) {
        board.miniGame->Clear();
    }
    board.achievementCounters = AchievementCounters{};
    board.freezeCountdown.Clear();
    board.speedCountdown.Clear();
    board.money = 0;
    board.lives = QCBoard_Game3::SURVIVAL_LIVES;
    FrameSeconds = 0.0f;
    LevelEventPool::FreeAll();
    return 0;
}
