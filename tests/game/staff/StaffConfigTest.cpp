// The staff's configuration: the persons parameters of the boss and the worker types with their
// settings, read from the game configuration's root.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/XmlAccess.h"
#include "game/staff/PersParams.h"
#include "game/staff/WorkerParams.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace {

// The loaders fill tables that outlive a test, so the fixture empties them in TearDown; otherwise
// a look-up in the next test could find a record that its own document never held.
class StaffConfig : public ::testing::Test {
protected:
    void SetUp() override { win32::CoInitialize(nullptr); }
    // The document is released before CoUninitialize, so no XML object held by the fixture
    // outlives the COM session opened in SetUp.
    void TearDown() override {
        ClearPersParams();
        ClearWorkersConfig();
        // The settings are one shared object handed out by reference, so they are overwritten with
        // defaults; levels such as 60, 30 and 10 would otherwise be visible to the next test.
        GetWorkerSettings() = WorkerSettings{};
        document.reset();
        win32::CoUninitialize();
    }
    // The root of a configuration document; a null node when the text does not parse.
    XmlNode Root(const std::u16string& text) {
        // Each call rewrites the same file and replaces the held document, so a test hands the
        // returned node to a loader before it asks for another root.
        const std::string path = enginetest::WriteXml("staff/cfg.xml", text);
        document = XmlOpenFile(path.c_str());
        return document ? document->selectSingleNode(u"root") : XmlNode();
    }

    std::unique_ptr<XmlDocument> document;
};

