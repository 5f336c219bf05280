// The upgrade catalogue: which byte of the bought levels each entry takes, what buying and
// returning an entry changes in the scene, which entries are offered, and damaged documents.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/QCEffect.h"
#include "engine/scene/QCItem.h"
#include "game/play/UpgradeCatalogue.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tests/engine/widgets/WidgetTestKit.h"

namespace {

using enginetest::WidgetTest;

// Each entry stands for one case: workers that findWorker knows and one it does not (ghost), two
// floors of café 2 sharing a byte, ranges starting at 0 and at 4, and pairs that get no byte
// (boss/shine, lamp/lamp). The offer test expects names in this order, so adding or moving an
// entry can change its lists and counts.
const char16_t* const kCatalogue =
        u"<root><upgrade>"
        u"<functional name=\"money\" object=\"bonus\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"boss\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"cook\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"tidiness\" object=\"cook\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"tidiness\" object=\"barista\" min_level=\"2\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"intern\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"speed\" object=\"ghost\" min_level=\"1\" max_level=\"3\"/>"
        u"<functional name=\"shine\" object=\"boss\" min_level=\"1\" max_level=\"3\"/>"
        u"<visual name=\"marble\" object=\"floor_big\" min_level=\"2\" max_level=\"2\">"
        u"<object name=\"floor1\"/><object/><object name=\"gone\"/><object name=\"floor2\"/>"
        u"</visual>"
        u"<visual name=\"tiles\" object=\"floor_small\" min_level=\"2\" max_level=\"2\"/>"
        u"<visual name=\"oak\" object=\"bar_long\" min_level=\"1\" max_level=\"1\"/>"
        u"<visual name=\"glass\" object=\"client_table_round\" min_level=\"3\" "
        u"max_level=\"3\"/>"
        u"<visual name=\"steel\" object=\"worker_table_a\" min_level=\"1\" max_level=\"1\"/>"
        u"<visual name=\"plants\" object=\"decor_green\" min_level=\"3\" max_level=\"3\"/>"
        u"<visual name=\"low\" object=\"floor_low\" min_level=\"0\" max_level=\"3\"/>"
        u"<visual name=\"high\" object=\"floor_high\" min_level=\"4\" max_level=\"4\"/>"
        u"<visual name=\"lamp\" object=\"lamp\" min_level=\"1\" max_level=\"1\"/>"
        u"</upgrade></root>";

// "on_upgrade" calls CallB, "on_downgrade" calls RenderPSFunc.
const char16_t* const kItemEffects =
        u"<effects><effect name=\"skin\"><messages>"
        u"<message name=\"on_upgrade\" command=\"call\" timer_id=\"CallB\"/>"
        u"<message name=\"on_downgrade\" command=\"call\" timer_id=\"RenderPSFunc\"/>"
        u"</messages></effect></effects>";

// A worker that counts how often it was told to read its levels again.
class FakeWorker : public QCIUpgrade {
public:
    void ApplyUpgrade(const std::string& skin) override {
        ++refreshes;
        lastSkin = skin;
    }
    int refreshes = 0;
    // Starts as a word that no test passes as a skin, so comparing it also shows that ApplyUpgrade
    // really ran.
    std::string lastSkin = "unset";
};

class UpgradeCatalogueTest : public WidgetTest {
protected:
    // The order matters: the effect definitions must be loaded before CreateEffect can build
    // "skin", and the lookups are in place before a test calls ApplyUpgrades.
    void SetUp() override {
        WidgetTest::SetUp();
        std::string effects = enginetest::WriteXml("upgrades/effect.xml", kItemEffects);
        // Definitions are shared by the whole process, so those left from earlier are dropped
        // before this test's own are loaded.
        FreeEffectDefinitions();
        ASSERT_TRUE(LoadEffectDefinitions(effects.c_str()));
        // Hands out a bare pointer; the items map keeps ownership. An unknown name such as "gone"
        // gives null, which the catalogue has to skip.
        catalogue.findItem = [this](const std::string& name) -> QCItem* {
            auto found = items.find(name);
            return found == items.end() ? nullptr : found->second.get();
        };
        // Returning false means that no worker has that name, and the link stays untouched.
        // Returning true with a null worker means that the type has a number, and so perhaps a
        // byte, but nobody in the scene to refresh: barista and intern are such cases, and only
        // cook has an object.
        catalogue.findWorker = [this](const std::string& name, UpgradeWorkerLink& link) {
            static const std::map<std::string, int> kNumbers = {
                    {"barista", 1}, {"cook", 3}, {"intern", 7}};
            auto found = kNumbers.find(name);
            if (found == kNumbers.end()) {
                return false;
            }
            link.number = found->second;
            link.worker = name == "cook" ? &cook : nullptr;
            return true;
        };
        catalogue.Load(LoadUi(kCatalogue));
        // The items are made after Load, so the tests pass only if the catalogue keeps the names
        // from the document and looks the items up later.
        for (const char* name : {"floor1", "floor2"}) {
            auto item = std::make_unique<QCItem>();
            item->name = name;
            item->skin = "plain";
            item->effect = CreateEffect("skin");
            items[name] = std::move(item);
        }
    }
    void TearDown() override {
        // Without this the items and their effects would live until the fixture is destroyed, past
        // the teardown of the base fixture.
        items.clear();
        WidgetTest::TearDown();
    }

