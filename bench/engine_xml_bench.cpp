// Loading a UI document of 2 MB (UTF-16 with a byte-order mark, made at start in a temporary
// folder) through the engine's document layer, beside pugixml called directly on the same bytes;
// then reading every widget element's bounds both ways. Prints the ratios ours / pugixml.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/base/XmlAccess.h"
#include "platform/win32/Threads.h"

namespace {

namespace fs = std::filesystem;

// Builds one document in memory and on disk, then times two jobs on it for each library. Prepare
// fills the shared globals, which the benchmarks only read: the open pair loads the file again in
// every iteration, while the walk pair parses once before the timed loop and then only sums
// attributes. The two sides must keep doing equal work, since main divides their times, which it
// finds by benchmark name in the reporter. Prepare therefore has to run before the benchmarks, and
// the folder goes only after them.
fs::path gFolder;
std::string gPath;
size_t gSize = 0;
std::string gBytes; // the file, for pugixml

void Prepare() {
    std::string pattern = (fs::temp_directory_path() / "engine-xml-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::exit(1);
    }
    gFolder = pattern;
    gPath = (gFolder / "ui.xml").string();
    std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<root>\r\n";
    // Each char is widened to one 16-bit unit. That is right only for ASCII text; a UTF-8 sequence
    // would be split into several wrong characters.
    auto add = [&doc](const std::string& text) { doc.append(text.begin(), text.end()); };
    for (int i = 0; i < 400; ++i) {
        add("  <texture id=\"tex_" + std::to_string(i) + "\" file=\"images\\ui\\tex_" +
            std::to_string(i) + ".png\"/>\r\n");
    }
    // doc.size() counts 16-bit units, so it is doubled to compare bytes. The test runs before each
    // dialog, so the last dialog and the closing tag carry the file a little past 2 MB.
    for (int d = 0; doc.size() * 2 < 2 * 1024 * 1024; ++d) {
        const std::string n = std::to_string(d);
        add("  <element type=\"qcdialog\" name=\"dialog_" + n +
            "\" x=\"0\" y=\"0\" width=\"800\" height=\"600\" modal=\"true\">\r\n");
        // The remainder keeps the reference within tex_0 to tex_399, the textures declared above,
        // however many dialogs are made.
        add("    <texture id=\"normal\" texture=\"tex_" + std::to_string(d % 400) + "\"/>\r\n");
        for (int w = 0; w < 12; ++w) {
            const std::string m = std::to_string(w);
            // Buttons step down and to the right: w = 3 gives x = 70 and y = 190.
            add("    <element type=\"qcbutton\" name=\"button_" + m + "\" x=\"" +
                std::to_string(40 + w * 10) + "\" y=\"" + std::to_string(100 + w * 30) +
                "\" width=\"120\" height=\"28\" label=\"btn_" + n + "_" + m +
                "\" snd_click=\"click\">\r\n");
            add("      <textattr id=\"normal\" color=\"0xFFFFFFFF\" font=\"Arial14\"/>\r\n");
            add("      <texture id=\"over\" texture=\"tex_" + std::to_string(w) + "\"/>\r\n");
            add("    </element>\r\n");
        }
        add("  </element>\r\n");
    }
    doc += u"</root>\r\n";
    // The little-endian byte-order mark. The loop below must match it by writing the low byte
    // first: '<' (0x003C) becomes 3C 00. The shifts make this independent of the machine's own
    // byte order.
    gBytes = "\xFF\xFE";
    for (char16_t c : doc) {
        gBytes += static_cast<char>(c & 0xFF);
        gBytes += static_cast<char>(c >> 8);
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a benchmark opens the file.
    std::ofstream(gPath, std::ios::binary).write(gBytes.data(), gBytes.size());
    gSize = gBytes.size();
}

// The document is created and destroyed inside the loop, so the time covers opening, finding the
// root and freeing the tree.
void BM_EngineXmlOpen(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<XmlDocument> document = XmlOpenFile(gPath.c_str());
        XmlNode root = document ? document->selectSingleNode(u"root") : XmlNode();
        if (!root) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gSize));
}
BENCHMARK(BM_EngineXmlOpen)->Unit(benchmark::kMillisecond);

