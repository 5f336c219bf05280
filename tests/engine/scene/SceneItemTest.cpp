// Scene items loaded from a scene document through the class table: parts, skins, orientation
// and mirroring, the level settings, activation, idle animations, delayed events, named objects,
// and documents or animation sets that are damaged.
#include <gtest/gtest.h>

#include "engine/effects/QCEffect.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/QCPickItem.h"
#include "engine/scene/ZOrderManager.h"
#include "framework/render/Graphics.h"
#include "tests/engine/scene/SceneTestKit.h"

using namespace enginetest;

namespace {

// A walker of the tests: moving parts, and the events it was sent.
class TestWalker : public QCItem {
public:
    bool IsMovable() const override { return true; }
    // Keeps the codes in the order of delivery, so a test can check which events arrived, how
    // often, and which came last.
    void OnEvent(int code) override { events.push_back(code); }
    std::vector<int> events;
};

// Matches what SetItemClass takes: a function that hands over ownership of a new item as its base
// type. Tests cast the found item back to TestWalker to reach its events.
std::unique_ptr<QCItem> CreateTestWalker() { return std::make_unique<TestWalker>(); }

// Set by the callback given to SetNamedItem. It does not own the item: the registry does, so the
// pointer is stale once the items are deleted, and SetUp sets it back to null before each test.
QCItem* publishedBoss = nullptr;

class SceneItems : public SceneTest {
protected:
    // The base set-up must run first: it enters the scratch folder, where the sets saved below
    // have to land for the parts to find them.
    void SetUp() override {
        SceneTest::SetUp();
        publishedBoss = nullptr;
        ASSERT_TRUE(SetItemClass("boss", CreateTestWalker));
        // One "boss" is the object name and the other the class. Both must match before the
        // callback runs, so an object named "boss" of class "item" never reaches it.
        SetNamedItem("boss", "boss", [](QCItem* item) { publishedBoss = item; });
        // The only animation is the one for skin "silver" and orientation "tl": part "lamp", then
        // "silver", "tl" and "idle". A lamp that kept its gold skin or the "m" of "mtl" would find
        // nothing to play.
        SaveTestSet("lamp", {SheetAnimation("lampsilvertlidle", 4, 10, 0)});
        // The body has both "idle" and "walk", the head below only "idle", so one call can switch
        // one part and leave the other. The walk takes frames 4 to 7 of the same sheet as the
        // idle.
        SaveTestSet("body", {SheetAnimation("bodyidle", 4, 10, 0),
                             SheetAnimation("bodywalk", 4, 10, 0, "images\\sheet.png", 4)});
        SaveTestSet("head", {SheetAnimation("headidle", 2, 10, 0)});
        SaveTestSet("checkmark", {SheetAnimation("checkmarkidle", 2, 10, 0)});
    }
};

// One scene with four objects, each taking another way through loading: a mirrored lamp with a
// skin exchange, a published walker, an object of an unknown class, and a pickable with two parts
// of one name. The boss's level node sits inside a group, so settings must be found below the top
// level too.
TEST_F(SceneItems, ASceneLoadsThroughTheClassTableWithPartsSkinsAndMirroring) {
    LoadScene(u"<root><objects>"
              u"<object class=\"item\" name=\"lamp\" orient=\"mtl\" pos_x=\"300\" pos_y=\"40\" "
              u"offs_x=\"5\" offs_y=\"-5\"><part name=\"lamp\" offs_x=\"1\" offs_y=\"2\">"
              u"<exchange_skin from=\"gold\" to=\"silver\"/></part></object>"
              u"<object class=\"boss\" name=\"boss\" pos_x=\"50\" pos_y=\"60\">"
              u"<part name=\"body\"/><part name=\"head\" offs_y=\"-10\"/><part name=\"wig\"/>"
              u"</object>"
              u"<object class=\"nosuch\" name=\"ghost\"><part name=\"body\"/></object>"
              u"<object class=\"pickable\" name=\"table\" orient=\"br\">"
              u"<part name=\"checkmark\"/><part name=\"checkmark\"/></object>"
              u"</objects></root>",
              u"<level><objects><object name=\"lamp\" skin=\"gold\" anim=\"idle\"/>"
              u"<group><object name=\"boss\" anim=\"idle\"/></group>"
              u"<object name=\"table\" anim=\"idle\"/></objects></level>");

    // Four objects are given and the ghost is dropped whole, its part included.
    ASSERT_EQ(Items().items.size(), 3u);
    EXPECT_EQ(FindItem("ghost"), nullptr);
    EXPECT_TRUE(Logged("Object <ghost> skipped: no class <nosuch>"));

    QCItem* lamp = FindItem("lamp");
    ASSERT_NE(lamp, nullptr);
    QCItemPart* shade = lamp->FindPart("lamp", 0);
    ASSERT_NE(shade, nullptr);
    // The item keeps the skin the level gave it; the exchange applies to the part alone, which
    // turns gold into silver for its own animation names.
    EXPECT_EQ(lamp->skin, "gold");
    EXPECT_EQ(shade->skin, "silver");
    // "mtl" is split in two: the "m" becomes the mirror flag and only "tl" goes into the animation
    // name.
    EXPECT_EQ(shade->orientation, "tl");
    EXPECT_TRUE(shade->mirror);
    EXPECT_EQ(shade->FullName("idle"), "lampsilvertlidle");
    EXPECT_EQ(lamp->currentAnim, "idle");
    EXPECT_EQ(shade->Player()->State(), AnmPlayerState::Playing);
    // Item position, item offset and part offset add up: 300 + 5 + 1 = 306 and 40 - 5 + 2 = 37.
    EXPECT_EQ(lamp->GetScreenPos(Dovra::IntPoint(shade->offsX, shade->offsY)),
              Dovra::IntPoint(306, 37));
    EXPECT_EQ(engine->loads["images\\sheet.png"], 1) << "frame images load once";

    auto* boss = dynamic_cast<TestWalker*>(FindItem("boss"));
    ASSERT_NE(boss, nullptr);
    // The callback received the very object that the registry finds by name, not a second
    // instance.
    EXPECT_EQ(publishedBoss, boss);
    ASSERT_EQ(boss->parts.size(), 3u);
    EXPECT_EQ(boss->parts[0]->FullName("idle"), "bodyidle");
    EXPECT_EQ(boss->partParams.count, 3);
    // Addresses are compared, not values: the table points into the parts and the item, so a write
    // through it changes them directly. The parts must therefore stay where they are as long as
    // the table is in use.
    EXPECT_EQ(boss->partParams.blocks[1].alpha, &boss->parts[1]->alpha);
    EXPECT_EQ(boss->partParams.activeFlag, &boss->active);
    // A part whose set cannot be loaded stays in the list and in the parameter table, but has no
    // player. Code that walks the parts has to check Player() for null.
    EXPECT_EQ(boss->parts[2]->Player(), nullptr) << "no set for the wig";
    EXPECT_TRUE(Logged("Animation set of part <boss:wig> not loaded"));

    auto* table = dynamic_cast<QCPickItem*>(FindItem("table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(FindPickItem("table"), table);
    EXPECT_EQ(table->FindPart("checkmark", 0)->FullName("idle"), "checkmarkidle")
            << "a checkmark's names leave the orientation out";
    // The second argument counts only parts of the given name, from 0. With two checkmarks, 0 and
    // 1 exist and 2 gives null.
    EXPECT_EQ(table->FindPart("checkmark", 1), table->parts[1].get());
    EXPECT_EQ(table->FindPart("checkmark", 2), nullptr);
    for (QCItem* item : {lamp, static_cast<QCItem*>(boss), static_cast<QCItem*>(table)}) {
        EXPECT_TRUE(item->active) << item->name;
    }
}

// Three objects share one name. Lookup by name and publishing follow different rules: lookup takes
// the first object of that name, publishing the first that also has the registered class.
TEST_F(SceneItems, NamedObjectsArePublishedOnlyFromTheirClassAndOnlyOnce) {
    LoadScene(u"<root><objects>"
              u"<object class=\"item\" name=\"boss\"/>"
              u"<object class=\"boss\" name=\"boss\"/>"
              u"<object class=\"boss\" name=\"boss\"/>"
              u"</objects></root>",
              u"<level><objects><object name=\"boss\"/></objects></level>");
    ASSERT_EQ(Items().items.size(), 3u);
    EXPECT_EQ(FindItem("boss"), Items().items[0].get()) << "the first keeps the name";
    EXPECT_EQ(publishedBoss, Items().items[1].get()) << "the first made by the class";
    EXPECT_NE(dynamic_cast<TestWalker*>(publishedBoss), nullptr);
    EXPECT_TRUE(Logged("Object <boss> of class <item> is not published"));
    EXPECT_TRUE(Logged("Object <boss> is not published again"));
    // The single level node named "boss" applies to each item of that name, not just to the one
    // FindItem returns.
    for (auto& item : Items().items) EXPECT_TRUE(item->active) << "all three are in the level";
}

// An item takes part in the level only if the level document has a node of its name and that node
// does not ask for a stop. The last name holds a double quote, so finding its node must not depend
// on names being free of quotes.
TEST_F(SceneItems, LevelSettingsHideItemsWithoutANodeAndStopThoseThatAskForIt) {
    LoadScene(u"<root><objects>"
              u"<object class=\"item\" name=\"shown\"><part name=\"body\"/></object>"
              u"<object class=\"item\" name=\"stopped\"><part name=\"body\"/></object>"
              u"<object class=\"item\" name=\"absent\"><part name=\"body\"/></object>"
              u"<object class=\"item\" name=\"we&quot;ird\"><part name=\"body\"/></object>"
              u"</objects></root>",
              u"<level><objects><object name=\"shown\"/><object name=\"stopped\" stop=\"1\"/>"
              u"<object name='we\"ird'/></objects></level>");
    // Activation comes after the settings and must leave inactive items hidden; the table below
    // checks the state after both steps.
    ActivateItems();
    struct Case {
        const char* name;
        bool active;
        bool visible;
    };
    for (Case c : {Case{"shown", true, true}, Case{"stopped", false, false},
                   Case{"absent", false, false}, Case{"we\"ird", true, true}}) {
        QCItem* item = FindItem(c.name);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->active, c.active) << c.name;
        EXPECT_EQ(item->visible, c.visible) << c.name;
        // The delay is 5 frames of 10 ms and 10 frames are run, so on an updated item the event is
        // long past. One still pending shows that the item's timer did not move at all.
        item->PostDelayedEvent(0.05f, 7);
    }
    Frames(10);
    EXPECT_FALSE(FindItem("shown")->HasPendingEvent());
    EXPECT_TRUE(FindItem("stopped")->HasPendingEvent()) << "never updated";
    EXPECT_TRUE(FindItem("absent")->HasPendingEvent());
}

// The effect "appear" answers the show message and "quiet" does not. Items and parts with "appear"
// are left hidden for the effect to bring in; those with "quiet", or with no usable effect, become
// visible at once.
TEST_F(SceneItems, ActivationShowsItemsUnlessTheirEffectTakesTheShow) {
    LoadScene(u"<root><objects>"
              u"<object class=\"item\" name=\"plain\" effect=\"quiet\"><part name=\"body\"/>"
              u"<part name=\"head\" effect=\"appear\"/></object>"
              u"<object class=\"item\" name=\"fading\" effect=\"appear\"><part name=\"body\"/>"
              u"</object>"
              u"<object class=\"item\" name=\"unknown\" effect=\"nosuch\"/>"
              u"</objects></root>",
              u"<level><objects><object name=\"plain\"/><object name=\"fading\"/>"
              u"<object name=\"unknown\"/></objects></level>");
    QCItem* plain = FindItem("plain");
    QCItem* fading = FindItem("fading");
    // Both parts are hidden by hand first, so a visible part afterwards can only be the work of
    // the activation.
    plain->parts[0]->visible = false;
    plain->parts[1]->visible = false;
    // Drops the calls recorded while loading, so that the check for recorded calls below speaks of
    // the activation alone.
    recorder.Clear();
    ActivateItems();
    EXPECT_TRUE(plain->visible);
    EXPECT_TRUE(plain->parts[0]->visible) << "no effect: the part shows itself";
    EXPECT_FALSE(plain->parts[1]->visible) << "its effect took the show";
    EXPECT_FALSE(fading->visible) << "its effect took the show";
    EXPECT_FALSE(recorder.calls.empty());
    // An effect name without a definition leaves the item without an effect, and it then shows
    // itself like any plain item.
    EXPECT_EQ(FindItem("unknown")->Effect(), nullptr);
    EXPECT_TRUE(FindItem("unknown")->visible);
    EXPECT_EQ(fading->Effect()->GetParam(EffectParamId::PartTable), &fading->partParams);
    EXPECT_EQ(fading->Effect()->Owner(), static_cast<QCIEffect*>(fading));
}

TEST_F(SceneItems, AnIdleAnimationHoldsWaitsAndGoesOnWithAVariantFromWhereItHeld) {
    // Part "idler" plus "idle01" and "idle02" gives two numbered variants of "idle". Each has 10
    // frames at 10 fps and so lasts 1 s, which makes frame 3 start at 0.3 s whichever variant is
    // picked.
    SaveTestSet("idler", {SheetAnimation("idleridle01", 10, 10, 0),
                          SheetAnimation("idleridle02", 10, 10, 0, "images\\big.png")});
    LoadScene(u"<root><objects><object class=\"item\" name=\"cat\"><part name=\"idler\"/>"
              u"</object></objects></root>",
              u"<level><objects><object name=\"cat\"/></objects></level>");
    ActivateItems();
    QCItem* cat = FindItem("cat");
    AnmPlayer* player = cat->parts[0]->Player();
    cat->SetIdleAnim("idle", 3, 0.2f, 0.2f);
    cat->PlayAnim("idle", false);
    EXPECT_EQ(player->StopFrame(), 3);

    // Plays to the stop frame, holds one frame later in time, waits 0.2 s, goes on from there.
    int frame = 0;
    // The frame counter lives outside the lambda, so each call returns the total since the start
    // and two results can be subtracted. The limit of 400 frames per call ends the loop if the
    // state never comes; the checks on the count then fail instead of the test hanging.
    auto runUntil = [&](int state) {
        for (int i = 0; i < 400 && player->State() != state; ++i, ++frame) Frames(1);
        return frame;
    };
    // Frame 3 starts at 3 / 10 fps = 0.3 s, which is 30 frames of 10 ms, and the hold is seen one
    // frame later.
    EXPECT_EQ(runUntil(AnmPlayerState::Held), 31);
    EXPECT_EQ(player->FrameIndex(), 3);
    EXPECT_TRUE(cat->idleArmed);
    EXPECT_EQ(cat->idleAnim, "idle");
    const int resumedAt = runUntil(AnmPlayerState::Playing);
    // The hold lasts 0.2 s of 10 ms frames and its first 10 ms pass in the frame that held, so 19
    // more frames follow; the float sum of the steps reaches 0.2 s on the 19th.
    EXPECT_EQ(resumedAt - 31, 19);
    EXPECT_FALSE(cat->idleArmed);
    // 0.4 s is the end of frame 3 at 10 fps: the variant starts right after the held frame, not
    // again from 0.
    EXPECT_NEAR(player->Timer()->Time(), 0.4, 1e-6);
    EXPECT_EQ(player->StopFrame(), 3) << "set again for the next round";
    // The next round holds after the wrap, at 0.3 s of the next second.
    const int heldAgain = runUntil(AnmPlayerState::Held);
    // From 0.4 s to the wrap at 1.0 s is 0.6 s, and on to 0.3 s makes 0.9 s, or 90 frames. One
    // frame either way is allowed for the rounding of the summed float steps.
    EXPECT_NEAR(heldAgain - resumedAt, 90, 1);

    // The entry is removed while the player is held. The stop frame goes back to -1, meaning none,
    // but the player is not set going again.
    cat->RemoveIdleAnim("idle");
    EXPECT_EQ(player->StopFrame(), -1);
    EXPECT_TRUE(cat->idleArmed) << "armed without an entry: nothing happens";
    // 100 frames are 1 s, five times the wait used above, so a restart that was still pending
    // would have shown by now.
    Frames(100);
    EXPECT_EQ(player->State(), AnmPlayerState::Held);
}

TEST_F(SceneItems, ADelayedEventFallsDueOnceInTheFrameItsTimerRunsOut) {
    LoadScene(u"<root><objects><object class=\"boss\" name=\"boss\"/></objects></root>",
              u"<level><objects><object name=\"boss\"/></objects></level>");
    ActivateItems();
    auto* boss = static_cast<TestWalker*>(FindItem("boss"));
    boss->PostDelayedEvent(0.5f, QCItem::EVENT_TARGET_REACHED);
    int dueAt = -1;
    // Runs on past the due frame, to 60, so that an event sent twice would show up in the list
    // compared below.
    for (int i = 1; i <= 60; ++i) {
        Frames(1);
        if (dueAt < 0 && !boss->events.empty()) dueAt = i;
    }
    EXPECT_EQ(boss->events, std::vector<int>{QCItem::EVENT_TARGET_REACHED});
    // 0.5 s is 50 frames of 10 ms; the float sum of the steps may need one more.
    EXPECT_GE(dueAt, 50);
    EXPECT_LE(dueAt, 51);
    EXPECT_FALSE(boss->HasPendingEvent());
    // The second post overwrites the first before a frame has run. After 25 frames, 0.25 s, both
    // delays are over, yet only code 2 has arrived: with the event from above that makes two in
    // the list.
    boss->PostDelayedEvent(0.1f, 1);
    boss->PostDelayedEvent(0.2f, 2);
    Frames(25);
    EXPECT_EQ(boss->events.back(), 2) << "a new event replaces the pending one";
    EXPECT_EQ(boss->events.size(), 2u);
}

// An animation counts as known to the item when at least one of its parts has it. The item then
// takes the name, and parts without it go on with what they were playing.
TEST_F(SceneItems, PlayingAnAnimationSwitchesOnlyThePartsThatHaveIt) {
    LoadScene(u"<root><objects><object class=\"item\" name=\"guy\"><part name=\"body\"/>"
              u"<part name=\"head\"/></object></objects></root>",
              u"<level><objects><object name=\"guy\" anim=\"idle\"/></objects></level>");
    QCItem* guy = FindItem("guy");
    guy->PlayAnim("walk", false);
    EXPECT_EQ(guy->currentAnim, "walk");
    EXPECT_EQ(guy->parts[0]->currentAnim, "walk");
    EXPECT_EQ(guy->parts[1]->currentAnim, "idle");
    EXPECT_EQ(guy->parts[1]->Player()->State(), AnmPlayerState::Playing);
    // No part has this one, so the item's current name stays "walk".
    guy->PlayAnim("nosuch", false);
    EXPECT_EQ(guy->currentAnim, "walk");
    float longest = 0.0f;
    // The length reported is that of the longest part: the body has 4 frames at 10 fps, 0.4 s, the
    // head 2 frames, 0.2 s. The failed call after it must not change the current animation.
    EXPECT_TRUE(guy->RefreshAnim("idle", &longest));
    EXPECT_FLOAT_EQ(longest, 0.4f);
    EXPECT_FALSE(guy->RefreshAnim("nosuch", &longest));
    EXPECT_EQ(guy->currentAnim, "idle");
}

TEST_F(SceneItems, OrientationsWithTheMirrorPrefix) {
    LoadScene(u"<root><objects><object class=\"item\" name=\"guy\"><part name=\"body\"/>"
              u"<part name=\"checkmark\"/></object></objects></root>",
              u"<level><objects><object name=\"guy\"/></objects></level>");
    QCItemPart* body = FindItem("guy")->parts[0].get();
    struct Case {
        const char* given;
        const char* stored;
        bool mirror;
    };
    // The cases run on one part in this order, and the mirror flag carries over between them. The
    // empty string expects true because "mbr" set the flag just before it; "mx" is stored whole,
    // since its "m" is not taken as a prefix.
    for (Case c : {Case{"mtl", "tl", true}, Case{"r", "r", false}, Case{"mbr", "br", true},
                   Case{"", "", true}, Case{"mx", "mx", true}, Case{"mr", "r", true}}) {
        body->SetOrientation(c.given, false);
        EXPECT_EQ(body->orientation, c.stored) << c.given;
        EXPECT_EQ(body->mirror, c.mirror) << c.given;
    }
    // The empty orientation is tried after both states of the flag, since the table above reaches
    // it only with the mirror on.
    body->SetOrientation("r", false);
    body->SetOrientation("", false);
    EXPECT_FALSE(body->mirror) << "an empty orientation keeps the mirror";
    body->SetOrientation("mtl", false);
    body->SetOrientation("", false);
    EXPECT_TRUE(body->mirror);
}

TEST_F(SceneItems, DamagedScenesAndSetsAreSkippedWithALogLineAndNeverCrash) {
    std::vector<AnmSourceAnimation> good = {SheetAnimation("brokenidle", 2, 10, 0)};
    std::vector<uint8_t> bytes = WriteAnmSet(good);
    // The first byte alone is changed; that is enough for the whole set to be refused, as the log
    // line checked below shows.
    bytes[0] = 'X';
    WriteBytes(ScratchFile("anm/broken.anm"), std::string(bytes.begin(), bytes.end()));
    std::vector<uint8_t> outside = WriteAnmSet(good);
    outside[16] = 0xFF; // the records pointer points past the blob
    WriteBytes(ScratchFile("anm/outside.anm"), std::string(outside.begin(), outside.end()));
    // This set is well formed; only the picture it names is never written by the test.
    SaveTestSet("noimage", {SheetAnimation("noimageidle", 2, 10, 0, "images\\missing.png")});
    // More parts than the effect parameter table has blocks. The item keeps all 20, while the
    // table stops at MAX_BLOCKS, so later parts cannot be reached through it.
    std::u16string manyParts;
    for (int i = 0; i < 20; ++i) manyParts += u"<part name=\"body\"/>";
    LoadScene(u"<root><objects>"
              u"<object class=\"item\" name=\"a\" pos_x=\"x\" pos_y=\"99999999999\" "
              u"effect=\"\"><part name=\"broken\"/><part name=\"outside\"/>"
              u"<part name=\"noimage\" parent_z=\"nocolon\"/><part/>"
              u"<part name=\"..\\..\\body\" parent_z=\"a:\"/></object>"
              u"<object/>"
              u"<object class=\"\" name=\"\"/>"
              u"<object class=\"item\"><part name=\"body\" order0_x=\"-5\"/></object>"
              u"<object class=\"item\" name=\"many\">" +
                      manyParts +
                      u"</object>"
                      u"<object class=\"pickable\" name=\"p\" rgn=\"1 2 three 4\">"
                      u"<picks pick=\"p\"/><select_block pair_item=\"p\"/></object>"
                      u"</objects></root>",
              u"<level><objects><object name=\"a\" anim=\"idle\"/><object name=\"\"/>"
              u"<object name=\"many\" anim=\"idle\" skin=\"" +
                      std::u16string(300, u'k') + u"\"/><object name=\"p\"/></objects></level>");
    EXPECT_TRUE(Logged("Animation set of part <a:broken> not loaded"));
    EXPECT_TRUE(Logged("Animation set of part <a:outside> not loaded"));
    EXPECT_TRUE(Logged("Object <> skipped: no class <>"));
    QCItem* many = FindItem("many");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->parts.size(), 20u);
    EXPECT_EQ(many->partParams.count, ItemPartParamTable::MAX_BLOCKS);

    // The manager lives on this test's stack. The global pointer must be in place before the items
    // register their parts, and is set back to null at the end, after the items are unloaded.
    ZOrderManager manager;
    ZOrderManagerInstance = &manager;
    RegisterItemsZOrder();
    ActivateItems();
    auto canvas = Canvas(800, 600);
    Dovra::Graphics g(canvas.get());
    // Updates, orders and draws 30 frames, 0.3 s, which takes the 0.2 s animations past their end
    // at least once. The draw list is built anew each frame, and its entries can be cast because
    // only item parts were registered.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        for (ZOrderedPart* part : manager.GetDrawList(true))
            static_cast<QCItemPart*>(part)->Draw(g);
    }
    auto* p = FindPickItem("p");
    ASSERT_NE(p, nullptr);
    // Reading "1 2 three 4" stops at the first word that is not a number, which leaves the one
    // point (1, 2). A single point encloses no area, so even a hit exactly on it misses.
    EXPECT_EQ(p->regionPoints.size(), 1u);
    EXPECT_FALSE(p->HitTest(Dovra::IntPoint(1, 2)));
    UnloadLevelItems();
    ZOrderManagerInstance = nullptr;
}

} // namespace
