// The validator of the sample café: the data the build made passes, and each kind of fault a
// data set can have is found and named with its file and element. The faults are made by
// changing one document (or dropping one file) of the build's own data.
#include <gtest/gtest.h>

#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/SampleValidator.h"

namespace {

class SampleValidation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new SampleFiles;
        std::string error;
        loaded_ = toolstest::LoadSampleArchives(toolstest::ArchiveFolder(), *files_, error);
        error_ = error;
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(loaded_) << error_; }

    static std::string Joined(const std::vector<std::string>& problems) {
        std::string all;
        for (const std::string& p : problems) {
            all += p + "\n";
        }
        return all;
    }

    static SampleFiles* files_;
    static bool loaded_;
    static std::string error_;
};

SampleFiles* SampleValidation::files_ = nullptr;
bool SampleValidation::loaded_ = false;
std::string SampleValidation::error_;

TEST_F(SampleValidation, TheBuiltDataPasses) {
    SampleValidator validator;
    EXPECT_TRUE(validator.Check(*files_)) << Joined(validator.Problems());
}

TEST_F(SampleValidation, EachBrokenDocumentIsNamedWithItsElement) {
    struct Case {
        const char* archive;
        const char* document;
        const char* find;
        const char* replace;
        const char* expected;
    };
    const Case cases[] = {
            {"data", "cfg\\scene.xml", "start_point=\"start\"", "start_point=\"nowhere\"",
             "cfg\\scene.xml: object \"boss\": start_point \"nowhere\" is no point of the walk "
             "graph"},
            {"data", "cfg\\scene.xml", "<part name=\"held_items\" offs_x=\"-40\" offs_y=\"-116\"/>",
             "",
             "cfg\\scene.xml: object \"boss\": needs one part \"boss\" and four parts "
             "\"held_items\""},
            {"data", "cfg\\scene.xml", " p2=\"trash_bin\"", " p2=\"start\"",
             "cfg\\scene.xml: object \"trash_bin\": no walk-graph edge reaches its pick point"},
            {"data", "cfg\\scene.xml", "<point name=\"client_sit_place01\"",
             "<point name=\"sit_spot\"",
             "cfg\\scene.xml: object \"client_sit_place01\": the walk graph has no point of its "
             "name"},
            {"data", "cfg\\scene.xml", "name=\"client_place03\"", "name=\"client_spot03\"",
             "cfg\\scene.xml: object \"client03\": has no place \"client_place03\""},
            {"data", "cfg\\scene.xml", "<part name=\"cleaning\"", "<part name=\"sweeping\"",
             "cfg\\scene.xml: object \"table01\": needs parts \"soiling_table01\", "
             "\"soiling_floor01\" and \"cleaning\""},
            {"data", "cfg\\scene.xml", "<part name=\"worker_table\"", "<part name=\"worker_tabel\"",
             "cfg\\scene.xml: object \"table01\": part \"worker_tabel\" has no animation set "
             "\"anm\\worker_tabel.anm\""},
            {"data", "cfg\\scene.xml", "class=\"trash_bin\"", "class=\"bin\"",
             "cfg\\scene.xml: object \"trash_bin\": class \"bin\" is not a scene class"},
            {"data", "cfg\\l2.xml", "event=\"student\"", "event=\"pirate\"",
             "cfg\\l2.xml: event \"pirate\": client type has no cfg\\cfg.xml clients/client "
             "record"},
            {"data", "cfg\\l3.xml", "<param name=\"0110\"/>", "<param name=\"coffee\"/>",
             "cfg\\l3.xml: order \"coffee\": is not a product mask, \"sit\" or \"super\""},
            {"data", "cfg\\l1.xml", "skin=\"cook\"", "skin=\"chef\"",
             "cfg\\l1.xml: object \"worker03\": skin \"chef\" has no cfg\\cfg.xml workers/worker "
             "record"},
            {"data", "cfg\\l1.xml", "<object name=\"tray\"/>", "",
             "cfg\\l1.xml: object \"tray\": has no settings in the level, so it would stay hidden"},
            {"data", "cfg\\e1.xml", "order_template=\"pairs\"", "order_template=\"triples\"",
             "cfg\\e1.xml: events_queue stage 2: order_template \"triples\" is not defined"},
            {"data", "cfg\\cfg.xml", "name=\"boss\" move_speed=\"260\"",
             "name=\"boss\" move_speed=\"0\"",
             "cfg\\cfg.xml: perses/pers \"boss\": move_speed must be above 0"},
            {"data", "cfg\\cfg.xml", "path=\"music\\level2.ogg\"", "path=\"music\\level9.ogg\"",
             "cfg\\cfg.xml: music stream \"level2\": names the file \"music\\level9.ogg\", which "
             "no "
             "archive holds"},
            {"data", "cfg\\ui.xml", "name=\"apply\"", "name=\"accept\"",
             "cfg\\ui.xml: dialog \"options\": needs the child \"apply\""},
            {"data", "cfg\\ui.xml", "label=\"lbl_quit\"", "label=\"lbl_leave\"",
             "cfg\\ui.xml: element \"main_menu/main_menu_dlg/right_page/quit\": label "
             "\"lbl_leave\" is "
             "no text of cfg\\loc.xml"},
            {"data", "cfg\\effect.xml", "timer_id=\"blink\"/>", "timer_id=\"blinking\"/>",
             "cfg\\effect.xml: effect \"hp_blink\" message \"on_blink_hp\": timer \"blinking\" is "
             "not "
             "one of the effect's timers"},
            {"loc", "cfg\\loc.xml", "id=\"app_title\"", "id=\"app_name\"",
             "cfg\\loc.xml: loc \"app_title\": missing"},
            {"data", "cfg\\scene.xml", "</root>", "<root>",
             "cfg\\scene.xml: document: not well-formed XML"},
    };
    for (const Case& c : cases) {
        SampleFiles changed = *files_;
        const Bytes* bytes = changed.Find(c.document);
        ASSERT_NE(bytes, nullptr) << c.document;
        std::string text = toolstest::DocumentText(*bytes);
        // Every occurrence changes.
        size_t at = text.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.document << " has no " << c.find;
        while (at != std::string::npos) {
            text.replace(at, std::string(c.find).size(), c.replace);
            at = text.find(c.find, at + std::string(c.replace).size());
        }
        changed.Put(c.archive, c.document, toolstest::DocumentBytes(text));
        SampleValidator validator;
        EXPECT_FALSE(validator.Check(changed)) << c.find;
        std::string all = Joined(validator.Problems());
        EXPECT_NE(all.find(c.expected), std::string::npos)
                << "changing " << c.find << "\nexpected: " << c.expected << "\nfound:\n"
                << all;
    }
}