    // Passes the two skins in the order SetLevel takes them: the one for a bought entry, then the
    // one an item returns to.
    void Set(UpgradeRecord& record, uint8_t level) {
        catalogue.SetLevel(record, level, "gold", "plain");
    }
    // Finds an entry by object and name together, since neither is unique: cook has two entries
    // and "speed" has several. A missing entry fails the test but still needs something to return,
    // hence the first functional entry; that list must not be empty.
    UpgradeRecord& Entry(const std::string& object, const std::string& name) {
        for (auto* list : {&catalogue.Functional(), &catalogue.Visual()}) {
            for (auto& record : *list) {
                if (record->object == object && record->name == name) return *record;
            }
        }
        ADD_FAILURE() << object << "/" << name;
        return *catalogue.Functional().front();
    }
    // The calls "on_upgrade" (CallB) and "on_downgrade" (RenderPSFunc) made, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const auto& call : recorder.calls) {
            events.push_back(call.name == "CallB" ? "on_upgrade" : "on_downgrade");
        }
        return events;
    }

    UpgradeCatalogue catalogue;
    UpgradeLevels profile;
    UpgradeLevels survival;
    FakeWorker cook;
    std::map<std::string, std::unique_ptr<QCItem>> items;
};

// The expected numbers follow a pattern. Worker n has tidiness at n - 1 and speed at n + 5, so
// cook, number 3, gets 2 and 8. A visual entry fits 14 + 5 * (min_level - 1) plus an offset by
// object prefix: floor 0, worker_table 1, bar 2, decor 3, client_table 4. So floor_big at level 2
// gives 19 and client_table_round at level 3 gives 28, the last byte.
TEST_F(UpgradeCatalogueTest, EachEntryFindsItsByteOrNone) {
    struct Case {
        const char* object;
        const char* name;
        int slot;
    };
    const Case cases[] = {
            {"bonus", "money", 13},
            {"boss", "speed", 12},
            {"cook", "speed", 8}, // the third worker type
            {"cook", "tidiness", 2},
            {"barista", "tidiness", 0},
            {"intern", "speed", -1}, // a seventh worker type would land on byte 12
            {"ghost", "speed", -1},  // no worker parameters of that name
            {"boss", "shine", -1},
            {"floor_big", "marble", 19},
            {"floor_small", "tiles", 19},
            {"bar_long", "oak", 16},
            {"client_table_round", "glass", 28},
            {"worker_table_a", "steel", 15},
            {"decor_green", "plants", 27},
            {"floor_low", "low", -1},   // min_level 0 would land on a worker's speed byte
            {"floor_high", "high", -1}, // min_level 4 lies outside the 29 bytes
            {"lamp", "lamp", -1},
    };
    // Slots are null until ApplyUpgrades points them into a record. Café 1 is passed, yet entries
    // of cafés 2 and 3 are expected to have bytes too: the café does not decide who gets a slot.
    catalogue.ApplyUpgrades(profile, 1, "gold");
    for (const Case& c : cases) {
        const uint8_t* slot = Entry(c.object, c.name).slot;
        // The distance from the start of the array is the byte's index; -1 stands for an entry
        // without a slot.
        EXPECT_EQ(slot == nullptr ? -1 : static_cast<int>(slot - profile.levels), c.slot)
                << c.object << "/" << c.name;
    }
    EXPECT_EQ(Entry("cook", "speed").target, &cook);
    // The object element without a name is dropped at loading, while "gone" stays although no such
    // item exists.
    EXPECT_EQ(Entry("floor_big", "marble").itemNames,
              (std::vector<std::string>{"floor1", "gone", "floor2"}));
}

