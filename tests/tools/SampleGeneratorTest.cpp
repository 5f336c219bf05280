// The generator: the same sources give the same archives byte for byte (a fresh run against the
// build's own), and a broken source is refused with the file and element named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/base/PakArchiveWriter.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/SampleBuilder.h"
#include "tools/cafegen/SoundSynth.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, so the comparison with a fresh archive fails
// instead of the read.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

TEST(SampleGenerator, TheSameSourcesGiveTheSameArchiveBytes) {
    SampleBuilder builder;
    builder.SetEncoder(tovina::test::BuildPath("bin/oggencode"));
    SampleFiles files;
    ASSERT_TRUE(builder.Build(tovina::test::SourcePath("data/sample"), files))
            << builder.ErrorText();
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        Dovra::PakArchiveWriter writer;
        for (const auto& [name, bytes] : files.Archive(archive)) {
            // Members are added in the order the file set yields them. The comparison is of whole
            // archives, so a change in that order or in any stored field shows up as a difference,
            // even when the members' contents agree.
            ASSERT_TRUE(writer.AddData(name, bytes));
        }
        std::vector<uint8_t> fresh;
        ASSERT_TRUE(writer.Build(fresh));
        std::vector<uint8_t> built = FileBytes(toolstest::ArchiveFolder() + "/" + archive + ".pak");
        // Compared inside EXPECT_TRUE, so a mismatch prints the archive's name and not two long
        // byte vectors.
        EXPECT_TRUE(fresh == built) << archive << ".pak differs from the build's";
    }
}