TEST_F(SampleValidation, MissingOrDamagedFilesAreNamed) {
    struct Case {
        const char* archive;
        const char* member;
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
            {"data", "anm\\client_money.anm", "ANM!", "anm\\client_money.anm: animation set:"},
            {"data", "images\\anm\\trash_bin.png", "",
             "anm\\trash_bin.anm: animation image: names the file \"images\\anm\\trash_bin.png\", "
             "which no archive holds"},
            {"data", "cfg\\effect.xml", "<effects/>",
             "cfg\\effect.xml: document: not UTF-16 little-endian text with a byte-order mark"},
            {"mod", "sounds\\client_positiv.ogg", "",
             "cfg\\cfg.xml: sound \"client_positiv\": names the file "
             "\"sounds\\client_positiv.ogg\", which no archive holds"},
    };
    for (const Case& c : cases) {
        SampleFiles changed;
        for (const std::string& archive : SampleFiles::ArchiveNames()) {
            for (const auto& [name, bytes] : files_->Archive(archive)) {
                if (archive == c.archive && name == c.member && c.bytes.empty()) {
                    continue;
                }
                changed.Put(archive, name, bytes);
            }
        }
        if (!c.bytes.empty()) {
            changed.Put(c.archive, c.member, c.bytes);
        }
        SampleValidator validator;
        EXPECT_FALSE(validator.Check(changed)) << c.member;
        std::string all = Joined(validator.Problems());
        EXPECT_NE(all.find(c.expected), std::string::npos)
                << c.member << "\nexpected: " << c.expected << "\nfound:\n"
                << all;
    }
}

} // namespace
