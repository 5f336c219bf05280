/*
 * Builds a small café without a window and lets a test drive it frame by frame. SetUp registers a
 * recorder for each event name, writes the "watch" effect that calls those recorders, writes the
 * animation sets, and adds a fake boss and worker to the item classes. A test then calls
 * LoadConfig and StartScene, moves time with Frames or Seconds, and reads the results through
 * TakeEvents and TakeSounds. Recorded events and sounds sit in two function-local static lists,
 * since the callbacks that fill them hold no pointer to the fixture; SetUp empties both, so
 * nothing passes from one test to the next.
 */
#include "tests/game/cafe/CafeSceneKit.h"

#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/EffectFunctions.h"
#include "engine/effects/GameClock.h"
#include "engine/effects/QCEffect.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItemPart.h"
#include "game/app/ClientClasses.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCClientLinks.h"
#include "game/cafe/QCPeriodItem.h"
#include "game/clients/ClientParams.h"
#include "game/play/LevelBonusSettings.h"

namespace cafetest {

namespace {

// Both the recorders and the messages of the "watch" effect are generated from this list, so a new
// event needs only a new entry here.
const char* const kEvents[] = {"on_cash",
                               "on_penalty",
                               "on_bonus",
                               "on_blink_hp",
                               "off_blink_hp",
                               "product_highlight",
                               "hide_product_highlight",
                               "shake_start",
                               "shake_stop"};
constexpr int kEventCount = sizeof kEvents / sizeof kEvents[0];

std::vector<SentEvent>& Events() {
    static std::vector<SentEvent> events;
    return events;
}

std::vector<std::string>& Sounds() {
    static std::vector<std::string> sounds;
    return sounds;
}

// An item gives its own name and a part gives "item:part", such as "bonus:cash". A null effect, or
// an owner that is neither, gives "?" because both casts then yield null.
std::string OwnerName(QCEffect* effect) {
    QCIEffect* owner = effect != nullptr ? effect->Owner() : nullptr;
    if (auto* item = dynamic_cast<QCItem*>(owner)) {
        return item->name;
    }
    if (auto* part = dynamic_cast<QCItemPart*>(owner)) {
        return part->Owner()->name + ":" + part->name;
    }
    return "?";
}

// One instantiation per event: the index N is fixed at compile time, so a plain function knows
// which event it stands for although its only argument is the effect.
template <int N>
int RecordEvent(void* argument) {
    Events().push_back({OwnerName(static_cast<QCEffect*>(argument)), kEvents[N]});
    return 0;
}

template <int... N>
void RegisterRecorders(std::integer_sequence<int, N...>) {
    (RegisterEffectFunction(std::string("Rec_") + kEvents[N], RecordEvent<N>, EffectArg::Effect),
     ...);
}

// The effect "watch": a "call" message for every recorded event.
std::u16string WatchEffect() {
    // The timer_id must equal the name given to RegisterEffectFunction: "on_cash" calls
    // "Rec_on_cash". Names are widened character by character, which is right for ASCII only.
    std::u16string text = u"<effects><effect name=\"watch\"><messages>";
    for (const char* event : kEvents) {
        const std::string name(event);
        const std::u16string wide(name.begin(), name.end());
        text += u"<message name=\"" + wide + u"\" command=\"call\" timer_id=\"Rec_" + wide +
                u"\"/>";
    }
    return text + u"</messages></effect></effects>";
}

// Makes one looping strip per short name, called prefix + short name: "bar" with "tray" becomes
// "bartray".
std::vector<AnmSourceAnimation> Loops(const std::string& prefix,
                                      const std::vector<std::string>& shortNames) {
    std::vector<AnmSourceAnimation> set;
    for (const std::string& shortName : shortNames) {
        set.push_back(enginetest::Strip(prefix + shortName, 2, 10, AnmPlayMode::Loop));
    }
    return set;
}

void WriteAnimationSets() {
    // The "t1" in the client prefixes below is the client type of CafeConfig, so these strips have
    // names like "client_stand_upt1idle_green".
    const std::vector<std::string> client = {
            "direct_green",  "direct_yellow",  "idle_green", "idle_yellow", "discontent", "scandal",
            "idle_thinking", "eating_process", "go_happy",   "go_unhappy",  "go_sitting"};
    enginetest::SaveTestSet("client_stand_up", Loops("client_stand_upt1", client));
    enginetest::SaveTestSet("client_sitting_up", Loops("client_sitting_upt1", client));
    enginetest::SaveTestSet("client_money", Loops("client_money", {"activation"}));
    enginetest::SaveTestSet("bar", Loops("bar", {"tray", "pack"}));
    enginetest::SaveTestSet("cash", Loops("cash", {"idle"}));
    enginetest::SaveTestSet("bonus", Loops("bonus", {"idle"}));
    // Pick-up objects: "activation" and "deactivation" play once, in two frames of 10 ms.
    std::vector<AnmSourceAnimation> body = Loops("body", {"idle", "ready"});
    body.push_back(enginetest::Strip("bodyactivation", 2, 100, AnmPlayMode::OnceForward));
    body.push_back(enginetest::Strip("bodydeactivation", 2, 100, AnmPlayMode::OnceForward));
    enginetest::SaveTestSet("body", body);
    std::vector<std::string> styles;
    // Each style also gets an "_active" twin, so six styles make twelve strips.
    for (const char* style : {"client", "multi_client", "small", "aggro", "worker", "broken"}) {
        styles.push_back(style);
        styles.push_back(std::string(style) + "_active");
    }
    enginetest::SaveTestSet("status_bubble", Loops("status_bubble", styles));
    enginetest::SaveTestSet("status_production",
                            Loops("status_production", {"1000", "0100", "ready", "think", "scandal",
                                                        "working", "broken", "tea"}));
    std::vector<std::string> points;
    // Thirteen strips, "point00idle" to "point12idle"; the two-digit padding is part of the name.
    for (int i = 0; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "point%02didle", i);
        points.push_back(name);
    }
    enginetest::SaveTestSet("status_hp_client", Loops("status_hp_client", points));
    enginetest::SaveTestSet("status_hp_worker", Loops("status_hp_worker", points));
    enginetest::SaveTestSet(
            "status_hp_client_smile",
            Loops("status_hp_client_smile", {"greenidle", "yellowidle", "redidle", "freezeidle"}));
    enginetest::SaveTestSet("status_hp_client_back", Loops("status_hp_client_back", {"idle"}));
    enginetest::SaveTestSet("status_hp_worker_back", Loops("status_hp_worker_back", {"idle"}));
}

} // namespace

