// The pick-up objects and the money popups: trays, the trash bin and periodic items with their
// state machines, and the popup pool of the scene's "bonus" item.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItemPart.h"
#include "game/cafe/QCItemBonus.h"
#include "game/cafe/QCPeriodItem.h"
#include "game/cafe/QCTrash.h"
#include "game/cafe/QCTray.h"
#include "tests/game/cafe/CafeSceneKit.h"

namespace {

using cafetest::CafeSceneTest;
using cafetest::SentEvent;

// The "thing" attribute becomes the item's held product. The popup item has two "cash" parts, so
// two money popups can show at once, and its parts carry the "watch" effect so that their events
// are recorded. The payer's own "cash" and "bonus" parts are markers that say where a popup
// appears; the waiter has none.
const std::u16string kScene =
        u"<object class=\"boss\" name=\"boss\"/>"
        u"<object class=\"item\" name=\"waiter\"/>"
        u"<object class=\"tray\" name=\"material01\" thing=\"1000\"><part name=\"body\"/></object>"
        u"<object class=\"trash_bin\" name=\"trash_bin\"><part name=\"body\"/></object>"
        u"<object class=\"period_item\" name=\"cake\" thing=\"0010\"><part name=\"body\"/></object>"
        u"<object class=\"item_bonus\" name=\"bonus\" pos_x=\"3\">"
        u"<part name=\"cash\" effect=\"watch\"/><part name=\"cash\" effect=\"watch\"/>"
        u"<part name=\"bonus\" effect=\"watch\"/></object>"
        u"<object class=\"item\" name=\"payer\" pos_x=\"100\" pos_y=\"200\" offs_x=\"1\">"
        u"<part name=\"cash\" offs_x=\"10\" offs_y=\"-20\" scale_point_x=\"7\"/>"
        u"<part name=\"bonus\" offs_x=\"4\"/></object>";

class PickupObjects : public CafeSceneTest {
protected:
    void SetUp() override {
        CafeSceneTest::SetUp();
        // The second "cake" entry is a deliberate duplicate: with 9 s in force, the wait checks
        // below would fail.
        LoadConfig(cafetest::CafeConfig(
                u"<period_items><period_item name=\"cake\" timeout_min=\"1\" timeout_max=\"2\"/>"
                u"<period_item name=\"cake\" timeout_min=\"9\" timeout_max=\"9\"/>"
                u"</period_items>"));
        StartScene(kScene);
    }
    // Null when the name is unknown or the item has another type.
    template <typename T>
    T* Item(const std::string& name) {
        return dynamic_cast<T*>(FindItem(name));
    }
    // Plays a visit in its two steps: the call with true may refuse, and the call with false
    // follows only after a yes.
    bool Reach(QCItem* target) {
        if (!target->Interact(Boss(), true, nullptr)) {
            return false;
        }
        target->Interact(Boss(), false, nullptr);
        return true;
    }
    // Narrows character by character, which is enough for the ASCII texts used here.
    std::string Text(const QCItemPart* part) {
        return std::string(part->text.begin(), part->text.end());
    }
};

TEST_F(PickupObjects, TrayHoldsItsThingAndServesOnlyTheBoss) {
    auto* tray = Item<QCTray>("material01");
    EXPECT_EQ(tray->held, "1000");
    EXPECT_EQ(tray->currentAnim, "idle");
    EXPECT_TRUE(Reach(tray));
    // The waiter is a plain item, so it is refused where the boss was accepted a line earlier.
    EXPECT_FALSE(tray->Interact(FindItem("waiter"), true, nullptr));
}

TEST_F(PickupObjects, TrashBinTakesFromABossWithSomethingInHand) {
    auto* trash = Item<QCTrash>("trash_bin");
    EXPECT_FALSE(Reach(trash)) << "empty hands";
    // A product in the second hand alone is enough.
    Boss()->SetHands("", "0100");
    ASSERT_TRUE(Reach(trash));
    EXPECT_EQ(trash->currentAnim, "activation");
    EXPECT_EQ(trash->activated, 1);
    // The "activation" strip lasts two frames of 10 ms, so after three it has ended.
    Frames(3);
    EXPECT_EQ(trash->currentAnim, "idle") << "back to idle when the throw has played";
    EXPECT_EQ(trash->activated, 0);
    // The waiter gets a product first, so that the refusal cannot come from an empty hand.
    FindItem("waiter")->held = "1000";
    EXPECT_FALSE(trash->Interact(FindItem("waiter"), true, nullptr)) << "only the boss";
}

TEST_F(PickupObjects, PeriodicItemWaitsGetsReadyAndStartsAgainWhenTaken) {
    auto* cake = Item<QCPeriodItem>("cake");
    ASSERT_NE(cake->periodParams, nullptr);
    EXPECT_FLOAT_EQ(cake->periodParams->timeoutMax, 2.0f) << "the first entry of a name keeps it";
    EXPECT_EQ(cake->held, "0010");
    EXPECT_EQ(cake->state, PeriodState::Waiting);
    EXPECT_EQ(cake->currentAnim, "idle");
    // The wait is picked between 1 and 2 s, so the test reads it instead of assuming a value.
    const float wait = cake->wait.Remaining();
    EXPECT_GE(wait, 1.0f);
    EXPECT_LE(wait, 2.0f);
    // Stops 50 ms short, and the 100 ms further down end 50 ms past the wait. With a wait of 1.5 s
    // that is 145 frames, still waiting, then 155, ready. Rounding to whole frames shifts this by
    // a few milliseconds at most, well inside the margin.
    Seconds(wait - 0.05f);
    EXPECT_EQ(cake->state, PeriodState::Waiting);
    EXPECT_FALSE(Reach(cake)) << "not ready";
    Seconds(0.1f);
    EXPECT_EQ(cake->state, PeriodState::Ready);
    Frames(3);
    EXPECT_EQ(cake->currentAnim, "ready");

    Boss()->SetHands("1000", "0100");
    EXPECT_FALSE(Reach(cake)) << "no free hand";
    Boss()->SetHands("1000", "");
    ASSERT_TRUE(Reach(cake));
    // The new wait starts at the moment of taking, while "deactivation" is still playing.
    EXPECT_EQ(cake->state, PeriodState::Waiting);
    EXPECT_EQ(cake->currentAnim, "deactivation");
    EXPECT_GE(cake->wait.Remaining(), 1.0f) << "a new wait";
    Frames(3);
    EXPECT_EQ(cake->currentAnim, "idle");
    // Both hands are free now, so only the running wait can be the cause of the refusal.
    Boss()->SetHands("", "");
    EXPECT_FALSE(Reach(cake));
}

TEST_F(PickupObjects, MoneyPopupsTakeFreePartsOverThePayer) {
    auto* popups = Item<QCItemBonus>("bonus");
    QCItem* payer = FindItem("payer");
    QCItemPart* first = popups->FindPart("cash", 0);
    QCItemPart* second = popups->FindPart("cash", 1);
    EXPECT_EQ(Text(first), "$");
    EXPECT_FALSE(first->visible);

    popups->ShowPopup(PopupKind::Money, payer, 0, u"");
    EXPECT_FALSE(first->visible) << "an amount of 0 shows nothing";
    popups->ShowPopup(PopupKind::Money, payer, 25, u"");
    popups->ShowPopup(PopupKind::Money, payer, -25, u"");
    // Both "cash" parts are showing by now, so this popup is dropped and neither text changes.
    popups->ShowPopup(PopupKind::Money, payer, 7, u"");
    EXPECT_TRUE(first->visible);
    EXPECT_TRUE(second->visible);
    EXPECT_EQ(Text(first), "$+25");
    EXPECT_EQ(Text(second), "$-25");
    // Payer position 100, payer offset 1 and marker offset 10 make 111; the popup item's own pos_x
    // of 3 does not enter. Vertically 200 - 20 makes 180.
    EXPECT_EQ(first->offsX, 100 + 1 + 10);
    EXPECT_EQ(first->offsY, 200 - 20);
    EXPECT_EQ(first->scalePoint.x, 7);
    // The sign picks the event: +25 sends "on_cash", -25 sends "on_penalty". Both parts are named
    // "cash", so the owners read the same.
    EXPECT_EQ(TakeEvents(),
              (std::vector<SentEvent>{{"bonus:cash", "on_cash"}, {"bonus:cash", "on_penalty"}}))
            << "the third popup finds no free part";
    // A part that hid itself is used again.
    first->SetVisible(false);
    popups->ShowPopup(PopupKind::Money, payer, 7, u"");
    EXPECT_EQ(Text(first), "$+7");
}

TEST_F(PickupObjects, BonusPopupShowsItsText) {
    auto* popups = Item<QCItemBonus>("bonus");
    popups->ShowPopup(PopupKind::Bonus, FindItem("payer"), 1, u"Rush!");
    QCItemPart* part = popups->FindPart("bonus", 0);
    EXPECT_TRUE(part->visible);
    EXPECT_EQ(Text(part), "Rush!");
    // The "bonus" marker is used here instead of the "cash" one: 100 + 1 + 4 = 105.
    EXPECT_EQ(part->offsX, 100 + 1 + 4);
    EXPECT_EQ(TakeEvents(), (std::vector<SentEvent>{{"bonus:bonus", "on_bonus"}}));
    popups->ShowPopup(PopupKind::Bonus, FindItem("waiter"), 1, u"x");
    EXPECT_TRUE(TakeEvents().empty()) << "an item without a marker gets no popup";
    // A popup without a payer is ignored, with no event sent.
    popups->ShowPopup(PopupKind::Money, nullptr, 5, u"");
    EXPECT_TRUE(TakeEvents().empty());
}

// Needs no scene. The sign stands after the dollar character and is written for gains too, so 25
// gives "$+25".
TEST(MoneyPopupText, SignedAmounts) {
    EXPECT_EQ(MoneyPopupText(25), u"$+25");
    EXPECT_EQ(MoneyPopupText(-25), u"$-25");
    EXPECT_EQ(MoneyPopupText(1), u"$+1");
}

} // namespace
