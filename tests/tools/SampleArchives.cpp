/*
 * Reads the built sample archives back into memory for the tests, and turns their UTF-16 documents
 * into UTF-8 and back. LoadSampleArchives takes names and sizes from an archive's own directory,
 * then pulls the members through a mounted reader into a SampleFiles. The suite fixture runs that
 * once and keeps the result in statics, which its tests share until the suite ends and deletes it.
 * A failed load is kept as a flag and a message, so that SetUp can fail a test with the reason.
 */
#include "tests/tools/SampleArchives.h"

#include <fstream>
#include <iterator>

#include "framework/base/PakDirectory.h"
#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"
#include "platform/host/TextCodec.h"
#include "tests/support/TestEnv.h"
#include "tools/cafegen/WideXml.h"

namespace toolstest {

std::string ArchiveFolder() { return tovina::test::BuildPath("bin"); }

bool LoadSampleArchives(const std::string& folder, SampleFiles& out, std::string& error) {
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        std::string path = folder + "/" + archive + ".pak";
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
        Dovra::PakDirectory directory;
        if (stored.empty() || !directory.Parse(stored.data(), stored.size())) {
            error = path + ": " + (stored.empty() ? "missing" : directory.ErrorText());
            return false;
        }
        // Each archive alone, so a member of a later archive does not hide an earlier one's.
        Dovra::PakInterface reader;
        if (!reader.MountArchive(path)) {
            error = path + ": the reader refuses it";
            return false;
        }
        for (const Dovra::PakDirectoryEntry& entry : directory.Entries()) {
            Dovra::PakFile* file = Dovra::PakOpen(entry.name.c_str(), "rb");
            if (!file) {
                error = path + ": " + entry.name + " does not open";
                return false;
            }
            // Sized from the directory entry, so a member whose data ends early is caught by the
            // count below.
            Bytes bytes(entry.size);
            size_t got = Dovra::PakRead(bytes.data(), 1, bytes.size(), file);
            Dovra::PakClose(file);
            if (got != bytes.size()) {
                error = path + ": " + entry.name + " reads short";
                return false;
            }
            out.Put(archive, entry.name, std::move(bytes));
        }
    }
    return true;
}

std::string DocumentText(const Bytes& bytes) {
    std::u16string wide;
    // Starts at 2 to step over the byte-order mark, which is not checked, and joins pairs low byte
    // first: 0x41 0x00 gives U+0041. An odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        wide += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    return host::TextCodec::ToUtf8(wide);
}

Bytes DocumentBytes(const std::string& utf8) {
    std::string wide = WidenXmlText(utf8);
    return Bytes(wide.begin(), wide.end());
}

SampleFiles* SampleArchivesTest::files_ = nullptr;
bool SampleArchivesTest::loaded_ = false;
std::string SampleArchivesTest::error_;

void SampleArchivesTest::SetUpTestSuite() {
    files_ = new SampleFiles;
    loaded_ = LoadSampleArchives(ArchiveFolder(), *files_, error_);
}

void SampleArchivesTest::TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
}

} // namespace toolstest
