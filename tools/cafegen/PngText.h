#pragma once
// Words a painted picture carries about itself, as PNG text chunks ("tEXt": a keyword, a zero
// byte and Latin-1 text) right after the header chunk. Image readers pass over them; the
// validator reads them to see what a picture shows.
//
// Keywords written by the painters:
// - "Cafe": the café (1 to 3) whose place the picture shows, in that café's colours; none on a
//   picture that shows no café of its own.
// - "Title": the words painted on the picture (title and caption).
// - "Caption": the caption alone, drawn where tools/cafegen/Caption.h places it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr const char* PNG_CAFE_KEY = "Cafe";
inline constexpr const char* PNG_TITLE_KEY = "Title";
inline constexpr const char* PNG_CAPTION_KEY = "Caption";

// Adds a text chunk after the header chunk of `png`; nothing when `png` is no PNG file.
void AddPngText(std::vector<uint8_t>& png, const std::string& keyword, const std::string& text);

// The text chunks of a PNG file, keyword to text; a chunk that runs past the end of the file,
// or a file that is no PNG, ends the list.
std::map<std::string, std::string> ReadPngTexts(const std::vector<uint8_t>& png);