TEST_F(UpgradeCatalogueTest, LevelsReadThroughTheByteAndSharedBytesBuyTogether) {
    profile.levels[13] = 1;
    profile.levels[8] = 1;
    catalogue.ApplyUpgrades(profile, 2, "gold");
    EXPECT_EQ(catalogue.GetLevel("bonus", "money"), 1);
    EXPECT_EQ(catalogue.GetLevel("cook", "speed"), 1);
    EXPECT_EQ(catalogue.GetLevel("cook", "tidiness"), 0);
    // An unknown worker and an entry without a byte both read as level 0 instead of failing.
    EXPECT_EQ(catalogue.GetLevel("nobody", "speed"), 0);
    EXPECT_EQ(catalogue.GetLevel("floor_low", "low"), 0);

    // Marble and tiles both use byte 19, so buying one makes the other read as bought.
    Set(Entry("floor_big", "marble"), 1);
    EXPECT_EQ(profile.levels[19], 1);
    EXPECT_EQ(catalogue.GetLevel("floor_small", "tiles"), 1);
}

TEST_F(UpgradeCatalogueTest, BuyingAndReturningAVisualEntrySwapsSkinsAndTellsTheItems) {
    catalogue.ApplyUpgrades(profile, 2, "gold");
    UpgradeRecord& marble = Entry("floor_big", "marble");

    Set(marble, 1);
    EXPECT_EQ(items["floor1"]->skin, "gold");
    EXPECT_EQ(items["floor2"]->skin, "gold");
    // Two events for three names: "gone" has no item and is passed over.
    EXPECT_EQ(Events(), (std::vector<std::string>{"on_upgrade", "on_upgrade"}));

    // Forgets the purchase events, so that the next list holds only what returning the entry
    // sends.
    recorder.Clear();
    Set(marble, 0);
    EXPECT_EQ(profile.levels[19], 0);
    EXPECT_EQ(items["floor1"]->skin, "plain");
    EXPECT_EQ(Events(), (std::vector<std::string>{"on_downgrade", "on_downgrade"}));
}

TEST_F(UpgradeCatalogueTest, AWorkerEntryMakesItsWorkerReadItsLevelsAgain) {
    catalogue.ApplyUpgrades(profile, 1, "gold");
    Set(Entry("cook", "tidiness"), 1);
    EXPECT_EQ(profile.levels[2], 1);
    // Exactly one refresh, and it comes from SetLevel: the ApplyUpgrades call above must not have
    // told the worker anything.
    EXPECT_EQ(cook.refreshes, 1);
    EXPECT_EQ(cook.lastSkin, "");
    // Boss and bonus entries have no immediate action.
    Set(Entry("boss", "speed"), 1);
    EXPECT_EQ(cook.refreshes, 1);
    EXPECT_EQ(profile.levels[12], 1);
}

// Marble is for café 2 only (min_level and max_level are both 2). The rounds cover that café, the
// one below, the one above, and the right café with nothing bought.
TEST_F(UpgradeCatalogueTest, ApplyingPutsBoughtVisualEntriesOfThisCafeInTheUpgradeSkin) {
    struct Case {
        int cafe;
        uint8_t bought;
        const char* skin;
    };
    const Case cases[] = {{2, 1, "gold"}, {1, 1, "plain"}, {3, 1, "plain"}, {2, 0, "plain"}};
    for (const Case& c : cases) {
        // Reset each round, or the gold of the first round would still be there in the next.
        items["floor1"]->skin = "plain";
        profile.levels[19] = c.bought;
        catalogue.ApplyUpgrades(profile, c.cafe, "gold");
        // The plus sign turns the uint8_t into an int, so the message shows a number and not a
        // character.
        EXPECT_EQ(items["floor1"]->skin, c.skin) << "café " << c.cafe << " bought " << +c.bought;
    }
    // Applying sends no events; only buying and returning do.
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(UpgradeCatalogueTest, OffersAtMostFourUnboughtEntriesOfTheKindAndCafe) {
    std::vector<UpgradeRecord*> offered;
    // Reads the list by reference, so each call shows what the latest ListOffered left in it.
    auto names = [&offered] {
        std::vector<std::string> out;
        for (UpgradeRecord* record : offered) out.push_back(record->object + "/" + record->name);
        return out;
    };
    catalogue.ApplyUpgrades(profile, 2, "gold");
    // Five functional entries qualify in café 2, because barista/tidiness starts there. It comes
    // last in the document, so the limit of four cuts it off.
    EXPECT_EQ(catalogue.ListOffered(UPGRADE_FUNCTIONAL, 2, offered), 4);
    EXPECT_EQ(names(), (std::vector<std::string>{"bonus/money", "boss/speed", "cook/speed",
                                                 "cook/tidiness"}));

    // Bought entries and those of other cafés are left out; entries without a byte never come.
    profile.levels[12] = 1;
    profile.levels[8] = 1;
    // ApplyUpgrades is not called again: the slots still point into the profile, so the bytes just
    // set count at once. Barista is left out here because its range starts at 2.
    EXPECT_EQ(catalogue.ListOffered(UPGRADE_FUNCTIONAL, 1, offered), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"bonus/money", "cook/tidiness"}));

    // The entry "low" covers café 2 with its range 0 to 3 but has no byte, so only the two floors
    // remain.
    EXPECT_EQ(catalogue.ListOffered(UPGRADE_VISUAL, 2, offered), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"floor_big/marble", "floor_small/tiles"}));
    profile.levels[19] = 1;
    // One byte takes both floors off the offer.
    EXPECT_EQ(catalogue.ListOffered(UPGRADE_VISUAL, 2, offered), 0);
    EXPECT_EQ(catalogue.ListOffered(UPGRADE_NONE, 2, offered), 0);
    EXPECT_TRUE(offered.empty());
}