// The only client type is "t1", so an event naming another type finds no record. The extra text
// follows the "clients" section as its sibling and has to be well-formed XML itself, for example a
// "period_items" section.
std::u16string CafeConfig(const std::u16string& extra) {
    return u"<root><clients patience_g_level=\"60\" patience_y_level=\"30\" "
           u"patience_r_level=\"15\" scandal_effect=\"10\" client_scandal_bubble_present=\"2\">"
           u"<client name=\"t1\" client_patience_speed=\"10\" client_decision_timeout=\"1\" "
           u"client_eating_time=\"2\" client_money01_g=\"30\" client_money01_y=\"20\" "
           u"client_money01_r=\"10\" client_losses_money=\"25\" client_scandal_level=\"20\" "
           u"client_scandal_timeout=\"5\" client_bonus_time_effect=\"5\"/></clients>" +
           extra + u"</root>";
}

void CafeSceneTest::SetUp() {
    enginetest::SceneTest::SetUp();
    RegisterRecorders(std::make_integer_sequence<int, kEventCount>{});
    const std::string effects = enginetest::WriteXml("scene/cafe_effect.xml", WatchEffect());
    // Definitions left from an earlier SetUp are dropped before the "watch" effect is loaded.
    FreeEffectDefinitions();
    ASSERT_TRUE(LoadEffectDefinitions(effects.c_str()));
    WriteAnimationSets();
    board = std::make_unique<QCBoard_Game3>(XmlNode());
    RegisterClientClasses();
    // The lambda names the base pointer type explicitly, since a unique_ptr to FakeBoss is a
    // different return type from a unique_ptr to QCItem.
    ASSERT_TRUE(SetItemClass("boss",
                             [] { return std::unique_ptr<QCItem>(std::make_unique<FakeBoss>()); }));
    ASSERT_TRUE(SetItemClass(
            "worker", [] { return std::unique_ptr<QCItem>(std::make_unique<FakeWorker>()); }));
    // The callback fills the global BossInstance, which Boss() casts back to FakeBoss and TearDown
    // sets to null again.
    SetNamedItem("boss", "boss", [](QCItem* item) { BossInstance = item; });
    cafe::SetSoundWatcher([](const std::string& name) { Sounds().push_back(name); });
    ResetGameClock();
    Events().clear();
    Sounds().clear();
}