// A small source tree in the scratch folder, holding one well-formed document and no art
// catalogue. A test adds the one file it wants refused.
class BrokenSources : public ::testing::Test {
protected:
    void Write(const std::string& relative, const std::string& text) {
        fs::path path = folder / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void SetUp() override {
        folder = fs::path(tovina::test::ScratchDir()) / "sources";
        // Clears what an earlier test or case wrote, since the scratch folder outlives the fixture
        // object.
        fs::remove_all(folder);
        Write("data/cfg/ok.xml", "<root/>");
    }
    fs::path folder;
};

TEST_F(BrokenSources, AreRefusedWithFileAndElement) {
    struct Case {
        const char* document;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
            {"data/cfg/bad.xml", "<root><a></root>", "data\\cfg\\bad.xml: not well-formed XML"},
            {"art/catalogue.xml",
             "<catalogue><prop part=\"p\" painter=\"nope\" width=\"8\" "
             "height=\"8\" anims=\"idle\"/></catalogue>",
             "art\\catalogue.xml: prop \"p\": unknown painter \"nope\""},
            {"art/catalogue.xml",
             "<catalogue><prop part=\"p\" painter=\"tray_stack\" width=\"0\" "
             "height=\"8\" anims=\"idle\"/></catalogue>",
             "art\\catalogue.xml: prop \"p\": needs a part name and a size between 1 and 2048"},
            {"art/catalogue.xml",
             "<catalogue><prop part=\"p\" painter=\"tray_stack\" width=\"8\" "
             "height=\"8\" anims=\"idle:0\"/></catalogue>",
             "art\\catalogue.xml: prop \"p\": bad animation \"idle:0\""},
            {"art/catalogue.xml",
             "<catalogue><people part=\"p\" kind=\"dog\"><look/></people></catalogue>",
             "art\\catalogue.xml: people \"p\": unknown kind \"dog\""},
            {"art/catalogue.xml", "<catalogue><sound file=\"s.ogg\" recipe=\"kazoo\"/></catalogue>",
             "art\\catalogue.xml: sound \"s.ogg\": needs a file name and a known recipe, not "
             "\"kazoo\""},
            {"art/catalogue.xml",
             "<catalogue><image file=\"i.png\" painter=\"mural\" width=\"4\" "
             "height=\"4\"/></catalogue>",
             "art\\catalogue.xml: image \"i.png\": unknown painter \"mural\""},
            {"art/catalogue.xml", "<catalogue><statue/></catalogue>",
             "art\\catalogue.xml: unknown element \"statue\""},
            {"art/catalogue.xml", "<gallery/>",
             "art\\catalogue.xml: the top element must be \"catalogue\""},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once per test, not once per case, so the folder is reset by
        // hand. Otherwise the first case's malformed data/cfg/bad.xml would still lie there when
        // the later cases build, and its fault could be reported in place of theirs.
        SetUp();
        Write(c.document, c.text);
        SampleBuilder builder;
        builder.SetEncoder(tovina::test::BuildPath("bin/oggencode"));
        SampleFiles files;
        EXPECT_FALSE(builder.Build(folder.string(), files)) << c.text;
        EXPECT_NE(builder.ErrorText().find(c.expected), std::string::npos)
                << "expected: " << c.expected << "\nfound: " << builder.ErrorText();
    }
}

// The fixture writes only data/cfg/ok.xml, so the build has to stop at the absent catalogue. No
// encoder is set, as the build must fail without making a sound.
TEST_F(BrokenSources, AMissingCatalogueIsNamed) {
    SampleBuilder builder;
    SampleFiles files;
    EXPECT_FALSE(builder.Build(folder.string(), files));
    EXPECT_NE(builder.ErrorText().find("catalogue.xml: cannot be read"), std::string::npos)
            << builder.ErrorText();
}

TEST(SoundSynthesis, NotesAndEncodingAreExact) {
    EXPECT_DOUBLE_EQ(NoteFrequency("A4"), 440.0);
    // C5 lies three semitones above A4: 440 * 2^(3/12) = 523.2511. F#3 lies fifteen below: 440 *
    // 2^(-15/12) = 184.9972. A rest ("-") and a name that is no note ("H2") both give 0.
    EXPECT_NEAR(NoteFrequency("C5"), 523.2511, 1e-3);
    EXPECT_NEAR(NoteFrequency("F#3"), 184.9972, 1e-3);
    EXPECT_EQ(NoteFrequency("-"), 0.0);
    EXPECT_EQ(NoteFrequency("H2"), 0.0);
    // Two synths built alike and fed the same calls must agree sample for sample, noise included,
    // and again after encoding. The byte-for-byte archive test above relies on this for the
    // sounds.
    SoundSynth a(0.3, 5), b(0.3, 5);
    a.Melody("C5 E5 G5", 0, 0.1, 0.4);
    a.Noise(0, 0.2, 0.3);
    b.Melody("C5 E5 G5", 0, 0.1, 0.4);
    b.Noise(0, 0.2, 0.3);
    EXPECT_EQ(a.Wav(), b.Wav());
    std::vector<uint8_t> oggA, oggB;
    std::string error;
    ASSERT_TRUE(a.Ogg(tovina::test::BuildPath("bin/oggencode"), oggA, error)) << error;
    ASSERT_TRUE(b.Ogg(tovina::test::BuildPath("bin/oggencode"), oggB, error)) << error;
    EXPECT_EQ(oggA, oggB);
    EXPECT_FALSE(a.Ogg("/nonexistent/oggencode", oggA, error));
    EXPECT_NE(error.find("failed"), std::string::npos);
}

// An encoder that ends without reading closes the pipe while a sound longer than the pipe holds
// is still being written: the encoding fails with its message, and the generator goes on.
TEST(SoundSynthesis, AnEncoderThatEndsWithoutReadingFailsTheSoundOnly) {
    SoundSynth longSound(2.0, 5);
    longSound.Melody("C5 E5 G5 C6", 0, 0.5, 0.4);
    std::vector<uint8_t> ogg;
    std::string error;
    EXPECT_FALSE(longSound.Ogg("/bin/true", ogg, error));
    EXPECT_NE(error.find("the encoder /bin/true failed"), std::string::npos) << error;
    // The same sound is encoded again with the real encoder. This shows that the process survived
    // the closed pipe, where an unhandled SIGPIPE would have ended it, and that the failed attempt
    // left the synth usable.
    EXPECT_TRUE(longSound.Ogg(tovina::test::BuildPath("bin/oggencode"), ogg, error)) << error;
}

} // namespace
