// Paths shortened in their middle until a text fits: which runs of a text are paths, what of them
// is kept, and that a text that fits or holds no path stays as it is.
#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/PathShortening.h"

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

} // namespace