TEST_F(StaffConfig, PersonsRecordsTakeTheirAttributesAndTheFirstOfANameKeepsIt) {
    // The second "boss" carries wash_time 9 and must be dropped, so the 1.5 of the first is what
    // the look-up returns.
    LoadPersParams(Root(u"<root><perses>"
                        u"<pers name=\"boss\" wash_time=\"1.5\" speed_bonus=\"2\" "
                        u"idle_rastart_time_min=\"3\" idle_rastart_time_max=\"4.25\" "
                        u"idle_stop_frame=\"7\" move_speed=\"90\"/>"
                        u"<pers name=\"boss\" wash_time=\"9\"/>"
                        u"<pers name=\"helper\"/>"
                        u"<pers wash_time=\"5\"/>"
                        u"</perses></root>"));
    const PersParams* boss = FindPersParams("boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->washTime, 1.5f);
    EXPECT_FLOAT_EQ(boss->speedBonus, 2.0f);
    EXPECT_FLOAT_EQ(boss->idleRestartMin, 3.0f);
    EXPECT_FLOAT_EQ(boss->idleRestartMax, 4.25f);
    EXPECT_EQ(boss->idleStopFrame, 7);
    EXPECT_EQ(boss->overridden, 0);

    const PersParams* helper = FindPersParams("helper");
    ASSERT_NE(helper, nullptr);
    // "helper" has no attribute but its name: the record is still kept, and a missing number reads
    // as 0.
    EXPECT_EQ(helper->washTime, 0.0f);
    EXPECT_EQ(helper->speedBonus, 0.0f);
    EXPECT_EQ(helper->idleStopFrame, 0);
    // A record without a name is not kept under the empty name.
    EXPECT_EQ(FindPersParams(""), nullptr);
    EXPECT_EQ(FindPersParams("nobody"), nullptr);
}

TEST_F(StaffConfig, AnotherReadForgetsTheRecordsOfTheFirst) {
    // Two reads in a row: the second replaces the table and does not add to it, so "boss" is gone
    // although the second document says nothing about it.
    LoadPersParams(Root(u"<root><perses><pers name=\"boss\" wash_time=\"2\"/></perses></root>"));
    LoadPersParams(Root(u"<root><perses><pers name=\"chef\"/></perses></root>"));
    EXPECT_EQ(FindPersParams("boss"), nullptr);
    EXPECT_NE(FindPersParams("chef"), nullptr);
}

TEST_F(StaffConfig, NamesAreCutTo127Characters) {
    // The name is 130 characters long, three more than are kept, so the look-ups below succeed
    // only with the key cut to 127.
    const std::u16string longName(130, u'n');
    LoadPersParams(Root(u"<root><perses><pers name=\"" + longName + u"\"/></perses></root>"));
    LoadWorkersConfig(
            Root(u"<root><workers><worker name=\"" + longName + u"\"/></workers></root>"));
    EXPECT_NE(FindPersParams(std::string(127, 'n')), nullptr);
    EXPECT_NE(FindWorkerParams(std::string(127, 'n'), nullptr), nullptr);
}

TEST_F(StaffConfig, WorkerTypesAndSettingsAreRead) {
    // The section's own attributes go to the shared settings, its child elements to one record per
    // name. The second "cook" with work_time 99 has to be ignored.
    LoadWorkersConfig(Root(
            u"<root><workers tidiness_g_level=\"60\" tidiness_y_level=\"30\" "
            u"tidiness_r_level=\"10\" cleanser_effect=\"1\" brush_effect=\"2\" "
            u"worker_alpha_blend_time=\"0.5\">"
            u"<worker name=\"cook\" work_time=\"4\" tidiness_up=\"1.5\" tidiness_down=\"12.5\" "
            u"direct_character_break_frame=\"3\" direct_character_break_time=\"0.75\" "
            u"upgrade_tidiness_down=\"0.5\" upgrade_work_speed=\"0.8\" "
            u"idle_rastart_time_min=\"1\" idle_rastart_time_max=\"2\" idle_stop_frame=\"5\" "
            u"snd_worker_begin=\"cook_begin\" product=\"1000\" product_type=\"coffee\"/>"
            u"<worker name=\"cook\" work_time=\"99\"/>"
            u"<worker name=\"baker\"/>"
            u"</workers></root>"));
    const WorkerSettings& settings = GetWorkerSettings();
    EXPECT_FLOAT_EQ(settings.tidinessGreenLevel, 60.0f);
    EXPECT_FLOAT_EQ(settings.tidinessYellowLevel, 30.0f);
    EXPECT_FLOAT_EQ(settings.tidinessRedLevel, 10.0f);
    EXPECT_FLOAT_EQ(settings.cleanserEffect, 1.0f);
    EXPECT_FLOAT_EQ(settings.brushEffect, 2.0f);
    EXPECT_FLOAT_EQ(settings.alphaBlendTime, 0.5f);

    const WorkerParams* cook = FindWorkerParams("cook", nullptr);
    ASSERT_NE(cook, nullptr);
    EXPECT_FLOAT_EQ(cook->workTime, 4.0f);
    EXPECT_FLOAT_EQ(cook->tidinessUp, 1.5f);
    EXPECT_FLOAT_EQ(cook->tidinessDown, 12.5f);
    EXPECT_EQ(cook->directBreakFrame, 3);
    EXPECT_FLOAT_EQ(cook->directBreakTime, 0.75f);
    EXPECT_FLOAT_EQ(cook->upgradeTidinessDown, 0.5f);
    EXPECT_FLOAT_EQ(cook->upgradeWorkSpeed, 0.8f);
    EXPECT_FLOAT_EQ(cook->idleRestartMin, 1.0f);
    EXPECT_FLOAT_EQ(cook->idleRestartMax, 2.0f);
    EXPECT_EQ(cook->idleStopFrame, 5);
    EXPECT_EQ(cook->beginSound, "cook_begin");
    // The product is compared as text, because its zeros count: a code such as "0100" would lose
    // its first digit as a number.
    EXPECT_EQ(cook->product, "1000");
    EXPECT_EQ(cook->productType, "coffee");
    EXPECT_EQ(cook->overridden, 0);
    // No attribute in the document gives this value; a record starts at 100.
    EXPECT_FLOAT_EQ(cook->startTidiness, 100.0f);

    const WorkerParams* baker = FindWorkerParams("baker", nullptr);
    ASSERT_NE(baker, nullptr);
    EXPECT_EQ(baker->workTime, 0.0f);
    EXPECT_TRUE(baker->product.empty());
    // The dropped second "cook" stands between the two records and uses up no number: with the
    // cook at n the baker gets n + 1, not n + 2.
    EXPECT_EQ(baker->number, cook->number + 1);
}

TEST_F(StaffConfig, RecordNumbersCountOnOverEveryRead) {
    const std::u16string config =
            u"<root><workers><worker name=\"a\"/><worker name=\"b\"/></workers></root>";
    LoadWorkersConfig(Root(config));
    // Numbers run on for the whole process, so tests that ran earlier may have moved the start.
    // The checks are therefore relative to the first number seen here.
    const int first = FindWorkerParams("a", nullptr)->number;
    EXPECT_EQ(FindWorkerParams("b", nullptr)->number, first + 1);
    LoadWorkersConfig(Root(config));
    // The second read makes new records for the same names and goes on counting: with first = 5
    // the reads give 5, 6 and then 7, 8.
    EXPECT_EQ(FindWorkerParams("a", nullptr)->number, first + 2);
    EXPECT_EQ(FindWorkerParams("b", nullptr)->number, first + 3);
}

TEST_F(StaffConfig, AWorkerBindsIntoItsRecordUntilTheLinksAreCleared) {
    LoadWorkersConfig(Root(u"<root><workers><worker name=\"cook\"/></workers></root>"));
    // There is no worker at this address. It serves as a recognisable value, so the look-up and
    // the clearing may store, compare or reset the pointer but not follow it.
    auto* worker = reinterpret_cast<QCWorker*>(0x1000);
    WorkerParams* record = FindWorkerParams("cook", worker);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->boundWorker, worker);
    // A look-up without a worker leaves the binding.
    EXPECT_EQ(FindWorkerParams("cook", nullptr)->boundWorker, worker);
    ClearWorkerLinks();
    // The record itself survives the clearing, which is why the pointer taken earlier can still be
    // read; just its link is reset.
    EXPECT_EQ(record->boundWorker, nullptr);
    EXPECT_EQ(FindWorkerParams("nobody", worker), nullptr);
}

// Damaged or missing configuration never leaves stale records behind and never crashes.
TEST_F(StaffConfig, DamagedOrMissingSectionsLeaveNoRecords) {
    // The cases fail at different depths: no document, a root without sections, a root of another
    // name, and sections that hold text where elements are expected.
    const std::u16string damaged[] = {
            u"<root><perses><pers name=\"boss\"", // cut short: does not parse
            u"<root/>",                           // no sections
            u"<other><workers><worker name=\"cook\"/></workers></other>", // no root
            u"<root><perses>text</perses><workers>text</workers></root>",
    };
    for (const std::u16string& text : damaged) {
        // Good records are loaded first in each round, so an empty table afterwards shows that the
        // damaged read cleared it, and not that nothing was ever there.
        LoadPersParams(Root(u"<root><perses><pers name=\"boss\"/></perses></root>"));
        LoadWorkersConfig(Root(u"<root><workers><worker name=\"cook\"/></workers></root>"));
        // For the text that is cut short this node is null, and both loaders must accept it and
        // still forget their old records.
        XmlNode root = Root(text);
        LoadPersParams(root);
        LoadWorkersConfig(root);
        EXPECT_EQ(FindPersParams("boss"), nullptr) << std::string(text.begin(), text.end());
        EXPECT_EQ(FindWorkerParams("cook", nullptr), nullptr)
                << std::string(text.begin(), text.end());
    }
}

} // namespace
