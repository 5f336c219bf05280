// A level's overrides of worker and boss values: the values present replace the configured ones
// while the level is loaded, the start tidiness takes 100 when the level names none, a name
// without a record is skipped, a record named twice keeps what was configured, and unloading the
// level puts every configured value back.
#include <gtest/gtest.h>

#include <string>

#include "engine/board/PersonDef.h"
#include "game/play/QCBoard_Game3.h"
#include "game/staff/PersParams.h"
#include "game/staff/WorkerParams.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

const char16_t* const kStaff =
        u"<perses><pers name=\"boss\" move_speed=\"120\"/></perses>"
        u"<workers><worker name=\"cook\" work_time=\"4\" tidiness_up=\"1\" tidiness_down=\"2\"/>"
        u"<worker name=\"barista\" work_time=\"6\" tidiness_up=\"3\" tidiness_down=\"5\"/>"
        u"</workers>";

struct WorkerValues {
    float workTime, tidinessUp, tidinessDown, startTidiness;
};

WorkerValues ValuesOf(const std::string& name) {
    const WorkerParams* p = FindWorkerParams(name, nullptr);
    return p ? WorkerValues{p->workTime, p->tidinessUp, p->tidinessDown, p->startTidiness}
             : WorkerValues{-1, -1, -1, -1};
}

void ExpectValues(const std::string& name, WorkerValues expected) {
    const WorkerValues v = ValuesOf(name);
    EXPECT_EQ(v.workTime, expected.workTime) << name;
    EXPECT_EQ(v.tidinessUp, expected.tidinessUp) << name;
    EXPECT_EQ(v.tidinessDown, expected.tidinessDown) << name;
    EXPECT_EQ(v.startTidiness, expected.startTidiness) << name;
}

class LevelOverrides : public ::testing::Test {
protected:
    void SetUp() override { kit.WriteConfig(kStaff); }
    void StartLevel(int level, const std::u16string& body, const std::u16string& attributes = u"") {
        kit.WriteLevel(level, false, LevelDocument(body, attributes));
        kit.StartDay(level);
    }
    float BossSpeed() {
        const PersonDef* boss = FindPersonDef("boss");
        return boss != nullptr ? boss->moveSpeed : -1.0f;
    }
    CafeDayKit kit;
};

TEST_F(LevelOverrides, ValuesPresentReplaceTheConfiguredOnesUntilTheLevelUnloads) {
    StartLevel(2,
               u"<override_workers><worker name=\"cook\" work_time=\"9\" tidiness_down=\"0.5\" "
               u"worker_start_stamina=\"40\"/><worker name=\"nobody\" work_time=\"1\"/>"
               u"</override_workers>",
               u" override_boss_speed=\"200\"");
    ExpectValues("cook", {9, 1, 0.5f, 40});
    ExpectValues("barista", {6, 3, 5, 100});
    EXPECT_EQ(FindWorkerParams("cook", nullptr)->overridden, 1);
    EXPECT_EQ(BossSpeed(), 200.0f);

    // The next level has no overrides: everything configured is back, the start tidiness stays.
    StartLevel(3, u"");
    ExpectValues("cook", {4, 1, 2, 40});
    EXPECT_EQ(FindWorkerParams("cook", nullptr)->overridden, 0);
    EXPECT_EQ(BossSpeed(), 120.0f);
}

TEST_F(LevelOverrides, StartTidinessAndARecordNamedTwice) {
    struct Case {
        const char* name;
        const char16_t* overrides;
        WorkerValues during;
    };
    const Case cases[] = {
            {"start tidiness named",
             u"<worker name=\"cook\" worker_start_stamina=\"10\"/>",
             {4, 1, 2, 10}},
            {"start tidiness not named: 100",
             u"<worker name=\"cook\" work_time=\"2\"/>",
             {2, 1, 2, 100}},
            {"named twice",
             u"<worker name=\"cook\" work_time=\"9\"/>"
             u"<worker name=\"cook\" work_time=\"11\" tidiness_up=\"7\"/>",
             {11, 7, 2, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartLevel(2, u"<override_workers>" + std::u16string(c.overrides) + u"</override_workers>");
        ExpectValues("cook", c.during);
        // Unloaded: the configured values are back (the start tidiness is not restored).
        StartLevel(3, u"");
        ExpectValues("cook", {4, 1, 2, c.during.startTidiness});
    }
}

TEST_F(LevelOverrides, DamagedOverridesChangeOnlyWhatTheyCanSay) {
    StartLevel(2,
               u"<override_workers><worker work_time=\"9\"/><worker name=\"\"/>"
               u"<worker name=\"cook\" work_time=\"fast\"/></override_workers>"
               u"<override_clients><client name=\"anyone\" client_patience_speed=\"3\"/>"
               u"</override_clients>",
               u" override_boss_speed=\"quick\"");
    // A number of no digits reads as 0; the rest stays.
    ExpectValues("cook", {0, 1, 2, 100});
    ExpectValues("barista", {6, 3, 5, 100});
    EXPECT_EQ(BossSpeed(), 0.0f);
    StartLevel(3, u"");
    ExpectValues("cook", {4, 1, 2, 100});
    EXPECT_EQ(BossSpeed(), 120.0f);
}

TEST_F(LevelOverrides, ABossSpeedWithoutABossChangesNothing) {
    kit.WriteConfig(u"<perses><pers name=\"cat\" move_speed=\"5\"/></perses>");
    StartLevel(2, u"", u" override_boss_speed=\"50\"");
    EXPECT_EQ(FindPersonDef("boss"), nullptr);
    EXPECT_EQ(FindPersonDef("cat")->moveSpeed, 5.0f);
    StartLevel(3, u"");
    EXPECT_EQ(FindPersonDef("cat")->moveSpeed, 5.0f);
}

} // namespace
