#pragma once
// Small café scenes for the tests of the clients, the pick-up objects and the status displays:
// the scene engine of the engine tests (no window), the game's play board built without screens
// (money, lives, bonuses), a fake boss
// whose two hands the test sets, animation sets for every part name the scenes use (so played
// animations are recorded as the parts' current animations), the effect events sent to items
// and parts recorded by name, and play frames of 10 ms on the game clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/scene/QCItem.h"
#include "game/cafe/ProductHands.h"
#include "game/cafe/QIStatSrc.h"
#include "game/play/QCBoard_Game3.h"
#include "tests/engine/scene/SceneTestKit.h"

namespace cafetest {

// A boss with two hands and nothing else (class key "boss").
class FakeBoss : public QCItem, public QIProductHands {
public:
    const std::string& GetFirstItem() const override { return held; }
    const std::string& GetSecondItem() const override { return second; }
    void SetFirstItem(const std::string& product) override { held = product; }
    void SetSecondItem(const std::string& product) override { second = product; }
    void SetHands(const std::string& first, const std::string& secondHand) {
        held = first;
        second = secondHand;
    }
    std::string second;
};

// A worker as its status displays see it (class key "worker"): the test sets what it answers.
class FakeWorker : public QCItem, public QIStatSrc {
public:
    bool HasStatus() const override { return status; }
    bool IsBusy() const override { return false; }
    bool GetStatValue(float& value) const override {
        value = tidiness;
        return active;
    }
    bool GetBubbleContent(std::string& text) const override {
        text = content;
        return !content.empty();
    }
    bool GetBubbleStyle(std::string& text) const override {
        text = style;
        return true;
    }
    bool GetProduct(std::string& text) const override {
        text = "tea";
        return true;
    }
    StatBands GetStatBands() const override { return StatBands{60.0f, 30.0f, 20.0f}; }
    float GetWorkProgress() const override { return progress; }

    bool status = false;
    float tidiness = 100.0f;
    std::string content;
    std::string style = "worker";
    float progress = -1.0f;
};

// An effect event an item or a part received: the owner's name and the event.
struct SentEvent {
    std::string owner;
    std::string event;
    bool operator==(const SentEvent&) const = default;
};

// A "clients" section with levels g 60, y 30, r 15, scandal effect 10, scandal bubble 2 s, and
// the client type "t1": patience speed 10/s, decision 1 s, eating 2 s, money 30/20/10, loss 25,
// scandal level 20, scandal timeout 5 s, bonus patience 5. `extra` goes inside "root".
std::u16string CafeConfig(const std::u16string& extra = u"");

class CafeSceneTest : public enginetest::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads the game configuration's clients and periodic items.
    void LoadConfig(const std::u16string& config);
    // Loads the scene's objects, applies a level that names every object (plus `levelExtra`
    // inside "objects"), and activates them.
    void StartScene(const std::u16string& objects);
    // Advances the game clock and updates every active item, `count` times.
    void Frames(int count);
    // Frames until the clock has moved on by `seconds` (rounded to whole frames).
    void Seconds(float seconds);
    FakeBoss* Boss() const;
    // The events recorded since the last call, then forgets them.
    std::vector<SentEvent> TakeEvents();
    // The sounds played since the last call, then forgets them.
    std::vector<std::string> TakeSounds();

    std::unique_ptr<QCBoard_Game3> board;
};

} // namespace cafetest
