/*
 * Turns the section and offset addresses in a report into readable names and source positions,
 * using the text of a map file. SymbolizeFromMapFile picks and reads the file, then hands its text
 * to SymbolizeWithMapText. That function first collects symbols and line entries into two ordered
 * tables, then scans the report and rewrites it in place, with Lookup finding the nearest entry in
 * each table. Without symbols the report stays as it is.
 */
#include "framework/diag/MapFileSymbols.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "platform/dbghelp/DbgHelp.h"

namespace Dovra {

namespace {

using MapKey = std::pair<unsigned, unsigned>; // section, offset

struct MapLine {
    std::string file;
    int line = 0;
};

// The entry that holds (section, offset): the first key not below it, or the one before when that
// is past the offset. Null when the section has no entry at or below the offset.
template <class Table>
const typename Table::value_type* Lookup(const Table& table, MapKey wanted) {
    auto it = table.lower_bound(wanted);
    if (it == table.end()) {
        return nullptr;
    }
    // With keys at offsets 0x1000 and 0x1200 of one section, an address at 0x1100 lands on 0x1200
    // and steps back to 0x1000.
    if (it->first.second != wanted.second) {
        if (it == table.begin()) {
            return nullptr;
        }
        --it;
    }
    // Stepping back can cross into the section before: for 0002:00000010, with 0002 starting at
    // 0x40, it reaches the last key of 0001, which is refused here.
    if (it->first.first != wanted.first || it->first.second > wanted.second) {
        return nullptr;
    }
    return &*it;
}

bool Hex(const std::string& text, unsigned& value) { return ParseHex(text, value); }

// No member type, no throw signatures, no access specifiers, no allocation model.
constexpr unsigned MapUndecorateFlags = 0x388;

} // namespace

void SymbolizeWithMapText(std::string& report, const std::string& mapText) {
    std::map<MapKey, std::string> symbols;
    std::map<MapKey, MapLine> lines;
    std::string sourceFile;
    std::istringstream in(mapText);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 4095) line.resize(4095);
        if (line.size() > 22 && line[5] == ':') {
            unsigned section = 0;
            unsigned offset = 0;
            const size_t end = line.find(' ', 21);
            if (Hex(line.substr(1, 4), section) && Hex(line.substr(6, 8), offset) &&
                line[20] == ' ' && end != std::string::npos) {
                symbols[{section, offset}] = line.substr(21, end - 21);
            }
        } else if (line.compare(0, 12, "Line numbers") == 0) {
            const size_t open = line.find('(');
            const size_t close = line.rfind(')');
            // The first '(' and the last ')' are paired, so parentheses inside the path survive;
            // without a closing one the rest of the line is taken.
            if (open != std::string::npos) {
                sourceFile = line.substr(open + 1, close == std::string::npos || close < open
                                                           ? std::string::npos
                                                           : close - open - 1);
            }
        } else if (!sourceFile.empty() && line.size() == 80) {
            // The file name stays in force for all entry lines until the next header.
            for (int k = 0; k < 4; ++k) {
                const std::string entry = line.substr(static_cast<size_t>(20 * k), 20);
                unsigned section = 0;
                unsigned offset = 0;
                if (Hex(entry.substr(7, 4), section) && entry[11] == ':' &&
                    Hex(entry.substr(12, 8), offset)) {
                    lines[{section, offset}] =
                            MapLine{sourceFile, std::atoi(entry.substr(0, 6).c_str())};
                }
            }
        }
    }
    if (symbols.empty()) {
        return;
    }
    // The scan starts at 4 because four section digits must stand before the colon. The size is
    // read anew on each turn, as replacements change the report's length.
    for (size_t p = 4; p < report.size(); ++p) {
        if (report[p] != ':') {
            continue;
        }
        unsigned section = 0;
        unsigned offset = 0;
        if (!Hex(report.substr(p - 4, 4), section) || !Hex(report.substr(p + 1, 8), offset)) {
            continue;
        }
        const auto* symbol = Lookup(symbols, {section, offset});
        if (!symbol) {
            continue;
        }
        char readable[4096];
        std::string replacement = dbghelp::UnDecorateSymbolName(symbol->second.c_str(), readable,
                                                                sizeof readable, MapUndecorateFlags)
                                          ? readable
                                          : symbol->second;
        char number[64];
        if (offset != symbol->first.second) {
            std::snprintf(number, sizeof number, "+0x%X", offset - symbol->first.second);
            replacement += number;
        }
        if (const auto* source = Lookup(lines, {section, offset})) {
            std::snprintf(number, sizeof number, " line %d +0x%X", source->second.line,
                          offset - source->first.second);
            replacement += "\r\n    " + source->second.file + number;
        }
        // An address takes 13 characters, 4 + 1 + 8; near the end of the report fewer may be left.
        const size_t length = std::min<size_t>(13, report.size() - (p - 4));
        report.replace(p - 4, length, replacement);
    }
}

void SymbolizeFromMapFile(std::string& report) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> found;
    // The error_code forms end the loop on a failure instead of throwing, and names found up to
    // then are still used.
    for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0) {
            found.push_back(name);
        }
    }
    if (found.empty()) {
        return;
    }
    // Directory order is unspecified, so sorting makes the choice repeatable.
    std::sort(found.begin(), found.end());
    std::ifstream file(found.front(), std::ios::binary);
    if (!file) {
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    SymbolizeWithMapText(report, text.str());
}

} // namespace Dovra
