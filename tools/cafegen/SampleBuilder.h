#pragma once
// Makes the whole café data set from its sources: the XML documents below the source folder's
// "loc", "data" and "mod" folders (UTF-8, widened to UTF-16 for the engine), and everything the
// art catalogue ("art/catalogue.xml") asks for: animation sets with their sprite sheets, images,
// glyph sheets with font descriptors, sounds and music. Other files below the three folders are
// copied as they are.
//
// Rules kept here:
// - Nothing depends on the clock, the machine or the order a folder lists its files in: folders
//   are walked in sorted order and every random choice comes from a fixed seed.
// - Besides "art/catalogue.xml", every other XML file of "art" is a catalogue of the same form,
//   made after it in name order.
// - The first problem ends the build; ErrorText names the file and the element.

#include <string>

#include "tools/cafegen/SampleFiles.h"

class SampleBuilder {
public:
    // The Ogg Vorbis encoder is the program oggencode beside the running program.
    SampleBuilder();
    void SetEncoder(const std::string& path) { encoder_ = path; }
    bool Build(const std::string& sourceFolder, SampleFiles& out);
    const std::string& ErrorText() const { return error_; }

private:
    bool CopySources(const std::string& sourceFolder, SampleFiles& out);
    bool BuildArt(const std::string& catalogueText, const std::string& name, SampleFiles& out);
    bool Fail(const std::string& text);

    std::string encoder_;
    std::string error_;
};
