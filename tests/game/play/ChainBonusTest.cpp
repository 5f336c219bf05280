// The rush chain bonus: which action fires which stage, what a pause or a reset does, the popup
// only over an object, and the configuration read from a document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "game/play/QCBonus.h"
#include "platform/msxml/DOMDocument.h"

namespace {

// What a firing stage handed to its outputs: the stage index, and the popup amount (or -1 when no
// popup was shown).
struct Fired {
    int stage;
    int popup;
    bool operator==(const Fired&) const = default;
};

class ChainBonus : public ::testing::Test {
protected:
    void Load(const std::u16string& config) {
        document = std::make_unique<XmlDocument>();
        ASSERT_TRUE(document->loadXML(u"<root>" + config + u"</root>"));
        bonus.LoadConfig(document->selectSingleNode(u"root"), nullptr);
        bonus.showPopup = [this](QCItem*, int amount, const std::u16string&) {
            lastPopup = amount;
        };
        bonus.feedMiniGame = [this](int stage) {
            fired.push_back({stage, lastPopup});
            lastPopup = -1;
        };
    }
    // One chain action over an object (any address: the popup only passes it on); the stage it
    // fired, or -1.
    int Act(QCItem* object = reinterpret_cast<QCItem*>(&objectStandIn)) {
        const size_t before = fired.size();
        bonus.HandleEvent(BONUS_CHAIN_ACTION, object);
        return fired.size() > before ? fired.back().stage : -1;
    }

    std::unique_ptr<XmlDocument> document;
    QCBonus bonus;
    std::vector<Fired> fired;
    int lastPopup = -1;
    static inline int objectStandIn = 0;
};

const char16_t* const kThreeStages = u"<bonus_config rush_timeout=\"2\">"
                                     u"<bonus_stages action=\"3\" bonus=\"10\"/>"
                                     u"<bonus_stages action=\"6\" bonus=\"20\"/>"
                                     u"<bonus_stages action=\"10\" bonus=\"30\"/>"
                                     u"</bonus_config>";

TEST_F(ChainBonus, EachActionFiresTheStageReachedLast) {
    Load(kThreeStages);
    // Action n (1-based) → the stage it fires.
    const int expected[] = {-1, -1, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
    for (int i = 0; i < 12; ++i) {
        bonus.Update(1.0f);
        EXPECT_EQ(Act(), expected[i]) << "action " << i + 1;
    }
    EXPECT_EQ(bonus.ChainCount(), 12);
}

TEST_F(ChainBonus, APauseOfTheTimeoutOrAResetStartsOver) {
    struct Case {
        const char* name;
        void (*breakChain)(QCBonus&);
    };
    const Case cases[] = {
            {"pause of the timeout", [](QCBonus& b) { b.Update(2.0f); }},
            {"two shorter frames", [](QCBonus& b) { b.Update(1.5f), b.Update(0.5f); }},
            {"reset event", [](QCBonus& b) { b.HandleEvent(BONUS_RESET, nullptr); }},
    };
    for (const Case& c : cases) {
        Load(kThreeStages);
        for (int i = 0; i < 4; ++i) Act();
        ASSERT_NE(bonus.CurrentStage(), nullptr);
        c.breakChain(bonus);
        EXPECT_EQ(bonus.ChainCount(), 0) << c.name;
        EXPECT_EQ(bonus.CurrentStage(), nullptr) << c.name;
        EXPECT_EQ(Act(), -1) << c.name;
        EXPECT_EQ(Act(), -1) << c.name;
        EXPECT_EQ(Act(), 0) << c.name;
    }
}

TEST_F(ChainBonus, AFrameShorterThanTheTimeoutKeepsTheChain) {
    Load(kThreeStages);
    Act();
    Act();
    bonus.Update(1.99f);
    EXPECT_EQ(Act(), 0);
}

TEST_F(ChainBonus, ATimeoutOfZeroLetsOnlyFirstActionStagesFire) {
    Load(u"<bonus_config rush_timeout=\"0\"><bonus_stages action=\"1\" bonus=\"5\"/>"
         u"<bonus_stages action=\"2\" bonus=\"7\"/></bonus_config>");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Act(), 0);
        bonus.Update(0.0f); // even a paused frame reaches the timeout of 0
    }
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(ChainBonus, StagesOfEqualOrZeroActionAndOtherEventKinds) {
    Load(u"<bonus_config rush_timeout=\"5\"><bonus_stages action=\"0\" bonus=\"1\"/>"
         u"<bonus_stages action=\"2\" bonus=\"2\"/><bonus_stages action=\"2\" bonus=\"3\"/>"
         u"</bonus_config>");
    bonus.HandleEvent(7, nullptr);
    EXPECT_EQ(bonus.ChainCount(), 0);
    EXPECT_EQ(Act(), -1); // action 0 is never reached
    EXPECT_EQ(Act(), 1);  // the first of the two stages of action 2
    EXPECT_EQ(fired.back(), (Fired{1, 2}));
}

TEST_F(ChainBonus, AnActionWithoutAnObjectFeedsTheMiniGameWithoutAPopup) {
    Load(kThreeStages);
    Act(nullptr);
    Act(nullptr);
    Act(nullptr);
    Act();
    EXPECT_EQ(fired, (std::vector<Fired>{{0, -1}, {0, 10}}));
}

TEST_F(ChainBonus, ConfigurationDefaultsAndAMissingSection) {
    Load(u"<bonus_config><bonus_stages/><bonus_stages action=\"4\"/></bonus_config>");
    ASSERT_EQ(bonus.Stages().size(), 2u);
    EXPECT_EQ(bonus.Stages()[0].action, 0);
    EXPECT_EQ(bonus.Stages()[0].bonus, 0);
    EXPECT_EQ(bonus.Stages()[1].index, 1);
    EXPECT_TRUE(bonus.Stages()[1].text.empty());
    EXPECT_EQ(bonus.RushTimeout(), 0.0f);

    // A later configuration without "bonus_config" empties the stages, keeps the timeout.
    Load(kThreeStages);
    Load(u"<other/>");
    EXPECT_TRUE(bonus.Stages().empty());
    EXPECT_EQ(bonus.RushTimeout(), 2.0f);
    EXPECT_EQ(Act(), -1);
}

} // namespace
