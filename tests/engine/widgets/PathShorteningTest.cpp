// Paths shortened in their middle until a text fits: which runs of a text are paths, what of them
// is kept, that a text that fits or holds no path stays as it is, and that a cut never splits a
// character of a name in any script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/widgets/PathShortening.h"
#include "platform/host/TextCodec.h"

namespace {

struct Shortening {
    const char* name;
    std::u16string text;
    // The text fits at this many characters or fewer.
    size_t room;
    std::u16string shown;
};
void PrintTo(const Shortening& s, std::ostream* out) { *out << s.name; }

class PathShortening : public testing::TestWithParam<Shortening> {};

TEST_P(PathShortening, KeepsTheStartAndTheEndOfAPathAndWhatFollowsIt) {
    const Shortening& s = GetParam();
    const std::u16string shown = ShortenPathsToFit(
            s.text, [&](const std::u16string& text) { return text.size() <= s.room; });
    EXPECT_EQ(shown, s.shown);
}

const std::u16string FOLDER = u"/home/ana/.local/share/Qeldar Games/Tovina/pref.dat: disk full";
const std::u16string TWO_PATHS = u"/data/Qeldar Games/Tovina: disk full (pref.dat is a link to "
                                 u"/home/ana/sync/deep/folder/pref.dat)";
const std::u16string ONE_LONG_NAME = u"/a-long-name-of-a-folder/the-synced-folder/pref.dat, which "
                                     u"is not there";

INSTANTIATE_TEST_SUITE_P(
        Texts, PathShortening,
        testing::Values(
                Shortening{"AFittingTextStaysWhole", FOLDER, FOLDER.size(), FOLDER},
                // The start keeps whole folders' names: "/home/ana/.loca" would fit.
                Shortening{"TheStartKeepsWholeFolders", FOLDER, 45,
                           u"/home/ana/.../Tovina/pref.dat: disk full"},
                // The second path is the longer one: it alone is cut, and the first ends at
                // the colon, the second at its blank-led slash.
                Shortening{"TheLongestPathIsCutAlone", TWO_PATHS, 86,
                           u"/data/Qeldar Games/Tovina: disk full (pref.dat is a link to "
                           u"/home/.../folder/pref.dat)"},
                // Within one long name the start is kept character by character.
                Shortening{"ALongFirstNameIsCutWithin", ONE_LONG_NAME, 60,
                           u"/a-long-na.../the-synced-folder/pref.dat, which is not there"},
                // Where the root and the folder's last part do not fit, the file's name ends it.
                Shortening{"TheFolderGoesWhereItCannotFit", ONE_LONG_NAME, 33,
                           u"/.../pref.dat, which is not there"},
                // Slashes inside words are no path.
                Shortening{"NoPathNoCut", u"cannot read/write the file/folder", 10,
                           u"cannot read/write the file/folder"}),
        [](const testing::TestParamInfo<Shortening>& info) {
            return std::string(info.param.name);
        });

// A reason naming a folder of the player's whose name is written in another script, as the file
// system holds it (UTF-8), and the characters in it that take more than one unit of the box's text
// (UTF-16): a letter with its combining marks (as names made on some systems are stored), a
// character beyond the basic plane, a joined emoji.
struct NamedInAnotherScript {
    const char* name;
    std::string reason;
    std::vector<std::string> characters;
};
void PrintTo(const NamedInAnotherScript& n, std::ostream* out) { *out << n.name; }

// Emoji of several code points: one with a skin tone, joined ones, one with a variation selector
// and two flags side by side.
const std::string FOLDER_EMOJI = "\U0001F4C1";
const std::string TECHNOLOGIST = "\U0001F469\U0001F3FD\u200D\U0001F4BB";
const std::string THUMBS_UP = "\U0001F44D\U0001F3FF";
const std::string HEART = "\u2764\uFE0F";
const std::string FAMILY = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string FRANCE = "\U0001F1EB\U0001F1F7";
const std::string JAPAN = "\U0001F1EF\U0001F1F5";

class PathShorteningInAnyScript : public testing::TestWithParam<NamedInAnotherScript> {};

// Every room from none to the whole text: the start a cut keeps ends between two characters,
// never inside one, and the text still reads as well-formed UTF-8.
TEST_P(PathShorteningInAnyScript, NeverSplitsACharacterAtAnyRoom) {
    const NamedInAnotherScript& n = GetParam();
    const std::u16string text = host::TextCodec::FromUtf8(n.reason);
    // The places inside a character, where no cut may fall.
    std::vector<size_t> inside;
    for (const std::string& utf8 : n.characters) {
        const std::u16string character = host::TextCodec::FromUtf8(utf8);
        ASSERT_GT(character.size(), 1u) << utf8;
        ASSERT_NE(text.find(character), std::u16string::npos) << utf8 << " is not in " << n.reason;
        for (size_t at = text.find(character); at != std::u16string::npos;
             at = text.find(character, at + 1)) {
            for (size_t k = 1; k < character.size(); ++k) {
                inside.push_back(at + k);
            }
        }
    }
    int cutWithin = 0;
    for (size_t room = 0; room <= text.size(); ++room) {
        const std::u16string shown =
                ShortenPathsToFit(text, [&](const std::u16string& t) { return t.size() <= room; });
        if (shown == text) {
            continue;
        }
        // The path's start is kept up to the cut mark; no other '.' stands in these paths before
        // their file's name, so the kept start is the text both share.
        const size_t kept = static_cast<size_t>(
                std::mismatch(shown.begin(), shown.end(), text.begin(), text.end()).first -
                shown.begin());
        ASSERT_EQ(shown.compare(kept, 3, u"..."), 0) << "room " << room;
        const std::u16string end = shown.substr(kept + 3);
        EXPECT_EQ(text.compare(text.size() - end.size(), end.size(), end), 0)
                << "room " << room << ": the end of the text is kept whole";
        EXPECT_EQ(std::count(inside.begin(), inside.end(), kept), 0)
                << "room " << room
                << ": the cut splits a character: " << host::TextCodec::ToUtf8(shown);
        EXPECT_EQ(host::TextCodec::ToUtf8(shown).find("\xEF\xBF\xBD"), std::string::npos)
                << "room " << room << ": " << host::TextCodec::ToUtf8(shown);
        cutWithin += kept > 1 && text[kept - 1] != u'/';
    }
    EXPECT_GT(cutWithin, 0) << "some room cuts the first folder's name within";
}

INSTANTIATE_TEST_SUITE_P(
        Names, PathShorteningInAnyScript,
        testing::Values(
                // Written whole, each letter is one unit: nothing to split, cut anywhere.
                NamedInAnotherScript{"WholeLettersAndCjk",
                                     "/Zoë Müller 写真と文書/Qeldar Games/Tovina/pref.dat is a "
                                     "link another user made",
                                     {}},
                NamedInAnotherScript{"LettersWithCombiningMarks",
                                     "/Te\u0301le\u0301chargements de Zoe\u0308 Mu\u0308ller/"
                                     "Qeldar Games/Tovina/pref.dat is a link another user made",
                                     {"e\u0301", "e\u0308", "u\u0308"}},
                NamedInAnotherScript{"CjkBeyondTheBasicPlane",
                                     "/𠮷野家の𠀋𠂉𠃌データ保存/Qeldar Games/Tovina/pref.dat is a "
                                     "link another user made",
                                     {"𠮷", "𠀋", "𠂉", "𠃌"}},
                NamedInAnotherScript{"KanaAndHangulWithTheirMarks",
                                     "/\u30C8\u3099キュメント \u1112\u1161\u11AB\u1100\u1173"
                                     "\u11AF/Qeldar Games/Tovina/pref.dat is a link another user "
                                     "made",
                                     {"\u30C8\u3099", "\u1112\u1161\u11AB", "\u1100\u1173\u11AF"}},
                NamedInAnotherScript{
                        "JoinedEmoji",
                        "/" + FOLDER_EMOJI + " sync " + TECHNOLOGIST + " " + THUMBS_UP + " " +
                                HEART + " " + FAMILY + " " + FRANCE + JAPAN +
                                "/Qeldar Games/Tovina/pref.dat is a link another "
                                "user made",
                        {FOLDER_EMOJI, TECHNOLOGIST, THUMBS_UP, HEART, FAMILY, FRANCE, JAPAN}}),
        [](const testing::TestParamInfo<NamedInAnotherScript>& info) {
            return std::string(info.param.name);
        });

} // namespace
