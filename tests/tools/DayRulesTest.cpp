// What a career day's words say of the day: one crowd on its book title and its card, fitting its
// guests and its pace, and the card of the first day to bring a new thing saying so. Each case
// changes a few texts or one level of the build's data, and the validator names the fault, or
// with the words the rule asks for no longer names it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/SampleValidator.h"
#include "tools/cafegen/WideXml.h"

namespace {

// Two guests with a single product each: no coffee, pair, seat or second order.
const char* const PLAIN_DAY = "<time_point time=\"2\" type=\"client\" event=\"lady\">"
                              "<param name=\"1000\"/></time_point>"
                              "<time_point time=\"12\" type=\"client\" event=\"gent\">"
                              "<param name=\"0010\"/></time_point>";

// `count` ladies, one every 2 seconds, each wanting a cake (the baker's 5 s at 3 points a second
// take 15 of its 100 points of tidiness a cake).
std::string CakeDay(int count) {
    std::string events;
    for (int i = 0; i < count; ++i) {
        events += "<time_point time=\"" + std::to_string(2 + 2 * i) +
                  "\" type=\"client\" event=\"lady\"><param name=\"1000\"/></time_point>";
    }
    return events;
}

class DayRulesOnSample : public toolstest::SampleArchivesTest {
protected:
    // The build's data with some texts, a level's time points or a level's objects changed, and
    // what the validator must name (or, with `named` false, must no longer name).
    struct Case {
        const char* rule;
        std::vector<std::pair<std::string, std::string>> texts; // loc id, its text
        std::vector<std::pair<int, std::string>> events;        // day, its time points
        std::vector<std::pair<int, std::string>> objects;       // day, objects added
        const char* expected;
        bool named = true;
    };

    static void Edit(SampleFiles& files, const std::string& member,
                     const std::function<void(pugi::xml_node root)>& change) {
        const Bytes* bytes = files.Find(member);
        ASSERT_NE(bytes, nullptr) << member;
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(toolstest::DocumentText(*bytes).c_str())) << member;
        change(document.document_element());
        files.Put(Archive(member), member, toolstest::DocumentBytes(XmlDocumentText(document)));
    }

    static std::string Archive(const std::string& member) {
        return member == "cfg\\loc.xml" ? "loc" : "data";
    }

    static std::string Level(int day) { return "cfg\\l" + std::to_string(day) + ".xml"; }

    static void Apply(SampleFiles& files, const Case& c) {
        for (const auto& [id, text] : c.texts) {
            Edit(files, "cfg\\loc.xml", [&](pugi::xml_node root) {
                pugi::xml_node loc = root.find_child_by_attribute("loc", "id", id.c_str());
                ASSERT_TRUE(loc) << id;
                loc.attribute("text").set_value(text.c_str());
            });
        }
        for (const auto& [day, events] : c.events) {
            Edit(files, Level(day), [&](pugi::xml_node root) {
                pugi::xml_node queue = root.child("events_queue");
                while (queue.first_child()) {
                    queue.remove_child(queue.first_child());
                }
                ASSERT_TRUE(queue.append_buffer(events.data(), events.size())) << events;
            });
        }
        for (const auto& [day, objects] : c.objects) {
            Edit(files, Level(day), [&](pugi::xml_node root) {
                ASSERT_TRUE(root.child("objects").append_buffer(objects.data(), objects.size()));
            });
        }
    }

    // Each case on the build's data, after `base` (days pinned for the whole table).
    static void ExpectEachCase(const std::vector<Case>& cases, const Case& base) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rule);
            SampleFiles changed = *files_;
            Apply(changed, base);
            Apply(changed, c);
            SampleValidator validator;
            validator.Check(changed);
            std::string all;
            for (const std::string& problem : validator.Problems()) {
                all += problem + "\n";
            }
            if (c.named) {
                EXPECT_NE(all.find(c.expected), std::string::npos)
                        << "expected: " << c.expected << "\nfound:\n"
                        << all;
            } else {
                const size_t at = all.find(c.expected);
                EXPECT_EQ(at, std::string::npos)
                        << "named: "
                        << all.substr(all.rfind('\n', at) + 1,
                                      all.find('\n', at) - all.rfind('\n', at));
            }
        }
    }
};

