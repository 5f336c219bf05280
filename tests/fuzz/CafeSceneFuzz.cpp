// Random café scenes and configurations for the café's scene classes: clients standing and
// seated, the boss, workers and their tables, trays, the trash bin, periodic items, the popup
// item and the status displays. Bytes below 0x80 are text, bytes from 0x80 stand for the words
// of the documents (object classes and names with suffixes, parts, configuration attributes), so
// mutations reach the elements. The first byte splits the input between the configuration and
// the scene. The scene is loaded, every object is named in the level (workers with the skin
// "cook"), clients are called with orders, the boss reaches every object with changing hands
// (the target's test, the boss's, then both actions, as an arrival runs them), and frames run;
// then the level is unloaded.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/board/LevelEvent.h"
#include "engine/board/PersonDef.h"
#include "engine/effects/GameClock.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "game/app/ClientClasses.h"
#include "game/app/StaffClasses.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCPeriodItem.h"
#include "game/clients/ClientParams.h"
#include "game/clients/QCClientRegistry.h"
#include "game/play/QCBoard_Game3.h"
#include "game/staff/PersParams.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "game/staff/WorkerParams.h"
#include "platform/win32/Threads.h"
#include "tests/fuzz/WordDocument.h"

namespace {

// Most entries are fragments that make an element only when joined. The client object, 01", the
// thing attribute, 0 and "/> give <object class="client" name="client01" thing="0"/>. The bare
// numbers at the end are attribute values at the extremes: negative, zero, and 1e38, which is
// close to the largest float.
const char* const kWords[] = {
        "<object class=\"client\" name=\"client",
        "<object class=\"client_sit\" name=\"client_sit",
        "<object class=\"pickable\" name=\"client_place",
        "<object class=\"pickable\" name=\"client_sit_place",
        "<object class=\"pickable\" name=\"table",
        "<object class=\"worker\" name=\"worker",
        "<object class=\"boss\" name=\"boss\" start_point=\"",
        "<object class=\"tray\" name=\"material",
        "<object class=\"tray\" name=\"wash_stand",
        "<object class=\"trash_bin\" name=\"trash_bin",
        "<object class=\"period_item\" name=\"cake",
        "<object class=\"item_bonus\" name=\"bonus",
        "<object class=\"status_bubble\" name=\"status_bubble_client",
        "<object class=\"status_bubble\" name=\"status_bubble_worker",
        "<object class=\"status_hp_client\" name=\"status_hp_client",
        "<object class=\"status_hp_worker\" name=\"status_hp_worker",
        "<part name=\"client_money\"/>",
        "<part name=\"bar\"/>",
        "<part name=\"cash\"/>",
        "<part name=\"bonus\"/>",
        "<part name=\"boss\"/>",
        "<part name=\"held_items\"/>",
        "<part name=\"worker_up\"/>",
        "<part name=\"worker_upgrade_1\"/>",
        "<part name=\"worker_upgrade_2\"/>",
        "<part name=\"soiling_table01\"/>",
        "<part name=\"soiling_floor01\"/>",
        "<part name=\"cleaning\"/>",
        "<part name=\"status_bubble\"/>",
        "<part name=\"status_production\"/>",
        "<part name=\"status_hp_client\"/>",
        "<part name=\"status_hp_client_smile\"/>",
        "<part name=\"status_hp_worker\"/>",
        "<part name=\"status_hp_worker_back\"/>",
        "<client name=\"t1\"",
        "<worker name=\"cook\"",
        "<pers name=\"boss\"",
        "<period_item name=\"cake",
        " client_patience_speed=\"",
        " client_scandal_level=\"",
        " client_decision_timeout=\"",
        " client_eating_time=\"",
        " work_time=\"",
        " tidiness_down=\"",
        " product=\"",
        " move_speed=\"",
        " wash_time=\"",
        " timeout_min=\"",
        " timeout_max=\"",
        " thing=\"",
        "01\"",
        "02\"",
        "\"",
        "\">",
        "\"/>",
        "</object>",
        "-1",
        "0",
        "1e38",
        "0.5",
        "1000",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Used both as the clients' orders and as what the boss holds, so orders and hands can match.
const char* const kProducts[] = {"1000", "0100", "super", "", "wash", "sit", "0000"};
constexpr size_t kProductCount = sizeof kProducts / sizeof kProducts[0];

// Gives null when the text isn't well formed, which is common with mutated input, so callers test
// the result before selecting a node.
std::unique_ptr<XmlDocument> Open(const std::string& path, const std::string& text) {
    fuzzdoc::WriteUtf16(path, text);
    return XmlOpenFile(path.c_str());
}

// The reach handshake of an arrival: the target's test, the boss's, then both actions.
void Reach(QCBoss& boss, QCItem& target) {
    // One variable goes through all four calls, so a value written by one side can be read by the
    // other.
    int shared = 0;
    // The target is asked first; if it refuses, the boss isn't asked and neither action runs.
    if (!target.Interact(&boss, true, &shared) || !boss.Interact(&target, true, &shared)) {
        return;
    }
    target.Interact(&boss, false, &shared);
    boss.Interact(&target, false, &shared);
}

} // namespace

// The fuzzer calls this many times in one process, so each run has to put back the global state it
// changed; otherwise a result would depend on the inputs before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = fuzzdoc::EnterWorkFolder("cafe_scene_fuzz");
    if (size == 0) {
        return 0;
    }
    // Maps the first byte onto the remaining size - 1 bytes. With size 101 and a first byte of 51
    // it is 1 + 5100 / 255 = 21, so 20 bytes go to the configuration and 80 to the scene. A byte
    // of 0 leaves the configuration empty, 255 the scene; split stays between 1 and size.
    const size_t split = 1 + (data[0] * (size - 1)) / 255;
    std::string config = "<root><clients patience_g_level=\"60\" patience_y_level=\"30\" "
                         "patience_r_level=\"15\" scandal_effect=\"10\">";
    // The same bytes are repeated in all four sections, so a client, worker, pers or period_item
    // element lands under its own parent in one of the copies, wherever the mutation put it.
    fuzzdoc::AppendWords(config, data + 1, split - 1, kWords, kWordCount);
    config += "</clients><workers>";
    fuzzdoc::AppendWords(config, data + 1, split - 1, kWords, kWordCount);
    config += "</workers><perses>";
    fuzzdoc::AppendWords(config, data + 1, split - 1, kWords, kWordCount);
    config += "</perses><period_items>";
    fuzzdoc::AppendWords(config, data + 1, split - 1, kWords, kWordCount);
    config += "</period_items></root>";
    std::string scene = "<root><objects>";
    fuzzdoc::AppendWords(scene, data + split, size - split, kWords, kWordCount);
    scene += "</objects></root>";

