// The chain mini-game: items sliding into the row, chains found and paid, clicks, the full row,
// the random type with its avoided type, the level's parameters and damaged ones.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/GameClock.h"
#include "framework/core/WidgetManager.h"
#include "game/play/QCMiniGame.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tests/engine/board/StubGameBoard.h"
#include "tests/engine/widgets/WidgetTestKit.h"
#include "tests/support/WaitUntil.h"

namespace {

using enginetest::WidgetTest;
using Type = QCMiniGame::ItemType;

// A "minigame" dialog 400 pixels wide with `trays` item buttons (30 wide) and `effects` effect
// elements.
std::u16string MiniGameUi(int trays = 16, int effects = 16, const std::u16string& extra = u"") {
    std::u16string ui = u"<root><element type=\"qcdialog\" name=\"minigame\" x=\"0\" y=\"0\" "
                        u"width=\"400\" height=\"100\" visible=\"true\">";
    for (int i = 0; i < trays; ++i) {
        std::string n = std::to_string(i);
        ui += u"<element type=\"qcbutton\" name=\"tray" + std::u16string(n.begin(), n.end()) +
              u"\" width=\"30\" height=\"30\" " + extra + u"/>";
    }
    for (int i = 0; i < effects; ++i) {
        std::string n = std::to_string(i);
        ui += u"<element type=\"qctext\" name=\"effect_ele" + std::u16string(n.begin(), n.end()) +
              u"\" width=\"50\" height=\"50\" " + extra + u"/>";
    }
    return ui + u"</element></root>";
}

class MiniGameTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        FrameSeconds = 0.01f;
        Make(MiniGameUi());
    }
    void TearDown() override {
        FrameSeconds = 0.0f;
        WidgetTest::TearDown();
    }
    void Make(const std::u16string& ui) {
        game = new QCMiniGame(nullptr, engine.get(), LoadUi(ui));
        Join(game);
        game->SetVisible(true);
        game->speed = 1000.0f; // 10 pixels a frame
        game->payChain = [this](int32_t type, int32_t count) { paid.emplace_back(type, count); };
        game->random = [this] {
            float r = draws.empty() ? 0.0f : draws.front();
            if (!draws.empty()) draws.pop_front();
            return r;
        };
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Update();
    }
    // Long enough for an item to cross the dialog and settle.
    void Settle() { Frames(60); }
    std::vector<int32_t> Types() const {
        std::vector<int32_t> types;
        for (const auto& item : game->Row()) types.push_back(item.type);
        return types;
    }
    QCCandyWidget* WidgetAt(size_t n) const { return game->Row()[n].widget; }
    // A level document whose "partparams" carries the given attributes.
    XmlNode Level(const std::u16string& attributes) {
        return LoadUi(u"<root><level><partparams " + attributes + u"/></level></root>")
                .selectSingleNode(u"level");
    }

    QCMiniGame* game = nullptr; // owned by the widget manager
    std::vector<std::pair<int32_t, int32_t>> paid;
    std::deque<float> draws;
};

using Paid = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(MiniGameTest, ClickingTheOddItemOutLetsTheRestChain) {
    for (Type t : {Type::Clean, Type::Clean, Type::Ice}) {
        game->AddItem(t, true, false);
        Settle();
    }
    game->AddItem(Type::Clean, true, false);
    Settle();
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(Types(), (std::vector<int32_t>{1, 1, 2, 1}));

    game->OnButtonClicked(reinterpret_cast<intptr_t>(WidgetAt(2)));
    EXPECT_EQ(Types(), (std::vector<int32_t>{1, 1, 1}));
    Settle();
    EXPECT_EQ(paid, (Paid{{Type::Clean, 1}}));
    EXPECT_TRUE(game->Row().empty());
    EXPECT_EQ(game->FreeItemWidgets(), 16u);
    EXPECT_EQ(game->FreeEffectElements(), 16u);
}

TEST_F(MiniGameTest, FiveEqualItemsSettlingTogetherPayOnceWithCountThree) {
    for (int i = 0; i < 5; ++i) game->AddItem(Type::Happy, true, false);
    Settle();
    Settle();
    EXPECT_EQ(paid, (Paid{{Type::Happy, 3}}));
}