// Takes the scene down in dependency order: items go first, while the configuration records they
// refer to (a periodic item's periodParams, say) and the board still exist. The global pointers
// and hooks are then reset so that none outlives the scene, and the base fixture goes last. A test
// may also call this together with SetUp to start over in mid-test.
void CafeSceneTest::TearDown() {
    DeactivateItems();
    UnloadLevelItems();
    DeleteItems();
    BossInstance = nullptr;
    BonusItemInstance = nullptr;
    SetPlaceOwnerLookup(nullptr);
    ClearClientsConfig();
    ClearPeriodItemsConfig();
    cafe::SetSoundWatcher(nullptr);
    BonusSettings = LevelBonusSettings{};
    board.reset();
    enginetest::SceneTest::TearDown();
}

void CafeSceneTest::LoadConfig(const std::u16string& config) {
    XmlNode root = OpenDocument("scene/cafe_config.xml", config, u"root");
    ASSERT_TRUE(root);
    LoadClientsConfig(root);
    LoadPeriodItemsConfig(root);
}

// Loads the objects, then builds a level that names each item now in the registry, applies it, and
// only then activates the items. Taking the names from the registry saves the tests from writing a
// matching level by hand.
void CafeSceneTest::StartScene(const std::u16string& objects) {
    XmlNode scene = OpenDocument("scene/scene.xml",
                                 u"<root><objects>" + objects + u"</objects></root>", u"root");
    ASSERT_TRUE(scene);
    LoadLevelObjects(scene);
    std::u16string level = u"<level><objects>";
    for (const auto& [name, item] : Items().byName) {
        level += u"<object name=\"" + std::u16string(name.begin(), name.end()) + u"\"/>";
    }
    level += u"</objects></level>";
    XmlNode levelNode = OpenDocument("scene/level.xml", level, u"level");
    ASSERT_TRUE(levelNode);
    ApplyLevelSettingsToItems(levelNode);
    ActivateItems();
}

void CafeSceneTest::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        // The clock moves before the items update, so an update sees the time of its own frame.
        AdvanceGameClock();
        UpdateItems();
    }
}

// A frame is 10 ms, hence 100 per second; adding 0.5 before the cast rounds to the nearest frame:
// 1.238 s gives 124.3 and so 124 frames.
void CafeSceneTest::Seconds(float seconds) { Frames(static_cast<int>(seconds * 100.0f + 0.5f)); }

// Null when the scene has no boss, since the cast of a null pointer is null.
FakeBoss* CafeSceneTest::Boss() const { return dynamic_cast<FakeBoss*>(BossInstance); }

// The exchange hands over the list and leaves an empty one, so each call reports only what came
// after the previous call.
std::vector<SentEvent> CafeSceneTest::TakeEvents() { return std::exchange(Events(), {}); }

std::vector<std::string> CafeSceneTest::TakeSounds() { return std::exchange(Sounds(), {}); }

} // namespace cafetest
