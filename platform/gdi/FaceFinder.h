#pragma once
// Which font file draws a face name. Names the data uses ("Arial", "Tahoma", "Arial Unicode MS",
// "System") are looked up through fontconfig, which maps them to an installed family (Liberation,
// DejaVu) by its own alias rules; a face pinned to a file (PinFace) always uses that file, so
// tests that compare text pixels or widths do not depend on the machine's font configuration.
// Look-ups are cached; all functions are safe from any thread.

#include <cstdint>
#include <string>

namespace gdi {

struct FaceFile {
    std::string path;    // empty: nothing found
    int index = 0;       // face index inside the file
    bool bold = false;   // the file's own design is bold
    bool italic = false; // the file's own design is italic or oblique
};

// The file for a face name and style. Never empty while any scalable font is installed.
FaceFile FindFace(const std::string& face, bool bold, bool italic);
// A file that has the character, as close to the face and style as fontconfig finds; empty when
// no installed font has it.
FaceFile FindFaceForChar(const std::string& face, bool bold, bool italic, char32_t c);

// Requests for this face name (any letter case) use the file from now on; its style is read from
// the file. False when the file cannot be read as a font.
bool PinFace(const std::string& face, const std::string& fontFile);
void UnpinFaces();

} // namespace gdi
