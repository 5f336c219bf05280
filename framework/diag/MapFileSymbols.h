#pragma once
// Symbol names and source lines for the section:offset addresses of a crash report, from a linker
// map file in the current folder.
//
// Rules kept here:
// - The map file is the first "*.map" of the current folder in name order; without one the report
//   keeps its addresses. The build writes none: a map file of this shape is something a developer
//   brings (docs/diagnostics.md).
// - Public-symbol lines: ':' at character 5, section in characters 1-4 and offset in 6-13 (hex),
//   a blank at 20 and the decorated name from 21 to the next blank. "Line numbers" headers name
//   the source file in parentheses; entry lines are exactly 80 characters of four 20-character
//   entries (line, section, ':', offset).
// - Every "SSSS:OOOOOOOO" of the report whose section holds a symbol at or below the offset is
//   replaced by the readable name, "+0x%X" when the address is not the symbol's start, and the
//   source line when the line table has one. An address below the first symbol of its section
//   keeps its digits (a negative displacement would say nothing).

#include <string>

namespace Dovra {

// Replaces the addresses of the report using the map file's text.
void SymbolizeWithMapText(std::string& report, const std::string& mapText);

// Finds the map file in the current folder and symbolises the report with it.
void SymbolizeFromMapFile(std::string& report);

} // namespace Dovra