// Kind 1 is functional and 2 is visual. In survival the front of the pending list decides and is
// removed; the last argument, the day's own kind, is ignored. That is why each call passes a
// number differing from the kind it expects.
TEST_F(UpgradeCatalogueTest, SurvivalTakesOnePendingKindAtATime) {
    std::vector<int32_t> pending = {2, 1};
    EXPECT_EQ(UpgradeCatalogue::TakeOfferKind(true, pending, 1), UPGRADE_VISUAL);
    EXPECT_EQ(pending, (std::vector<int32_t>{1}));
    EXPECT_EQ(UpgradeCatalogue::TakeOfferKind(true, pending, 2), UPGRADE_FUNCTIONAL);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(UpgradeCatalogue::TakeOfferKind(true, pending, 2), UPGRADE_NONE);

    // A career day offers its own kind and leaves the pending kinds alone.
    pending = {1};
    EXPECT_EQ(UpgradeCatalogue::TakeOfferKind(false, pending, 2), UPGRADE_VISUAL);
    EXPECT_EQ(UpgradeCatalogue::TakeOfferKind(false, pending, 0), UPGRADE_NONE);
    EXPECT_EQ(pending.size(), 1u);
}

// The slots point into whichever record was applied last, so ApplyUpgrades must run on every
// change between career and survival. Otherwise purchases would land in the wrong record.
TEST_F(UpgradeCatalogueTest, ASurvivalChoiceChangesOnlyTheRunRecord) {
    profile.levels[13] = 1;
    catalogue.ApplyUpgrades(survival, 1, "gold");
    EXPECT_EQ(catalogue.GetLevel("bonus", "money"), 0);
    Set(Entry("boss", "speed"), 1);
    EXPECT_EQ(survival.levels[12], 1);
    EXPECT_EQ(profile.levels[12], 0);

    // Back in a career day the profile's levels count again.
    catalogue.ApplyUpgrades(profile, 1, "gold");
    EXPECT_EQ(catalogue.GetLevel("bonus", "money"), 1);
    EXPECT_EQ(catalogue.GetLevel("boss", "speed"), 0);
}

TEST_F(UpgradeCatalogueTest, DamagedDocumentsLeaveTheCatalogueAsItWas) {
    const size_t functional = catalogue.Functional().size();
    const size_t visual = catalogue.Visual().size();
    catalogue.Load(LoadUi(u"<root><upgrade><functional name=\"speed\""));
    catalogue.Load(XmlNode());
    EXPECT_EQ(catalogue.Functional().size(), functional);
    EXPECT_EQ(catalogue.Visual().size(), visual);

    // Wrong-typed or missing attributes read as 0 or empty: such entries are never offered.
    UpgradeCatalogue odd;
    odd.Load(LoadUi(u"<root><upgrade><functional name=\"money\" object=\"bonus\" "
                    u"min_level=\"one\" max_level=\"x\"/><functional/>"
                    u"<visual object=\"floor\"><object name=\"\"/></visual></upgrade></root>"));
    // An entry without attributes is still kept in the list, and the index 1 used below relies on
    // it.
    ASSERT_EQ(odd.Functional().size(), 2u);
    ASSERT_EQ(odd.Visual().size(), 1u);
    UpgradeLevels levels;
    odd.ApplyUpgrades(levels, 1, "gold");
    std::vector<UpgradeRecord*> offered;
    // An unreadable min_level and max_level give the range 0 to 0, which leaves out café 1.
    EXPECT_EQ(odd.ListOffered(UPGRADE_FUNCTIONAL, 1, offered), 0);
    EXPECT_EQ(odd.ListOffered(UPGRADE_VISUAL, 1, offered), 0);
    EXPECT_EQ(odd.Functional()[1]->slot, nullptr);
    // Nothing was ever resolved: levels read 0 and setting one writes nowhere.
    UpgradeCatalogue unresolved;
    unresolved.Load(LoadUi(kCatalogue));
    EXPECT_EQ(unresolved.GetLevel("bonus", "money"), 0);
    unresolved.SetLevel(*unresolved.Functional()[0], 1, "gold", "plain");
    EXPECT_EQ(unresolved.GetLevel("bonus", "money"), 0);
}

} // namespace