    // One board for the whole run (making one fills a large z-order grid).
    static QCBoard_Game3& board = *new QCBoard_Game3(XmlNode());
    {
        RegisterClientClasses();
        RegisterStaffClasses();
        auto configDocument = Open("cfg.xml", config);
        // A configuration that doesn't parse still goes to every loader, as an empty node.
        XmlNode configRoot = configDocument ? configDocument->selectSingleNode(u"root") : XmlNode();
        LoadClientsConfig(configRoot);
        LoadPeriodItemsConfig(configRoot);
        LoadWorkersConfig(configRoot);
        LoadPersonDefs(configRoot);
        LoadPersParams(configRoot);
        auto sceneDocument = Open("scene.xml", scene);
        if (sceneDocument) {
            LoadLevelObjects(sceneDocument->selectSingleNode(u"root"));
        }
        std::string level = "<level><objects>";
        for (const auto& [name, item] : Items().byName) {
            // A name with one of these characters would break the level document, and with it the
            // settings of every other object.
            if (name.find_first_of("\"<>&") == std::string::npos) {
                // rfind at position 0 is a prefix test: "worker01" gets the skin,
                // "status_hp_worker01" does not. "cook" is the name used by the worker entry in
                // kWords.
                level += "<object name=\"" + name + "\"" +
                         (name.rfind("worker", 0) == 0 ? " skin=\"cook\"" : "") + "/>";
            }
        }
        level += "</objects></level>";
        auto levelDocument = Open("level.xml", level);
        if (levelDocument) {
            ApplyLevelSettingsToItems(levelDocument->selectSingleNode(u"level"));
        }
        ResetGameClock();
        FrameSeconds = 0.01f;
        ActivateItems();

        LevelEvent event;
        // The event lives on the stack, so this function holds a reference of its own; users that
        // take and drop theirs then don't bring the count to zero.
        event.AddRef();
        event.type = "client";
        event.event = "t1";
        // The index wraps for inputs shorter than four bytes, and adding i keeps the orders
        // different: a single byte of 3 picks entries 3, 4, 5 and 6.
        for (size_t i = 0; i < 4; ++i)
            event.orderNames.push_back(kProducts[(data[i % size] + i) % kProductCount]);
        QCBoss* boss = SceneBoss();
        // Over 120 frames there are 12 spawn calls, alternating between 100 and 0.5, and 24 rounds
        // of the boss when the scene has one.
        for (int frame = 0; frame < 120; ++frame) {
            if (frame % 10 == 0) {
                SpawnClientForEvent(&event, frame % 20 == 0 ? 100.0f : 0.5f);
            }
            if (boss != nullptr && frame % 5 == 0) {
                // The first hand steps through the table, the second is shifted by an input byte.
                // At frame 40 the step is 8, so held is entry 1; a byte of 3 makes secondHand
                // entry 4. Both are set once a round, so whatever one reach leaves in them is what
                // the next item meets.
                boss->held = kProducts[(frame / 5) % kProductCount];
                boss->secondHand = kProducts[(frame / 5 + data[frame % size]) % kProductCount];
                for (auto& item : Items().items) {
                    if (item.get() != boss) {
                        Reach(*boss, *item);
                    }
                    // Hover is on at frames 0, 10, 20 and off at 5, 15, 25, so items see it both
                    // begin and end. The boss is included here, though he doesn't reach himself.
                    item->SetHovered(Dovra::IntPoint(), frame % 10 == 0);
                }
            }
            if (frame == 60) {
                ChangeAllClientsPatience(2, 50.0f);
            }
            // The clock moves first, so the items update with this frame's time.
            AdvanceGameClock();
            UpdateItems();
        }
        // Items go before the classes and configuration they were loaded with. The two instance
        // pointers are cleared after the deletion, so the next run doesn't start with pointers to
        // deleted items.
        DeactivateItems();
        UnloadLevelItems();
        DeleteItems();
        ClearWorkerLinks();
        BossInstance = nullptr;
        BonusItemInstance = nullptr;
        ResetItemClasses();
        ClearNamedItems();
        SetPlaceOwnerLookup(nullptr);
        ClearClientsConfig();
        ClearPeriodItemsConfig();
        ClearWorkersConfig();
        ClearPersonDefs();
        ClearPersParams();
        FrameSeconds = 0.0f;
        // The board is shared by all runs, so its money and lives are put back by hand.
        board.money = 0;
        board.lives = QCBoard_Game3::SURVIVAL_LIVES;
    }
    // Comes after the block has closed, when the local event and the documents are already gone.
    LevelEventPool::FreeAll();
    return 0;
}
