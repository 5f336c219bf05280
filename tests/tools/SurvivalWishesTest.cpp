// What the clients of each survival café wish, drawn as the game draws them: the level of the
// build's archives loaded into the engine's event queue, and a thousand clients taken from each
// of its stages with the engine's generator. The first wishes vary, as the validator's rule asks,
// and they come as often as the rule reckons from the templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/board/LevelEvent.h"
#include "engine/board/LevelEventQueue.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/Threads.h"
#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/LevelTable.h"
#include "tools/cafegen/WishRules.h"

namespace {

constexpr int kClientsPerStage = 1000;

class SurvivalWishes : public toolstest::SampleArchivesTest {
protected:
    void SetUp() override {
        SampleArchivesTest::SetUp();
        win32::CoInitialize(nullptr);
    }
    void TearDown() override {
        queue_.Clear();
        LevelEventPool::FreeAll();
        win32::CoUninitialize();
    }

    // The survival level of `cafe` in the queue, as the play board loads it.
    void LoadSurvival(int cafe) {
        const Bytes* bytes = files_->Find("cfg\\e" + std::to_string(cafe) + ".xml");
        ASSERT_NE(bytes, nullptr);
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes->size(); i += 2) {
            text.push_back(static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
        }
        ASSERT_TRUE(XmlCreateDocument(document_));
        ASSERT_TRUE(document_->loadXML(text));
        queue_.Clear();
        queue_.mode = LevelEventQueue::MODE_GENERATED;
        queue_.Load(document_->selectSingleNode(u"level"));
        ASSERT_FALSE(queue_.Stages().empty());
    }

    // The orders of the pending client once it is due, used by the game without keeping it; the
    // next client is drawn from the current stage.
    std::vector<std::string> TakeClient() {
        queue_.levelTime = std::max(queue_.levelTime, queue_.Events().back()->time);
        const LevelEvent* event = queue_.PeekDueEvent();
        EXPECT_EQ(event->type, "client");
        std::vector<std::string> orders = event->orderNames;
        queue_.TakeEvent();
        return orders;
    }

    std::unique_ptr<XmlDocument> document_;
    LevelEventQueue queue_;
};

TEST_F(SurvivalWishes, AThousandClientsOfEachStageStartWithThreeWishesOrMoreNoneForHalf) {
    for (int cafe = 1; cafe <= 3; ++cafe) {
        LoadSurvival(cafe);
        win32::srand(static_cast<unsigned>(cafe));
        for (size_t stage = 0; stage < queue_.Stages().size(); ++stage) {
            SCOPED_TRACE("survival café " + std::to_string(cafe) + ", stage " +
                         std::to_string(stage + 1));
            // The client drawn before the stage (at the load, or before the stage changed) is
            // left out.
            TakeClient();
            std::map<std::string, int> firsts;
            int wishless = 0;
            for (int i = 0; i < kClientsPerStage; ++i) {
                int wishes = 0;
                std::string first;
                for (const std::string& order : TakeClient()) {
                    if (order != "sit") {
                        first = first.empty() ? order : first;
                        ++wishes;
                    }
                }
                EXPECT_LE(wishes, kMostSurvivalWishes);
                // Only a draw of exactly 0 walks no order list.
                wishless += wishes == 0 ? 1 : 0;
                if (wishes > 0) {
                    ++firsts[first];
                }
            }
            EXPECT_LE(wishless, 2);
            EXPECT_GE(firsts.size(), 3u);
            // What the validator's rule reckons: each template's first wishes, weighted by how
            // often the stage draws the template.
            const EventStage& drawing = queue_.Stages()[stage];
            std::map<std::string, double> reckoned;
            for (const TimePointTemplate& entry : drawing.templates) {
                ASSERT_NE(entry.orderTemplate, nullptr);
                for (const auto& [wish, share] : WishRules::FirstWishShares(*entry.orderTemplate)) {
                    reckoned[wish] += share * entry.prob / drawing.totalWeight;
                }
            }
            EXPECT_EQ(firsts.size(), reckoned.size());
            for (const auto& [wish, count] : firsts) {
                SCOPED_TRACE(wish);
                EXPECT_LE(count, kClientsPerStage / 2);
                // Four standard errors of a share drawn a thousand times.
                EXPECT_NEAR(count / double(kClientsPerStage), reckoned[wish], 0.065);
            }
            queue_.NextStage();
        }
    }
}

} // namespace