TEST_F(MiniGameTest, OnlyRestingItemsChainAndTheFirstChainFromTheLeftIsTakenFirst) {
    for (Type t : {Type::Coin, Type::Coin, Type::Speed, Type::Speed}) {
        game->AddItem(t, true, false);
        Settle();
    }
    // A third speed item arrives: while it is on its way nothing chains; once it rests, the
    // three speed items pay and the two coins, two of a kind only, stay.
    game->AddItem(Type::Speed, true, false);
    Frames(3);
    EXPECT_TRUE(paid.empty()) << "a moving item is no part of a chain";
    Settle();
    EXPECT_EQ(paid, (Paid{{Type::Speed, 1}}));
    EXPECT_EQ(Types(), (std::vector<int32_t>{0, 0}));
}

TEST_F(MiniGameTest, AFullRowPushesTheLeftmostOutAndTakesItBackWhenThereIsRoom) {
    for (int i = 0; i < 16; ++i) game->AddItem(i % 2 == 0 ? Type::Ice : Type::Speed, true, false);
    Settle();
    QCCandyWidget* leftmost = WidgetAt(0);
    game->AddItem(Type::Coin, true, false);
    EXPECT_EQ(game->Row().size(), 16u);
    // The leftmost item's widget was hidden and went back to the pool, where the new item took
    // it.
    EXPECT_EQ(game->Row().back().widget, leftmost);
    EXPECT_EQ(game->PendingTypes(), (std::vector<int32_t>{Type::Ice}));
    EXPECT_EQ(game->Row().back().type, Type::Coin);

    Frames(1);
    EXPECT_EQ(game->PendingTypes().size(), 1u) << "no room yet";
    game->ClickItem(WidgetAt(5));
    Frames(1);
    EXPECT_TRUE(game->PendingTypes().empty());
    EXPECT_EQ(game->Row().front().type, Type::Ice);
    EXPECT_LT(game->Row().front().widget->x, QCMiniGame::FIRST_TARGET);
    EXPECT_TRUE(game->Row().front().widget->visible);
}

TEST_F(MiniGameTest, TheRandomTypeSkipsTheAvoidedTypeAndWalksTheOthersInOrder) {
    game->LoadParams(Level(u"speed=\"1000\" bonus0101=\"1\" bonus0201=\"1\" bonus0301=\"1\" "
                           u"bonus0401=\"1\" bonus0501=\"0\""));
    struct Case {
        std::vector<int32_t> row; // types already in the row
        float r;
        int32_t expected;
    };
    const Case cases[] = {
            {{}, 0.0f, Type::Coin},  // r 0 takes the first type with any weight
            {{}, 0.25f, Type::Coin}, // exactly used up by the first weight
            {{}, 0.26f, Type::Clean},
            {{}, 1.0f, Type::Happy},          // r 1 is reachable
            {{Type::Ice}, 0.6f, Type::Happy}, // one item: its type is avoided
            {{Type::Coin}, 0.1f, Type::Clean},
            {{Type::Coin, Type::Coin}, 0.3f, Type::Ice},
            {{Type::Coin, Type::Clean}, 0.1f, Type::Coin}, // last two differ: nothing avoided
            {{Type::Happy}, 1.0f, Type::Coin}, // 0.75 drawable: the walk wraps to the front
            {{Type::Happy}, 0.9f, Type::Coin},
            {{Type::Coin}, 0.75f, Type::Happy}, // used up exactly by the last drawable type
    };
    for (const Case& c : cases) {
        game->Clear();
        for (int32_t t : c.row) game->AddItem(t, true, false);
        draws = {c.r};
        game->AddRandomItem(0);
        ASSERT_EQ(game->Row().size(), c.row.size() + 1) << "r " << c.r;
        EXPECT_EQ(game->Row().back().type, c.expected) << "r " << c.r;
    }
}