void BM_PugixmlOpen(benchmark::State& state) {
    for (auto _ : state) {
        // The same work: the file read whole, the mark skipped, the text parsed as UTF-16.
        std::FILE* file = std::fopen(gPath.c_str(), "rb");
        std::string bytes(gSize, '\0');
        size_t got = file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
        if (file) {
            std::fclose(file);
        }
        // Cuts the buffer to what was really read, which is 0 when the file could not be opened.
        // The check that follows also keeps size() - 2 from wrapping round to a huge unsigned
        // value.
        bytes.resize(got);
        if (bytes.size() < 2) {
            state.SkipWithError("read failed");
            break;
        }
        pugi::xml_document doc;
        // With the mark skipped there is nothing left to announce the encoding, so it is named
        // explicitly.
        pugi::xml_parse_result result = doc.load_buffer(
                bytes.data() + 2, bytes.size() - 2, pugi::parse_default, pugi::encoding_utf16_le);
        pugi::xml_node root = doc.child("root");
        if (!result || !root) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gSize));
}
BENCHMARK(BM_PugixmlOpen)->Unit(benchmark::kMillisecond);

// Visitor for XmlForEachNode. The context must point to an int64_t, as the cast is unchecked; each
// visited node adds its four values to that running total.
bool SumBounds(const XmlNode& node, void* context, intptr_t) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    XmlGetAttrInt(node, u"x", x);
    XmlGetAttrInt(node, u"y", y);
    XmlGetAttrInt(node, u"width", w);
    XmlGetAttrInt(node, u"height", h);
    *static_cast<int64_t*>(context) += x + y + w + h;
    return true;
}

void BM_EngineXmlWalk(benchmark::State& state) {
    std::unique_ptr<XmlDocument> document = XmlOpenFile(gPath.c_str());
    XmlNode root = document->selectSingleNode(u"root");
    for (auto _ : state) {
        int64_t sum = 0;
        // The lambda captures nothing, so the sum travels through context. Each dialog adds its
        // own bounds and then those of its 12 buttons, 13 elements in all, and the inner call
        // passes the same pointer on.
        XmlForEachNode(
                root, u"element",
                [](const XmlNode& dialog, void* context, intptr_t) {
                    SumBounds(dialog, context, 0);
                    XmlForEachNode(dialog, u"element", SumBounds, context, 0);
                    return true;
                },
                &sum, 0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EngineXmlWalk)->Unit(benchmark::kMillisecond);

// Parses the in-memory copy once, outside the timing. The relative query "element" selects direct
// children only, so two nested loops reach dialogs and then buttons, as in the engine's walk.
void BM_PugixmlWalk(benchmark::State& state) {
    pugi::xml_document doc;
    doc.load_buffer(gBytes.data() + 2, gBytes.size() - 2, pugi::parse_default,
                    pugi::encoding_utf16_le);
    pugi::xml_node root = doc.child("root");
    auto bounds = [](pugi::xml_node n) {
        return static_cast<int64_t>(n.attribute("x").as_int() + n.attribute("y").as_int() +
                                    n.attribute("width").as_int() + n.attribute("height").as_int());
    };
    for (auto _ : state) {
        int64_t sum = 0;
        for (pugi::xpath_node dialog : root.select_nodes("element")) {
            sum += bounds(dialog.node());
            for (pugi::xpath_node child : dialog.node().select_nodes("element")) {
                sum += bounds(child.node());
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PugixmlWalk)->Unit(benchmark::kMillisecond);

// Looks names up with find, so a benchmark left out by a command-line filter prints no ratio
// instead of a false one. Times of 0.030 and 0.020 print 1.50x.
void PrintRatio(const bench::RatioReporter& reporter, const char* ours, const char* theirs,
                const char* what) {
    auto a = reporter.seconds.find(ours);
    auto b = reporter.seconds.find(theirs);
    if (a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0) {
        std::printf("ratio %s, engine layer / pugixml: %.2fx\n", what, a->second / b->second);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    win32::CoInitialize(nullptr);
    Prepare();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be removed does not stop the
    // ratios from being printed.
    fs::remove_all(gFolder, ec);
    PrintRatio(reporter, "BM_EngineXmlOpen", "BM_PugixmlOpen", "loading a 2 MB UI document");
    PrintRatio(reporter, "BM_EngineXmlWalk", "BM_PugixmlWalk", "reading every widget's bounds");
    benchmark::Shutdown();
    return 0;
}