// The crowd of a day: its book title and its card share it, the card names no other day's, and
// it fits the day's guests and pace. The cases are café 3's days, which the table of days makes:
// day 46 is its busiest (25.92 products a minute), 57 the next, 41 its quietest (16.53), against
// a median of 21.86; day 51 brings 10 gents, 4 ladies and 4 students, day 44 7 gents, 7 students
// and 3 ladies.
TEST_F(DayRulesOnSample, EachCrowdRuleNamesTheDayWhoseWordsBreakIt) {
    const std::vector<Case> cases = {
            {"a card with another crowd than the title's",
             {{"breif_l40", "Day 5: night owls."},
              {"breif_text_l40", "Today: late diners. Keep the tables clean."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_text_l40\": day 40's card \"Today: late diners. Keep the "
             "tables clean.\" does not begin with the crowd of its book title \"Day 5: night "
             "owls.\": it must begin \"Today: night owls.\""},
            {"the same crowd in another letter case",
             {{"breif_l40", "Day 5: Night owls."},
              {"breif_text_l40", "Today: night owls. Keep the tables clean."}},
             {},
             {},
             "day 40's card \"Today: night owls. Keep the tables clean.\" does not begin",
             false},
            {"a title of another form",
             {{"breif_l40", "Night owls, day 5."}, {"breif_text_l40", "Today: night owls."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_l40\": day 40's book title \"Night owls, day 5.\" does "
             "not read \"Day <n>: <crowd>.\", so its card \"Today: night owls.\" shares no crowd "
             "with it"},
            {"a card naming another day's crowd",
             {{"breif_l41", "Day 6: the jazz band."},
              {"breif_l40", "Day 5: night owls."},
              {"breif_text_l40", "Today: night owls. The jazz band plays till late."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_text_l40\": day 40's card \"Today: night owls. The jazz "
             "band plays till late.\" names the crowd \"the jazz band\" of day 41, but its own "
             "crowd is \"night owls\""},
            {"a card naming a crowd its own holds",
             {{"breif_l41", "Day 6: night owls."},
              {"breif_l40", "Day 5: night owls at the bar."},
              {"breif_text_l40", "Today: night owls at the bar. Keep the tables clean."}},
             {},
             {},
             "day 40's card \"Today: night owls at the bar. Keep the tables clean.\" names the "
             "crowd",
             false},
            {"a kind of guest that is not the largest group",
             {{"breif_l51", "Day 16: students after class."},
              {"breif_text_l51", "Today: students after class."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_l51\": the crowd \"students after class\" names "
             "\"students\", but no largest group of day 51's guests is of that kind: gent 10, "
             "lady 4, student 4"},
            {"a kind of guest tied for the largest group",
             {{"breif_l44", "Day 9: students after class."},
              {"breif_text_l44", "Today: students after class."}},
             {},
             {},
             "no largest group of day 44's guests",
             false},
            {"a quiet crowd on the café's busiest day",
             {{"breif_l46", "Day 11: a quiet evening."},
              {"breif_text_l46", "Today: a quiet evening."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_l46\": the crowd \"a quiet evening\" calls day 46 quiet, "
             "but it is café 3's busiest day: 25.92 products a minute against a median of 21.86"},
            {"a slow crowd on the café's second busiest day",
             {{"breif_l57", "Day 22: a slow evening."},
              {"breif_text_l57", "Today: a slow evening."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_l57\": the crowd \"a slow evening\" calls day 57 quiet, "
             "but it is café 3's 2nd busiest day of 24: 25.11 products a minute"},
            {"a busy crowd on the café's quietest day",
             {{"breif_l41", "Day 6: the evening rush."},
              {"breif_text_l41", "Today: the evening rush."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_l41\": the crowd \"the evening rush\" calls day 41 busy, "
             "but it is café 3's quietest day: 16.53 products a minute against a median of "
             "21.86"},
            {"a quiet crowd on the quietest day",
             {{"breif_l41", "Day 6: a quiet evening."},
              {"breif_text_l41", "Today: a quiet evening."}},
             {},
             {},
             "calls day 41 quiet",
             false},
            {"a busy crowd on the busiest day",
             {{"breif_l46", "Day 11: the evening rush."},
              {"breif_text_l46", "Today: the evening rush."}},
             {},
             {},
             "calls day 46 busy",
             false},
            // Forty guests in 80 seconds, a cake each, make day 41 the busiest.
            {"a quiet day made busy by its level",
             {{"breif_l41", "Day 6: a quiet evening."},
              {"breif_text_l41", "Today: a quiet evening."}},
             {{41, CakeDay(40)}},
             {},
             "cfg\\loc.xml: loc \"breif_l41\": the crowd \"a quiet evening\" calls day 41 quiet, "
             "but it is café 3's busiest day: 30 products a minute"},
    };
    ExpectEachCase(cases, {});
}

// The first day (from day 2) to bring each new thing says so on its card. Days 2 and 3 are
// pinned to two guests with a single product each, so a case's day 2 is the first day of what it
// shows; the table of days brings coffee, pairs and seats from day 4, a second order at the
// counter from day 9, a broken-down baker from day 13 (nine cakes), a second table from day 16
// and a second order at the table from day 17.
TEST_F(DayRulesOnSample, TheFirstDayOfEachNewThingNamesItOnItsCard) {
    const char* const coffee = "<time_point time=\"2\" type=\"client\" event=\"gent\">"
                               "<param name=\"0100\"/></time_point>";
    const char* const coffeePair = "<time_point time=\"2\" type=\"client\" event=\"gent\">"
                                   "<param name=\"1100\"/></time_point>";
    const char* const pair = "<time_point time=\"2\" type=\"client\" event=\"lady\">"
                             "<param name=\"1001\"/></time_point>";
    const char* const seated = "<time_point time=\"2\" type=\"client\" event=\"student\">"
                               "<param name=\"0010\"/><param name=\"sit\"/></time_point>";
    const char* const again = "<time_point time=\"2\" type=\"client\" event=\"lady\">"
                              "<param name=\"0001\"/><param name=\"1000\"/></time_point>";
    const char* const againSeated = "<time_point time=\"2\" type=\"client\" event=\"gent\">"
                                    "<param name=\"0010\"/><param name=\"sit\"/>"
                                    "<param name=\"0001\"/></time_point>";
    const char* const secondTable = "<object name=\"client_sit_place02\" anim=\"idle\"/>";
    const std::string card = "breif_text_l02";
    const std::vector<Case> cases = {
            {"coffee",
             {{card, "Today: the regulars. Serve them quickly."}},
             {{2, coffee}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with coffee (the gent "
             "at 2 s wants coffee), but its card does not say \"coffee machine\""},
            {"coffee, said",
             {{card, "Today: the regulars. The Coffee Machine is on."}},
             {{2, coffee}},
             {},
             "day 2 is the first day with coffee (",
             false},
            {"a pair with coffee",
             {{card, "Today: the regulars."}},
             {{2, coffeePair}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with a pair with "
             "coffee (the gent at 2 s wants coffee and cake on one plate), but its card does not "
             "say \"coffee first\""},
            {"a pair with coffee, said",
             {{card, "Today: the regulars. Fetch the coffee first."}},
             {{2, coffeePair}},
             {},
             "day 2 is the first day with a pair with coffee (",
             false},
            {"a pair",
             {{card, "Today: the regulars."}},
             {{2, pair}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with a pair (the lady "
             "at 2 s wants cake and juice on one plate), but its card does not say \"trash "
             "bin\""},
            {"a pair, said",
             {{card, "Today: the regulars. A wrong pair goes in the trash bin."}},
             {{2, pair}},
             {},
             "day 2 is the first day with a pair (",
             false},
            {"a seated guest",
             {{card, "Today: the regulars."}},
             {{2, seated}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with a seated guest "
             "(the student at 2 s sits down), but its card does not say \"sit down\""},
            {"a seated guest, said",
             {{card, "Today: the regulars. Some sit down."}},
             {{2, seated}},
             {},
             "day 2 is the first day with a seated guest (",
             false},
            {"a second order at the counter",
             {{card, "Today: the regulars."}},
             {{2, again}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with a guest who "
             "orders again at the counter (the lady at 2 s wants juice, then cake at the "
             "counter), but its card does not say \"order again\""},
            {"a second order at the counter, said",
             {{card, "Today: the regulars. Some order again."}},
             {{2, again}},
             {},
             "day 2 is the first day with a guest who orders again",
             false},
            {"a second order at the table",
             {{card, "Today: the regulars. Some order again."}},
             {{2, againSeated}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with a seated guest "
             "who orders again at the table (the gent at 2 s sits down, then wants juice at the "
             "table), but its card does not say \"order again at the table\""},
            {"a second order at the table, said",
             {{card, "Today: the regulars. Seated guests order again at the table."}},
             {{2, againSeated}},
             {},
             "day 2 is the first day with a seated guest who orders",
             false},
            {"a forced breakdown",
             {{card, "Today: the regulars."}},
             {{2, CakeDay(7)}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with a forced "
             "breakdown (the baker makes cake for 7 wishes, 5 s each, losing 3 tidiness points a "
             "second: 105 of its 100), but its card does not say \"breaks down\""},
            {"a forced breakdown, said",
             {{card, "Today: the regulars. The baker breaks down."}},
             {{2, CakeDay(7)}},
             {},
             "day 2 is the first day with a forced breakdown (",
             false},
            {"a second table",
             {{card, "Today: the regulars."}},
             {},
             {{2, secondTable}},
             "cfg\\loc.xml: loc \"breif_text_l02\": day 2 is the first day with a second seated "
             "table (its café has the seated place \"client_sit_place02\"), but its card does not "
             "say \"second table\""},
            {"a second table, said",
             {{card, "Today: the regulars. A second table is set."}},
             {},
             {{2, secondTable}},
             "day 2 is the first day with a second seated table (",
             false},
            // The first day moves with the data.
            {"coffee first brought on day 3",
             {{"breif_text_l03", "Today: the regulars."}},
             {{3, coffee}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l03\": day 3 is the first day with coffee (the gent "
             "at 2 s wants coffee)"},
            {"coffee first brought by the table of days",
             {{"breif_text_l04", "Today: lunch."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_text_l04\": day 4 is the first day with coffee ("},
            {"six cakes leave the baker 10 points",
             {{"breif_text_l13", "Today: lunch."}},
             {{2, CakeDay(6)}},
             {},
             "cfg\\loc.xml: loc \"breif_text_l13\": day 13 is the first day with a forced "
             "breakdown (the baker makes cake for 9 wishes"},
            // Day 1's pair is taught by the tutorial's hints.
            {"a pair on day 1 only",
             {{"breif_text_l04", "Today: lunch."}},
             {},
             {},
             "cfg\\loc.xml: loc \"breif_text_l04\": day 4 is the first day with a pair ("},
    };
    ExpectEachCase(cases, {"days 2 and 3 pinned", {}, {{2, PLAIN_DAY}, {3, PLAIN_DAY}}, {}, ""});
}

} // namespace
