// The draw order of a whole scene's parts as the items register them: lines, a part ordered with
// a part of another item, a walker's moving parts, overlays, "held_items" left out, and the parts
// that are not drawn (outside the scene, in a cycle) reported in the debugger log by item and part.
#include <gtest/gtest.h>

#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/ZOrderManager.h"
#include "tests/engine/scene/SceneTestKit.h"

using namespace enginetest;

namespace {

class Walker : public QCItem {
public:
    bool IsMovable() const override { return true; }
};

class SceneOrder : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SetItemClass("boss", [] { return std::unique_ptr<QCItem>(std::make_unique<Walker>()); });
        ZOrderManagerInstance = &manager;
    }
    void TearDown() override {
        ZOrderManagerInstance = nullptr;
        SceneTest::TearDown();
    }
    std::vector<std::string> DrawOrder() {
        std::vector<std::string> labels;
        for (ZOrderedPart* part : manager.GetDrawList(true)) labels.push_back(part->OrderLabel());
        return labels;
    }
    // A part element with a horizontal order line at y from x0 to x1.
    static std::u16string Line(const char* part, int x0, int x1, int y, const char* extra = "") {
        auto n = [](int v) { return Wide(std::to_string(v)); };
        return u"<part name=\"" + Wide(part) + u"\" order0_x=\"" + n(x0) + u"\" order0_y=\"" +
               n(y) + u"\" order1_x=\"" + n((x0 + x1) / 2) + u"\" order1_y=\"" + n(y) +
               u"\" order2_x=\"" + n(x1) + u"\" order2_y=\"" + n(y) + u"\" " + Wide(extra) + u"/>";
    }
    static std::u16string Wide(const std::string& text) {
        return std::u16string(text.begin(), text.end());
    }

    ZOrderManager manager;
};

TEST_F(SceneOrder, PartsOfAllItemsFollowTheirLinesParentsAndWalkers) {
    LoadScene(u"<root><objects>"
              u"<object class=\"item\" name=\"floor\">" +
                      Line("floor", 50, 350, 400) +
                      u"</object>"
                      u"<object class=\"item\" name=\"counter\">" +
                      Line("counter", 100, 300, 200) +
                      u"<part name=\"sign\" zover=\"1\" order0_x=\"5\"/></object>"
                      u"<object class=\"item\" name=\"cup\"><part name=\"cup\" "
                      u"parent_z=\"counter:counter\"/></object>"
                      u"<object class=\"boss\" name=\"boss\">" +
                      Line("body", 150, 250, 300) + Line("held_items", 150, 250, 300) +
                      u"</object>"
                      u"</objects></root>",
              u"<level><objects><object name=\"floor\"/><object name=\"counter\"/>"
              u"<object name=\"cup\"/><object name=\"boss\"/></objects></level>");
    RegisterItemsZOrder();
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"counter:counter", "cup:cup", "boss:body",
                                                     "floor:floor", "counter:sign"}));
}

TEST_F(SceneOrder, PartsOutsideTheSceneAndPartsInACycleAreReportedByItemAndPart) {
    // "hook" lies above "bar" on the left and below it on the right.
    LoadScene(u"<root><objects>"
              u"<object class=\"item\" name=\"far\">" +
                      Line("far", 700, 900, 100) +
                      u"</object>"
                      u"<object class=\"item\" name=\"hook\"><part name=\"hook\" order0_x=\"0\" "
                      u"order0_y=\"100\" order1_x=\"50\" order1_y=\"100\" order2_x=\"100\" "
                      u"order2_y=\"300\"/></object>"
                      u"<object class=\"item\" name=\"bar\">" +
                      Line("bar", 0, 100, 200) +
                      u"</object>"
                      u"<object class=\"item\" name=\"rug\">" +
                      Line("rug", 300, 500, 500) +
                      u"</object>"
                      u"</objects></root>",
              u"<level><objects><object name=\"far\"/><object name=\"hook\"/>"
              u"<object name=\"bar\"/><object name=\"rug\"/></objects></level>");
    RegisterItemsZOrder();
    EXPECT_EQ(DrawOrder(), std::vector<std::string>{"rug:rug"});
    EXPECT_TRUE(Logged("Part outside the scene (no zorder): <far:far>"));
    EXPECT_TRUE(Logged("Part in a cycle of the z-order (not drawn): <hook:hook>"));
    EXPECT_TRUE(Logged("Part in a cycle of the z-order (not drawn): <bar:bar>"));
}

} // namespace