TEST_F(MiniGameTest, ASingleWeightedTypeIsAlwaysDrawnUnlessItIsAvoided) {
    game->LoadParams(Level(u"speed=\"100\" bonus0101=\"1\""));
    const auto* weights = game->StepWeights(0);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ((*weights)[0], 1.0f);
    for (float r : {0.0f, 0.5f, 1.0f}) {
        game->Clear();
        draws = {r};
        game->AddRandomItem(0);
        EXPECT_EQ(Types(), (std::vector<int32_t>{Type::Coin}));
        // The coin is now avoided: nothing comes.
        draws = {r};
        game->AddRandomItem(0);
        EXPECT_EQ(game->Row().size(), 1u);
    }
    // Stages without weights and stage numbers outside 0 to 39 add nothing.
    for (int step : {1, 39, 40, -1}) {
        game->Clear();
        game->AddRandomItem(step);
        EXPECT_TRUE(game->Row().empty()) << step;
    }
}

TEST_F(MiniGameTest, WeightsAreNormalisedPerStage) {
    game->LoadParams(Level(u"bonus0140=\"1\" bonus0540=\"3\" bonus0202=\"2\""));
    EXPECT_FLOAT_EQ((*game->StepWeights(39))[0], 0.25f);
    EXPECT_FLOAT_EQ((*game->StepWeights(39))[4], 0.75f);
    EXPECT_FLOAT_EQ((*game->StepWeights(1))[1], 1.0f);
    EXPECT_EQ(game->speed, 0.0f);
}

TEST_F(MiniGameTest, ADamagedOrMissingLevelGivesNoWeightsAndLeavesTheRowToTheLevelStart) {
    // The parameters are read on the level-loading thread: the row and its widgets, which the
    // main thread draws meanwhile, are left as they are (the level's start empties the row).
    game->AddItem(Type::Coin, true, false);
    QCCandyWidget* shown = WidgetAt(0);
    const int shownX = shown->x;
    game->LoadParams(LoadUi(u"<root><level><partparams bonus0101=\"1\""));
    ASSERT_EQ(game->Row().size(), 1u);
    EXPECT_TRUE(shown->visible);
    EXPECT_EQ(shown->x, shownX);
    game->Clear();
    game->LoadParams(Level(u"speed=\"fast\" bonus0101=\"heavy\""));
    EXPECT_EQ(game->speed, 0.0f);
    game->AddRandomItem(0);
    game->LoadParams(XmlNode());
    game->AddRandomItem(0);
    EXPECT_TRUE(game->Row().empty());
    ASSERT_NE(game->StepWeights(0), nullptr);
}

TEST_F(MiniGameTest, BelowOneHundredPixelsASecondItemsNeverMove) {
    // At 100 updates a second the step is trunc(speed / 100) whole pixels: 99 gives 0.
    game->speed = 99.0f;
    game->AddItem(Type::Coin, true, false);
    Frames(500);
    EXPECT_EQ(WidgetAt(0)->x, 400);
    game->speed = 100.0f;
    Frames(1);
    EXPECT_EQ(WidgetAt(0)->x, 399);
}

TEST_F(MiniGameTest, TheRowWaitsWhileALevelLoadsOnItsThread) {
    // The loading thread sets the row up for its level; the main thread's updates leave it alone
    // until the board has taken the level over.
    game->AddItem(Type::Coin, true, false);
    enginetest::StubGameBoard board;
    board.holdLoad = true;
    board.StartLevel(1, false);
    ASSERT_TRUE(tovina::test::WaitUntil([&] { return board.loadStarted.load(); }, 30));
    Frames(5);
    EXPECT_EQ(WidgetAt(0)->x, 400);
    board.holdLoad = false;
    ASSERT_TRUE(tovina::test::WaitUntil([&] { return board.loadReturned.load(); }, 30));
    board.OnLevelLoaded();
    FrameSeconds = 0.01f; // the level's start set the clock back
    Frames(1);
    EXPECT_EQ(WidgetAt(0)->x, 390);
}

