/*
 * Builds a small café on the scene engine and drives it frame by frame for the staff tests. SetUp
 * registers the classes, creates the board, loads one configuration into the shared tables and
 * saves the animation sets; after that LoadCafe or LoadObjects turns object lists into active
 * items and looks up the boss and the workers. Reach and Play then move the game on, through the
 * interaction handshake and through the clock. Sounds arrive through a watcher in a list shared by
 * the process, which TakeSounds empties. TearDown undoes the global state, so the order of its
 * calls matters.
 */
#include "tests/game/staff/StaffSceneKit.h"

#include <cmath>
#include <vector>

#include "engine/board/PersonDef.h"
#include "engine/effects/GameClock.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCPickItem.h"
#include "game/app/ClientClasses.h"
#include "game/app/StaffClasses.h"
#include "game/cafe/QCClientLinks.h"
#include "game/clients/ClientParams.h"
#include "game/staff/PersParams.h"
#include "game/staff/WorkerParams.h"

namespace stafftest {

namespace {

// The numbers are chosen to be easy to trace. The cook's 10 s of work cost 10 x 10 = 100 tidiness,
// the full range, while the baker has lost its 100 after 2 s of a 5 s job and so breaks down
// first. Upgrade factors of 0.5 halve the cook's work time to 5 s and its loss to 5 a second. The
// catalogue has no entry for the baker.
const char16_t* const kConfig =
        u"<root><perses><pers name=\"boss\" move_speed=\"100\" wash_time=\"1.5\" "
        u"speed_bonus=\"2\" idle_stop_frame=\"0\" idle_rastart_time_min=\"1\" "
        u"idle_rastart_time_max=\"2\"/></perses>"
        u"<workers tidiness_g_level=\"60\" tidiness_y_level=\"30\" tidiness_r_level=\"10\">"
        u"<worker name=\"cook\" work_time=\"10\" tidiness_up=\"5\" tidiness_down=\"10\" "
        u"upgrade_tidiness_down=\"0.5\" upgrade_work_speed=\"0.5\" product=\"1000\" "
        u"product_type=\"coffee\" direct_character_break_frame=\"1\"/>"
        u"<worker name=\"baker\" work_time=\"5\" tidiness_down=\"50\" product=\"0100\" "
        u"product_type=\"cake\"/>"
        u"</workers>"
        u"<clients patience_g_level=\"60\" patience_y_level=\"30\" patience_r_level=\"15\">"
        u"<client name=\"t1\" client_patience_speed=\"1\" client_decision_timeout=\"1\" "
        u"client_money01_g=\"30\" client_money01_y=\"20\" client_money01_r=\"10\"/>"
        u"</clients><upgrade>"
        u"<functional name=\"speed\" object=\"boss\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"cook\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"tidiness\" object=\"cook\" min_level=\"1\" max_level=\"3\"/>"
        u"</upgrade></root>";

// Worker and table share the suffix, which is how "worker1" finds "table1". The soiling floor and
// front have fixed names ending in 01 and 02, so the worker has to try more than one name to find
// the front part.
std::u16string WorkerObjects(const std::u16string& suffix) {
    return u"<object class=\"worker\" name=\"worker" + suffix +
           u"\"><part name=\"worker_up\"/><part name=\"worker_upgrade_1\"/>"
           u"<part name=\"worker_upgrade_2\"/></object>"
           u"<object class=\"pickable\" name=\"table" +
           suffix + u"\"><part name=\"soiling_table" + suffix +
           u"\"/><part name=\"soiling_floor01\"/><part name=\"soiling_front02\"/>"
           u"<part name=\"cleaning\"/></object>";
}

// The skin of a worker entry names its record in the configuration: "worker1" with the skin "cook"
// takes the cook's parameters. Other entries can leave it empty.
std::u16string LevelEntry(const char16_t* name, const char16_t* skin = u"") {
    return u"<object name=\"" + std::u16string(name) + u"\" skin=\"" + skin + u"\"/>";
}

// Every animation name the staff plays, for the sets of their parts.
std::vector<AnmSourceAnimation> Animations(const std::string& prefix,
                                           const std::vector<std::string>& names) {
    std::vector<AnmSourceAnimation> animations;
    for (const std::string& name : names) {
        // Prefix and name are joined without a separator, so "worker_upcook" and "idle_green" give
        // "worker_upcookidle_green".
        animations.push_back(enginetest::Strip(prefix + name, 3, 10, 1));
    }
    return animations;
}

} // namespace

// The classes are registered before any scene is loaded, and the board exists before the upgrade
// catalogue is read into it. Derived fixtures call this first and load their scene afterwards.
void StaffScene::SetUp() {
    SceneTest::SetUp();
    RegisterStaffClasses();
    RegisterClientClasses();
    board = std::make_unique<QCBoard_Game3>(XmlNode());
    XmlNode config = OpenDocument("scene/cfg.xml", kConfig, u"root");
    LoadPersonDefs(config);
    LoadPersParams(config);
    LoadWorkersConfig(config);
    LoadClientsConfig(config);
    // Upgrades bought in a test belong to a survival run: the board keeps their levels.
    board->survival = true;
    board->LoadUpgradeCatalogue(config);
    // The watcher is global and captures nothing, so it writes to the list behind PlayedSounds and
    // not to a member of the fixture.
    cafe::SetSoundWatcher([](const std::string& name) { PlayedSounds().push_back(name); });

    const std::vector<std::string> workerAnims = {
            "idle_green",         "idle_red",           "ready_green_begin",
            "ready_green_end",    "ready_green_action", "idle_broken_workplace",
            "switch_idle",        "switch_work",        "cooking_idle",
            "cooking_process_01", "cooking_process_02", "cooking_process_03",
            "direct_character"};
    std::vector<AnmSourceAnimation> workerSet = Animations("worker_upcook", workerAnims);
    // Both workers have a part named "worker_up", so the animations of both skins go into the one
    // set of that name, told apart by their prefix.
    for (AnmSourceAnimation& animation : Animations("worker_upbaker", workerAnims)) {
        workerSet.push_back(animation);
    }
    enginetest::SaveTestSet("worker_up", workerSet);
    enginetest::SaveTestSet("cleaning", Animations("cleaning", {"activation"}));

    const std::vector<std::string> bossAnims = {
            "boss_move_empty",       "boss_move_second", "boss_move_full",
            "boss_move_full_second", "boss_idle_empty1", "boss_idle_empty2",
            "boss_idle_second",      "boss_idle_full",   "boss_idle_full_second"};
    std::vector<AnmSourceAnimation> bossSet;
    // Three orientations with nine animations each make 27 strips, with names such as
    // "bossbboss_move_empty".
    for (const char* orientation : {"b", "r", "t"}) {
        for (AnmSourceAnimation& animation :
             Animations(std::string("boss") + orientation, bossAnims)) {
            bossSet.push_back(animation);
        }
    }
    enginetest::SaveTestSet("boss", bossSet);
    std::vector<std::string> heldNames;
    // Five things in four poses give 20 names; with the orientations b and r the set holds 40
    // strips, such as "held_itemsb1000boss_idle_full".
    for (const char* thing : {"0000", "1000", "0100", "1100", "wash"}) {
        for (const char* suffix :
             {"boss_idle_full", "boss_idle_second", "boss_move_full", "boss_move_second"}) {
            heldNames.push_back(std::string(thing) + suffix);
        }
    }
    std::vector<AnmSourceAnimation> heldSet = Animations("held_itemsb", heldNames);
    for (AnmSourceAnimation& animation : Animations("held_itemsr", heldNames)) {
        heldSet.push_back(animation);
    }
    enginetest::SaveTestSet("held_items", heldSet);
}

// Items are shut down while the board and the parameter records still exist, and the links from
// records to workers are cut before the records go. The watcher is removed before the list is
// cleared, so no late sound is left for the next test.
void StaffScene::TearDown() {
    DeactivateItems();
    UnloadLevelItems();
    ClearWorkerLinks();
    ClearPersonDefs();
    ClearPersParams();
    ClearWorkersConfig();
    ClearClientsConfig();
    cafe::SetSoundWatcher(nullptr);
    PlayedSounds().clear();
    board.reset();
    boss = nullptr;
    cook = baker = nullptr;
    SceneTest::TearDown();
}

void StaffScene::LoadObjects(const std::u16string& objects, const std::u16string& level) {
    LoadScene(u"<root><objects>" + objects +
                      u"</objects><graphs><graph name=\"boss\"><points>"
                      u"<point name=\"S\" x=\"0\" y=\"0\"/></points><edges>"
                      u"<edge p1=\"S\" p2=\"door\"/></edges></graph></graphs></root>",
              u"<level><objects>" + level + u"</objects></level>");
    // The navigator keeps its graphs between loads, so they are cleared before they are filled
    // again; a test may load several scenes in a row. Without a navigator for the boss this step
    // is skipped.
    if (WalkNavigator* navigator = board->FindNavigator("boss")) {
        navigator->ClearSceneGraph();
        navigator->ClearLevelGraph();
        navigator->ClearPickPoints();
        // LoadScene leaves its two documents at the end of the list: the scene is the last but one
        // and the level is the last.
        navigator->LoadSceneGraph(documents[documents.size() - 2]->selectSingleNode(u"root"));
        navigator->AddPickPoints("boss");
        navigator->LoadLevelGraph(documents.back()->selectSingleNode(u"level"));
    }
    ActivateItems();
    // Upgrades are applied once the items are active, and the staff is looked up after that. In a
    // damaged scene the three pointers may be null.
    board->ApplyUpgrades();
    boss = dynamic_cast<QCBoss*>(FindItem("boss"));
    cook = Worker("worker1");
    baker = Worker("worker2");
}

void StaffScene::LoadCafe(const std::u16string& extraObjects, const std::u16string& extraLevel) {
    std::u16string objects =
            u"<object class=\"boss\" name=\"boss\" orient=\"b\" start_point=\"S\">"
            u"<part name=\"boss\"/><part name=\"held_items\"/><part name=\"held_items\"/>"
            u"<part name=\"held_items\"/><part name=\"held_items\"/></object>" +
            WorkerObjects(u"1") + WorkerObjects(u"2");
    std::u16string level = LevelEntry(u"boss") + LevelEntry(u"worker1", u"cook") +
                           LevelEntry(u"table1") + LevelEntry(u"worker2", u"baker") +
                           LevelEntry(u"table2");
    level += LevelEntry(u"door");
    const std::pair<const char16_t*, const char16_t*> trays[] = {{u"coffeemachine", u"1000"},
                                                                 {u"material_milk", u"0100"},
                                                                 {u"super_material", u"super"},
                                                                 {u"wash_stand", u"wash"},
                                                                 {u"tray1", u"0010"}};
    for (const auto& [name, thing] : trays) {
        objects += u"<object class=\"tray\" name=\"" + std::u16string(name) + u"\" thing=\"" +
                   thing + u"\"/>";
        level += LevelEntry(name);
    }
    objects += u"<object class=\"trash_bin\" name=\"trash_bin1\"/>";
    level += LevelEntry(u"trash_bin1");
    // The graph edge built in LoadObjects leads from "S" to this name, and the point offset by 50
    // belongs to the boss.
    objects += u"<object class=\"pickable\" name=\"door\">"
               u"<point owner=\"boss\" offs_x=\"50\" offs_y=\"0\" direction=\"r\"/></object>";
    LoadObjects(objects + extraObjects, level + extraLevel);
    // A failed assertion leaves just this function. Called from a fixture's SetUp, it still keeps
    // the test body from running, since the failure is fatal.
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(cook, nullptr);
    ASSERT_NE(baker, nullptr);
}

// An unknown name is reported as a test failure and also answers false, so a mistyped target
// cannot pass for a refusal.
bool StaffScene::Reach(const std::string& targetName) {
    QCItem* target = FindItem(targetName);
    if (target == nullptr) {
        ADD_FAILURE() << "no item " << targetName;
        return false;
    }
    int shared = 0;
    // With true the calls merely ask. If the target refuses, the boss is not asked, and no action
    // runs unless both agree. The same number is passed through all four calls.
    if (!target->Interact(boss, true, &shared) || !boss->Interact(target, true, &shared)) {
        return false;
    }
    target->Interact(boss, false, &shared);
    boss->Interact(target, false, &shared);
    return true;
}

void StaffScene::Play(float seconds) {
    // The quotient is rounded, because a float such as 4.99 / 0.01 can land just below 499 and
    // truncation would lose a frame.
    const int frames = static_cast<int>(std::lround(seconds / 0.01f));
    for (int i = 0; i < frames; ++i) {
        AdvanceGameClock();
        UpdateItems();
    }
}

std::vector<std::string>& PlayedSounds() {
    static std::vector<std::string> sounds;
    return sounds;
}

std::vector<std::string> StaffScene::TakeSounds() {
    std::vector<std::string> sounds;
    // The swap hands the list over and leaves an empty one behind in the same step.
    sounds.swap(PlayedSounds());
    return sounds;
}

void StaffScene::BuyUpgrade(const std::string& object, const std::string& name) {
    for (auto& record : board->upgradeCatalogue.Functional()) {
        if (record->object == object && record->name == name) {
            // This sets level 1 on the board. The worker tests call ApplyUpgrade on the worker
            // afterwards, before they read its level.
            board->SetUpgradeLevel(*record, 1);
            return;
        }
    }
    ADD_FAILURE() << "no upgrade " << object << " " << name;
}

// The answer is null both for an unknown name and for an item of another class.
QCWorker* StaffScene::Worker(const std::string& name) const {
    return dynamic_cast<QCWorker*>(FindItem(name));
}

} // namespace stafftest
