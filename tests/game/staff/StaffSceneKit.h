#pragma once
// A small café for the boss and worker tests: the boss standing at a point named like the object
// it reaches (so a queued target is reached without walking), two workers ("worker1" the cook
// making "1000", "worker2" the baker making "0100") with their tables, material sources, a wash
// stand, a trash bin, a tray and a client place, on the scene engine with animation sets for
// every name the staff plays, and one client type "t1" for a client at "client_place1". The boss walks from "S" to the door (50 pixels to the right). Configuration: boss wash time 1.5 s and speed bonus 2; the cook
// works 10 s and loses 10 tidiness a second; the baker works 5 s and loses 50 a second.

#include <memory>
#include <string>
#include <vector>

#include "game/play/QCBoard_Game3.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "tests/engine/scene/SceneTestKit.h"

namespace stafftest {

std::vector<std::string>& PlayedSounds();

class StaffScene : public enginetest::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the café; `extraObjects` and `extraLevel` are added to the scene's and the level's
    // object lists. Activates every item and binds the staff.
    void LoadCafe(const std::u16string& extraObjects = u"", const std::u16string& extraLevel = u"");
    // Loads only the given scene and level objects (damaged scenes).
    void LoadObjects(const std::u16string& objects, const std::u16string& level);
    // The reach handshake as an arrival runs it: target test, boss test, then (when both agree)
    // the target's action and the boss's. The answer of the two tests.
    bool Reach(const std::string& target);
    // Play frames for the given seconds of game clock (10 ms each), advancing the clock.
    void Play(float seconds);
    QCWorker* Worker(const std::string& name) const;
    // The sounds played since the last call, then forgets them.
    std::vector<std::string> TakeSounds();
    // Buys a functional upgrade of the board's catalogue (boss speed, cook speed, cook tidiness).
    void BuyUpgrade(const std::string& object, const std::string& name);

    // The play board (no screens): chain bonus, freeze and speed countdowns, upgrades, tutorial.
    std::unique_ptr<QCBoard_Game3> board;

    QCBoss* boss = nullptr;
    QCWorker* cook = nullptr;
    QCWorker* baker = nullptr;
};

} // namespace stafftest
