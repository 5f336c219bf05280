// ANM animation sets: what the writer makes loads back; damaged files are refused cleanly.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scene/AnmSet.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tools/anm/AnmWriter.h"

namespace {

// The frames of the first animation mix signs and sizes, so swapped fields or a lost minus sign
// are noticed. The second has a single frame and a rate of 25, which does not survive loading.
std::vector<AnmSourceAnimation> TwoAnimations() {
    AnmSourceAnimation walk;
    walk.name = "bossbrwalk";
    walk.imageFile = "images\\boss_walk.png";
    walk.width = 120;
    walk.playMode = 0;
    walk.fps = 12;
    walk.frames = {{0, 0, 40, 50, 3, -4}, {40, 0, 41, 51, 5, -6}, {81, 0, 39, 50, 7, 8}};
    AnmSourceAnimation still;
    still.name = "bossbridle";
    still.imageFile = "images\\boss_idle.png";
    still.width = 60;
    still.playMode = 2;
    still.fps = 25;
    still.frames = {{1, 2, 3, 4, 5, 6}};
    return {walk, still};
}

// memcpy reads from any offset without asking for alignment; the bytes are taken in the machine's
// own order.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// File offsets of the writer's layout for a set of two animations.
constexpr size_t COUNT_AT = 12;
// The header takes 12 bytes, with the blob size at offset 8, and the blob follows. It opens with
// the count and this pointer, four bytes each, so the records begin at 20. Pointers hold the base
// address plus an offset into the blob.
constexpr size_t RECORDS_POINTER_AT = 16;
constexpr size_t RECORD0_AT = 20;
// The first frames header comes right behind the two records. This holds for sets of two
// animations only.
constexpr size_t FRAMES0_AT = RECORD0_AT + 2 * AnmSet::RECORD_SIZE;

// Parses into a new set and also checks that a refused file leaves no animations behind.
bool Parses(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    AnmSet set;
    bool ok = set.Parse(bytes.data(), bytes.size());
    if (error != nullptr) {
        *error = set.ErrorText();
    }
    if (!ok) {
        EXPECT_EQ(set.Count(), 0);
    }
    return ok;
}

TEST(AnmSetFile, WhatTheWriterMakesLoadsBackFieldByField) {
    std::vector<uint8_t> bytes = WriteAnmSet(TwoAnimations());
    AnmSet set;
    ASSERT_TRUE(set.Parse(bytes.data(), bytes.size())) << set.ErrorText();
    ASSERT_EQ(set.Count(), 2);
    const AnmAnimation& walk = set.Animation(0);
    EXPECT_EQ(walk.name, "bossbrwalk");
    EXPECT_EQ(walk.imageFile, "images\\boss_walk.png");
    EXPECT_EQ(walk.width, 120);
    EXPECT_EQ(walk.frames.playMode, AnmPlayMode::Loop);
    EXPECT_EQ(walk.frames.fps, 12);
    EXPECT_EQ(walk.frames.count, 3);
    // Three frames at 12 per second.
    EXPECT_FLOAT_EQ(walk.Duration(), 0.25f);
    AnmFrame second = set.Frame(walk, 1);
    EXPECT_EQ(second.x, 40);
    EXPECT_EQ(second.width, 41);
    EXPECT_EQ(second.height, 51);
    EXPECT_EQ(second.offsetX, 5);
    EXPECT_EQ(second.offsetY, -6);
    // A single frame has no rate and no duration.
    const AnmAnimation& still = set.Animation(1);
    EXPECT_EQ(still.frames.playMode, AnmPlayMode::OnceBackward);
    EXPECT_EQ(still.frames.fps, 0);
    EXPECT_EQ(still.Duration(), 0.0f);
    EXPECT_EQ(set.Frame(still, 0).y, 2);
    // Names are matched whole and with their case; choosing from a group by its prefix is not done
    // at this level.
    EXPECT_EQ(set.Find("bossbridle"), 1);
    EXPECT_EQ(set.Find("bossbr"), -1);
    EXPECT_EQ(set.Find("BOSSBRIDLE"), -1);
}

// Parse is not told the base, so it has to come from the bytes. With 0xFFFFFF00 some pointers wrap
// past 32 bits: offset 0x200 is stored as 0x100, and subtracting the base in 32 bits gives 0x200
// again.
TEST(AnmSetFile, AnyBaseAddressRebasesTheSameWay) {
    for (uint32_t base : {0u, 0x10000u, 0xFFFFFF00u}) {
        std::vector<uint8_t> bytes = WriteAnmSet(TwoAnimations(), base);
        AnmSet set;
        ASSERT_TRUE(set.Parse(bytes.data(), bytes.size())) << base << " " << set.ErrorText();
        EXPECT_EQ(set.Frame(set.Animation(0), 2).offsetY, 8) << base;
    }
}

// The name field has 64 bytes. The writer keeps the last for a zero, so 80 letters become 63,
// while the reader takes all 64 when no zero is there and must not run on into the next field.
TEST(AnmSetFile, NamesAreCutToTheirFieldAndAnEmptySetLoads) {
    AnmSourceAnimation longName = TwoAnimations()[0];
    longName.name = std::string(80, 'n');
    std::vector<uint8_t> bytes = WriteAnmSet({longName});
    AnmSet set;
    ASSERT_TRUE(set.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(set.Animation(0).name, std::string(63, 'n'));
    // A name filling its whole field without a terminating zero ends at the field.
    std::memset(bytes.data() + RECORD0_AT + 68, 'q', 64);
    ASSERT_TRUE(set.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(set.Animation(0).name, std::string(64, 'q'));

    std::vector<uint8_t> empty = WriteAnmSet({});
    ASSERT_TRUE(set.Parse(empty.data(), empty.size()));
    EXPECT_EQ(set.Count(), 0);
}

// Each case damages one thing in a good file and names the words expected in the error, so a file
// refused for some other reason fails the test.
TEST(AnmSetFile, DamagedFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = WriteAnmSet(TwoAnimations());
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; they work from the
        // bytes and the constants above.
        void (*damage)(std::vector<uint8_t>&);
        const char* reason;
    };
    const Case cases[] = {
            {"wrong magic", [](std::vector<uint8_t>& b) { b[3] = '?'; }, "not an ANM file"},
            {"header cut", [](std::vector<uint8_t>& b) { b.resize(11); },
             "shorter than the header"},
            {"magic only", [](std::vector<uint8_t>& b) { b.resize(4); }, "shorter than the header"},
            {"blob cut by one byte", [](std::vector<uint8_t>& b) { b.pop_back(); }, "cut short"},
            {"blob size huge", [](std::vector<uint8_t>& b) { PutU32(b, 8, 0xFFFFFFF0u); },
             "cut short"},
            {"blob without count and pointer",
             [](std::vector<uint8_t>& b) {
                 // The size is made to agree with the file, 12 bytes of header plus 6. The blob is
                 // therefore not cut short; it is just too small for the 8 bytes of count and
                 // pointer.
                 PutU32(b, 8, 6);
                 b.resize(18);
             },
             "shorter than its count"},
            {"negative count", [](std::vector<uint8_t>& b) { PutU32(b, COUNT_AT, 0xFFFFFFFFu); },
             "negative"},
            {"count beyond the records",
             [](std::vector<uint8_t>& b) { PutU32(b, COUNT_AT, 0x7FFFFFFFu); }, "records outside"},
            {"records pointer below the base",
             [](std::vector<uint8_t>& b) { PutU32(b, RECORDS_POINTER_AT, ANM_WRITER_BASE - 4); },
             "records outside"},
            {"records pointer near the end",
             [](std::vector<uint8_t>& b) {
                 // The pointer itself lies inside the blob, but 100 bytes are less than one
                 // record, so the check has to cover the end of the array and not just its start.
                 PutU32(b, RECORDS_POINTER_AT, ANM_WRITER_BASE + GetU32(b, 8) - 100);
             },
             "records outside"},
            {"frames header pointer outside",
             [](std::vector<uint8_t>& b) {
                 // Points exactly at the end of the blob, the first address that is outside. The
                 // pointer sits at offset 136 of a record.
                 PutU32(b, RECORD0_AT + AnmSet::RECORD_SIZE + 136, ANM_WRITER_BASE + GetU32(b, 8));
             },
             "frames header of animation 1 outside"},
            {"frame array outside",
             [](std::vector<uint8_t>& b) {
                 // Leaves 24 bytes for three frames. In the frames header the count is at offset
                 // 16 and the array pointer at 20.
                 PutU32(b, FRAMES0_AT + 20, ANM_WRITER_BASE + GetU32(b, 8) - 24);
             },
             "frames of animation 0 outside"},
            {"frame count beyond the blob",
             [](std::vector<uint8_t>& b) { PutU32(b, FRAMES0_AT + 16, 0x10000000u); },
             "frames of animation 0 outside"},
            {"negative frame count",
             [](std::vector<uint8_t>& b) { PutU32(b, FRAMES0_AT + 16, 0xFFFFFFFEu); },
             "frames of animation 0 outside"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(Parses(bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // The untouched bytes still load, so the refusals above come from the damage.
    EXPECT_TRUE(Parses(good));
}

// Pointers may overlap: the second animation keeps its own record but reads the three frames of
// the first, so frame 2 has the offset 7 of the walk.
TEST(AnmSetFile, FramesHeadersMayShareOneFrameArray) {
    std::vector<uint8_t> bytes = WriteAnmSet(TwoAnimations());
    // The second record points at the first one's frames header.
    PutU32(bytes, RECORD0_AT + AnmSet::RECORD_SIZE + 136, GetU32(bytes, RECORD0_AT + 136));
    AnmSet set;
    ASSERT_TRUE(set.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(set.Animation(1).frames.count, 3);
    EXPECT_EQ(set.Frame(set.Animation(1), 2).offsetX, 7);
}

TEST(AnmSetFile, LoadsThroughTheFileHelpersAndRefusesWhatIsMissingOrDamaged) {
    std::string path = enginetest::ScratchFile("anm/boss.anm");
    ASSERT_TRUE(SaveAnmSet(path, TwoAnimations()));
    AnmSet set;
    ASSERT_TRUE(set.LoadFile(path)) << set.ErrorText();
    EXPECT_EQ(set.Count(), 2);

    EXPECT_FALSE(set.LoadFile(enginetest::ScratchFile("anm/none.anm")));
    // The same object held two animations a moment ago; a failed load must empty it rather than
    // keep the old ones.
    EXPECT_EQ(set.Count(), 0);
    EXPECT_NE(set.ErrorText().find("cannot open"), std::string::npos);

    // A header that claims 4 GB of blob in a short file fails without reading past the file.
    std::vector<uint8_t> bytes = WriteAnmSet(TwoAnimations());
    // The size field is the one at offset 8. The error is expected to begin its reason with the
    // file name, which Parse alone could not know.
    PutU32(bytes, 8, 0xFFFFFFFFu);
    enginetest::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(set.LoadFile(path));
    EXPECT_NE(set.ErrorText().find("boss.anm: the blob is cut short"), std::string::npos)
            << set.ErrorText();
}

// An animation line gives the name, image file, width, play mode and fps, and the frame lines
// after it belong to it. Lines starting with # and empty lines are skipped.
TEST(AnmDescription, StatementsMakeAnimationsAndMistakesNameTheirLine) {
    std::vector<AnmSourceAnimation> animations;
    std::string error;
    ASSERT_TRUE(ParseAnmDescription("# boss\n"
                                    "animation bossbridle01 images\\boss.png 64 0 10\n"
                                    "\n"
                                    "frame 0 0 32 32 0 0\n"
                                    "frame 32 0 32 32 1 -1\n"
                                    "animation bossbrwalk images\\walk.png 64 1 8\n",
                                    animations, error))
            << error;
    ASSERT_EQ(animations.size(), 2u);
    EXPECT_EQ(animations[0].frames.size(), 2u);
    EXPECT_EQ(animations[0].frames[1].offsetY, -1);
    EXPECT_EQ(animations[1].playMode, 1);
    // In order: a frame before any animation, a missing fps, a word too many, a frame with three
    // numbers instead of six, and an unknown statement.
    for (const char* bad : {"frame 0 0 1 1 0 0\n", "animation a b 1 0\n", "animation a b 1 0 1 x\n",
                            "animation a b 1 0 1\nframe 1 2 3\n", "sprite a\n"}) {
        animations.clear();
        EXPECT_FALSE(ParseAnmDescription(bad, animations, error)) << bad;
        // rfind with position 0 matches at the very start only, so the message has to open with
        // the line.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

} // namespace
