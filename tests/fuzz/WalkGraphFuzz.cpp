// Builds a walk graph document from arbitrary bytes (points on a small grid with many shared
// spots, a few far away; edges between any two of them, to themselves and to missing names),
// loads it, and searches and follows the route between every pair of points. A search that does
// not end shows as a timeout; a predecessor cycle or a route that does not join its ends aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/board/WalkGraph.h"
#include "platform/win32/Threads.h"

namespace {

std::string PointName(uint8_t byte) { return std::string(1, char('A' + byte % 14)); }

int Coordinate(uint8_t byte) {
    // Mostly a grid of 4 x 4 spots, so that points share spots; sometimes far out.
    if (byte >= 250) return byte % 2 == 0 ? 2000000000 : -2000000000;
    return (byte % 4) * 7;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        win32::CoInitialize(nullptr);
        return true;
    }();
    (void)started;
    if (size < 1) {
        return 0;
    }
    const size_t points = data[0] % 12;
    size_t at = 1;
    std::string text = "<graph name=\"boss\"><points>";
    for (size_t i = 0; i < points && at + 2 < size; ++i, at += 3) {
        text += "<point name=\"" + PointName(data[at]) + "\" x=\"" +
                std::to_string(Coordinate(data[at + 1])) + "\" y=\"" +
                std::to_string(Coordinate(data[at + 2])) + "\" direction=\"" +
                (data[at] % 3 == 0 ? "tl" : "") + "\"/>";
    }
    text += "</points><edges>";
    for (; at + 1 < size; at += 2) {
        text += "<edge p1=\"" + PointName(data[at]) + "\" p2=\"" + PointName(data[at + 1]) + "\"/>";
    }
    text += "</edges></graph>";

    std::unique_ptr<XmlDocument> document;
    if (!XmlCreateDocument(document) ||
        !document->loadXML(std::u16string(text.begin(), text.end()))) {
        return 0;
    }
    WalkGraph graph;
    graph.Load(document->selectSingleNode(u"graph"));
    for (const auto& [from, a] : graph.Points()) {
        for (const auto& [to, b] : graph.Points()) {
            if (!graph.FindRoute(from, to)) {
                continue;
            }
            const auto& route = graph.RoutePoints();
            if (route.empty() || route.front() != from || route.back() != to ||
                route.size() > graph.Points().size()) {
                std::abort();
            }
            int x = 0, y = 0, stepX = 0, stepY = 0;
            for (float t : {0.0f, 0.5f, 3.0f, 1e9f})
                graph.FollowRoute(t, 10.0f, x, y, stepX, stepY);
        }
    }
    return 0;
}