TEST_F(MiniGameTest, ADisabledItemCannotBeClickedUntilEnabled) {
    game->AddItem(Type::Clean, false, false);
    game->AddItem(Type::Coin, false, false);
    Settle();
    Tick();
    auto click = [this](QCCandyWidget* widget) {
        int x = 0;
        int y = 0;
        widget->GetScreenPosition(x, y);
        auto& wm = *engine->widgetManager;
        wm.HandleMouseMove(x + 5, y + 5);
        wm.HandleMouseDown(x + 5, y + 5, 1);
        wm.HandleMouseUp(x + 5, y + 5, 1);
        Tick();
    };
    click(WidgetAt(0));
    EXPECT_EQ(game->Row().size(), 2u);
    game->EnableItem(0);
    game->EnableItem(7); // no such item: nothing happens
    click(WidgetAt(1));
    EXPECT_EQ(game->Row().size(), 2u) << "the second item is still disabled";
    click(WidgetAt(0));
    EXPECT_EQ(Types(), (std::vector<int32_t>{Type::Coin}));
    // A widget of no item does nothing.
    game->ClickItem(game);
    EXPECT_EQ(game->Row().size(), 1u);
}

TEST_F(MiniGameTest, ClearEmptiesTheRowAndThePendingTypes) {
    for (int i = 0; i < 17; ++i) game->AddItem(i % 2 == 0 ? Type::Ice : Type::Coin, true, false);
    ASSERT_EQ(game->PendingTypes().size(), 1u);
    game->Clear();
    EXPECT_TRUE(game->Row().empty());
    EXPECT_TRUE(game->PendingTypes().empty());
    EXPECT_EQ(game->FreeItemWidgets(), 16u);
    Frames(1);
    EXPECT_TRUE(game->Row().empty());
}

TEST_F(MiniGameTest, ClearHidesItemsStillLeavingThroughTheirEffect) {
    // Without effects a clicked or chained item stays where its leaving effect would hide it, as
    // one does whose effect was cut short by the end of the day.
    game->AddItem(Type::Coin, true, false);
    QCCandyWidget* clicked = WidgetAt(0);
    game->ClickItem(clicked);
    for (int i = 0; i < 3; ++i) game->AddItem(Type::Ice, true, false);
    Settle();
    ASSERT_EQ(paid, (Paid{{Type::Ice, 1}}));
    ASSERT_TRUE(clicked->visible);
    game->Clear();
    for (const auto& [name, child] : game->NamedChildren()) {
        EXPECT_FALSE(child->visible) << name;
    }
}

TEST_F(MiniGameTest, WithTooFewWidgetsAddingDoesNothing) {
    Make(MiniGameUi(2, 1));
    game->AddItem(Type::Coin, true, false);
    game->AddItem(Type::Coin, true, false);
    EXPECT_EQ(game->Row().size(), 1u);
    game->AddItem(7, true, false); // no such type
    EXPECT_EQ(game->Row().size(), 1u);
}

TEST_F(MiniGameTest, ItemsLeaveWithTheEffectEventOfTheirReason) {
    // "onclick" calls CallB, "onchain" RenderPSFunc, the effect element's "onchainice" Either.
    std::string effects = enginetest::WriteXml(
            "minigame/effect.xml",
            u"<effects><effect name=\"leave\"><messages>"
            u"<message name=\"onclick\" command=\"call\" timer_id=\"CallB\"/>"
            u"<message name=\"onchain\" command=\"call\" timer_id=\"RenderPSFunc\"/>"
            u"<message name=\"onchainice\" command=\"call\" timer_id=\"Either\"/>"
            u"</messages></effect></effects>");
    FreeEffectDefinitions();
    ASSERT_TRUE(LoadEffectDefinitions(effects.c_str()));
    Make(MiniGameUi(16, 16, u"effect=\"leave\""));
    auto names = [this] {
        std::vector<std::string> out;
        for (const auto& call : recorder.calls) out.push_back(call.name);
        recorder.Clear();
        return out;
    };
    game->AddItem(Type::Coin, true, false);
    game->ClickItem(WidgetAt(0));
    EXPECT_EQ(names(), (std::vector<std::string>{"CallB"}));

    for (int i = 0; i < 3; ++i) game->AddItem(Type::Ice, true, false);
    Settle();
    EXPECT_EQ(paid, (Paid{{Type::Ice, 1}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"RenderPSFunc", "Either", "RenderPSFunc", "Either",
                                                 "RenderPSFunc", "Either"}));

    // Taken away (cleared, pushed out): hidden, without an event.
    game->AddItem(Type::Coin, true, false);
    QCCandyWidget* widget = WidgetAt(0);
    game->Clear();
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(widget->visible);
}

} // namespace
