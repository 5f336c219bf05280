// Parsing a 5 MB XML document (a resource manifest made at start in a temporary folder) with the
// framework's parser, beside pugixml on the same file. Prints the ratio ours / pugixml.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "framework/base/XMLParser.h"

namespace {

namespace fs = std::filesystem;

// Prepare sets these three before the benchmarks run; the timed functions only read them, and main
// removes the folder at the end.
fs::path gFolder;
std::string gPath;
size_t gSize = 0;

void Prepare() {
    std::string pattern = (fs::temp_directory_path() / "xml-bench-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real folder name.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::exit(1);
    }
    gFolder = pattern;
    gPath = (gFolder / "resources.xml").string();
    std::string doc = "<?xml version=\"1.0\"?>\n<ResourceManifest>\n";
    // The size is tested only between groups, so the last group is whole and the document ends a
    // little above 5,242,880 bytes.
    for (int group = 0; doc.size() < 5 * 1024 * 1024; ++group) {
        doc += "  <Resources id=\"Group" + std::to_string(group) + "\">\n";
        doc += "    <SetDefaults path=\"images\\group" + std::to_string(group) +
               "\" idprefix=\"IMAGE_\"/>\n";
        for (int i = 0; i < 50; ++i) {
            // Numbers run on across groups, so no tile or sound id repeats: group 2 with i = 3
            // gives 103.
            const std::string n = std::to_string(group * 50 + i);
            doc += "    <Image id=\"TILE_" + n + "\" path=\"tiles\\tile_" + n +
                   ".png\" alphagrid=\"true\" rows=\"4\" cols=\"8\" anim=\"cycle\" "
                   "framedelay=\"100\"/>\n";
            // Inside an XML comment the ampersand sequence is plain text, while the same kind of
            // sequence in the Font text below is a reference to decode.
            doc += "    <!-- tile " + n + " &amp; its frames -->\n";
            doc += "    <Sound id=\"SFX_" + n + "\" path=\"sounds\\sfx_" + n +
                   ".ogg\" volume=\"0.5\" pan=\"0\"/>\n";
        }
        doc += "    <Font id=\"FONT_" + std::to_string(group) +
               "\" path=\"fonts\\main.txt\">Text &lt;here&gt;</Font>\n";
        doc += "  </Resources>\n";
    }
    doc += "</ResourceManifest>\n";
    // Binary mode writes the bytes unchanged, so the file is as long as the string whose size goes
    // into gSize.
    std::FILE* out = std::fopen(gPath.c_str(), "wb");
    std::fwrite(doc.data(), 1, doc.size(), out);
    std::fclose(out);
    gSize = doc.size();
}

void BM_XMLParser(benchmark::State& state) {
    for (auto _ : state) {
        Dovra::XMLParser parser;
        // Opening by path is part of the timed loop, as load_file is in the pugixml benchmark, so
        // the ratio compares the same span of work.
        parser.Open(gPath);
        Dovra::XMLItem item;
        size_t items = 0;
        while (parser.ParseNext(item)) {
            ++items;
        }
        // The item loop ends with a plain false, so the failure flag has to be asked separately
        // before the count means anything.
        if (parser.Failed()) {
            state.SkipWithError("parse failed");
        }
        // Keeps the compiler from dropping a count that nothing else uses.
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gSize));
}
BENCHMARK(BM_XMLParser)->Unit(benchmark::kMillisecond);

void BM_Pugixml(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_file(gPath.c_str());
        if (!result) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gSize));
}
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);

// Elements nested `depth` deep, read item by item: the time per element should not depend on
// the depth.
void BM_XMLNested(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const std::string path = (gFolder / ("nested-" + std::to_string(depth) + ".xml")).string();
    {
        // The block frees the text before timing starts. Each level takes 11 + 12 characters, so
        // depth 160000 makes a file of 3,680,000 bytes.
        std::string doc;
        for (int i = 0; i < depth; ++i) doc += "<Resources>";
        for (int i = 0; i < depth; ++i) doc += "</Resources>";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(doc.data(), 1, doc.size(), out);
        std::fclose(out);
    }
    for (auto _ : state) {
        Dovra::XMLParser parser;
        parser.Open(path);
        Dovra::XMLItem item;
        size_t items = 0;
        while (parser.ParseNext(item)) {
            ++items;
        }
        // Each element must give two items, one for its start and one for its end: depth 1000 has
        // to yield exactly 2000.
        if (parser.Failed() || items != 2 * static_cast<size_t>(depth)) {
            state.SkipWithError("parse failed");
        }
    }
    // Counts elements, not parser items, so the reported rate is per nesting level.
    state.SetItemsProcessed(state.iterations() * depth);
}
// The arguments become part of the benchmark names, and main looks the results up as
// "BM_XMLNested/1000" and "BM_XMLNested/160000"; change both together.
BENCHMARK(BM_XMLNested)->Arg(1000)->Arg(160000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Prepare();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::error_code ec;
    // Runs after the last benchmark has read its files; the error_code overload keeps a failed
    // removal from throwing.
    fs::remove_all(gFolder, ec);
    // A command-line filter can leave a benchmark out, so each ratio is printed only when both of
    // its times were recorded.
    const auto ours = reporter.seconds.find("BM_XMLParser");
    const auto pugi = reporter.seconds.find("BM_Pugixml");
    if (ours != reporter.seconds.end() && pugi != reporter.seconds.end() && pugi->second > 0) {
        std::printf("ratio XMLParser / pugixml: %.2fx\n", ours->second / pugi->second);
    }
    const auto shallow = reporter.seconds.find("BM_XMLNested/1000");
    const auto deep = reporter.seconds.find("BM_XMLNested/160000");
    if (shallow != reporter.seconds.end() && deep != reporter.seconds.end() &&
        shallow->second > 0) {
        // Each time is divided by its own depth first: 1 ms at 1000 and 160 ms at 160000 print
        // 1.00x, meaning the cost grows linearly.
        std::printf("time per element, 160000 deep / 1000 deep: %.2fx\n",
                    (deep->second / 160000) / (shallow->second / 1000));
    }
    benchmark::Shutdown();
    return 0;
}
