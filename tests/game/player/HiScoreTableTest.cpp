// Entering scores into a top-ten table: the place a score takes, one entry per name, and the scores
// that are refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "game/player/HiScoreTable.h"
#include "game/player/QCPref.h"

namespace {

// A table written as "name:score" entries separated by blanks, best first; empty places left out.
HiScoreTable TableOf(const std::string& text) {
    // The text must not hold more entries than the table has places, since the loop does not
    // check. A name can contain neither a blank nor a colon: the blank ends the entry and the
    // first colon ends the name.
    HiScoreTable table;
    std::istringstream in(text);
    std::string entry;
    for (int i = 0; in >> entry; ++i) {
        const size_t colon = entry.find(':');
        pref::SetNameText(table.entries[i].name, Dovra::Widen(entry.substr(0, colon)));
        table.entries[i].score = std::stoi(entry.substr(colon + 1));
    }
    return table;
}

std::string TextOf(const HiScoreTable& table) {
    std::string text;
    for (const HiScoreEntry& entry : table.entries) {
        // An entry is left out only when both its name and its score are empty, so one cleared
        // halfway still shows up in the comparison.
        if (!entry.Name().empty() || entry.score != 0) {
            if (!text.empty()) text += ' ';
            text += Dovra::Narrow(entry.Name());
            text += ':';
            text += std::to_string(entry.score);
        }
    }
    return text;
}

// Four entries leave six places empty, while the full table has none, so there each new name must
// push one out.
const std::string kFour = "X:1000 Y:800 Ann:700 Z:600";
const std::string kFull = "A:1000 B:900 C:800 D:700 E:600 F:500 G:400 H:300 I:200 J:100";

struct InsertCase {
    const char* what;
    std::string start;
    std::u16string name;
    int score;
    // Places count from 0; 10, one past the last place, means the score was refused.
    int place;
    std::string after;
};

// Two rules explain most places. A new score goes above equal ones, so W:800 lands at 1, ahead of
// Y:800. A listed name first gives up its old entry, so J at 950 in the full table moves from 9 to
// 1 and I:200 stays, where a new name would have pushed the last entry out.
TEST(HiScoreTable, InsertGivesThePlaceAndKeepsEachNameOnce) {
    const std::vector<InsertCase> cases = {
            {"a better score of a listed name moves it up", kFour, u"Ann", 900, 1,
             "X:1000 Ann:900 Y:800 Z:600"},
            {"a worse score of a listed name is refused", kFour, u"Ann", 500, 10, kFour},
            {"an equal score of a listed name keeps its place", kFour, u"Ann", 700, 2, kFour},
            {"a new name goes above older equal scores", kFour, u"W", 800, 1,
             "X:1000 W:800 Y:800 Ann:700 Z:600"},
            {"names compare with their case", kFour, u"ann", 900, 1,
             "X:1000 ann:900 Y:800 Ann:700 Z:600"},
            {"a zero score is refused", kFour, u"Q", 0, 10, kFour},
            {"a negative score is refused", kFour, u"Q", -5, 10, kFour},
            {"a new name beside the empty places", kFour, u"Q", 1, 4,
             "X:1000 Y:800 Ann:700 Z:600 Q:1"},
            {"equal to the last entry of a full table enters last", kFull, u"K", 100, 9,
             "A:1000 B:900 C:800 D:700 E:600 F:500 G:400 H:300 I:200 K:100"},
            {"below the last entry of a full table is refused", kFull, u"K", 99, 10, kFull},
            {"the last name of a full table moves up without losing an entry", kFull, u"J", 950, 1,
             "A:1000 J:950 B:900 C:800 D:700 E:600 F:500 G:400 H:300 I:200"},
            {"a new best drops the last entry", kFull, u"K", 5000, 0,
             "K:5000 A:1000 B:900 C:800 D:700 E:600 F:500 G:400 H:300 I:200"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        HiScoreTable table = TableOf(c.start);
        EXPECT_EQ(table.Insert(c.name, c.score), c.place);
        EXPECT_EQ(TextOf(table), c.after);
        // Checked after refusals too, since a refused score must also leave a well-formed table.
        EXPECT_TRUE(table.IsSound());
    }
}

TEST(HiScoreTable, AnEntryIsWrittenWhole) {
    HiScoreTable table = TableOf(kFour);
    // A damaged name field without its terminator reads as its first 127 characters; a better
    // score of that name replaces the entry and clears the whole field.
    for (char16_t& unit : table.entries[3].name) {
        unit = u'x';
    }
    // All 128 units now hold a letter, so no terminator is left.
    EXPECT_FALSE(table.IsSound());
    const std::u16string name(127, u'x');
    EXPECT_EQ(table.entries[3].Name(), name);
    // The new score of 650 beats the old 600 but stays below Ann's 700, so the entry keeps place 3
    // and is rewritten there.
    EXPECT_EQ(table.Insert(name, 650), 3);
    EXPECT_EQ(table.entries[3].name[127], 0);
    EXPECT_EQ(table.entries[3].score, 650);
    EXPECT_TRUE(table.IsSound());
    // A longer name is cut to 127 characters.
    EXPECT_EQ(table.Insert(std::u16string(200, u'n'), 5000), 0);
    EXPECT_EQ(table.entries[0].Name(), std::u16string(127, u'n'));
}

// Ann with 900 would also take place 1 in the career table, above B:900, and K takes place 0 in
// either. The places alone cannot tell the tables apart, so the names are read back from each one.
TEST(HiScoreTable, ThePlayerDataEntersIntoTheTableItIsAskedFor) {
    QCPref prefs;
    prefs.survivalScores = TableOf(kFour);
    prefs.careerScores = TableOf(kFull);
    EXPECT_EQ(prefs.InsertScore(true, u"Ann", 900), 1);
    EXPECT_EQ(prefs.InsertScore(false, u"K", 5000), 0);
    EXPECT_EQ(prefs.GetScoreTable(true).entries[1].Name(), u"Ann");
    EXPECT_EQ(prefs.GetScoreTable(false).entries[0].Name(), u"K");
}

} // namespace
