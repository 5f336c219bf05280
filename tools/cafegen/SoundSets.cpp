/*
 * Builds one sound from a catalogue node: the recipe name picks a fixed set of synthesiser calls,
 * the node's attributes tune them, and the finished samples are encoded by file extension and put
 * into the archive. A failure fills in the error text, naming the sound, and stores nothing.
 */
#include <cstdlib>
#include <memory>

#include "tools/cafegen/ArtSets.h"
#include "tools/cafegen/SoundSynth.h"

namespace {

// One recipe per kind of sound; `a` and `b` tune it (a pitch, a length).
bool Render(const std::string& recipe, const pugi::xml_node& node, SoundSynth*& made) {
    // An attribute the node lacks takes the value given here, so a bare recipe plays at 660 Hz for
    // 0.4 seconds.
    double pitch = node.attribute("pitch").as_double(660);
    double length = node.attribute("length").as_double(0.4);
    uint32_t seed = node.attribute("seed").as_uint(7);
    if (recipe == "tune") {
        double beat = node.attribute("beat").as_double(0.25);
        std::string melody = node.attribute("melody").value();
        std::string bass = node.attribute("bass").value();
        size_t beats = Words(melody).size();
        // The extra second lets the last notes ring out: 16 notes at 0.25 seconds make 16 * 0.25 +
        // 1 = 5 seconds. The melody alone sets the length, and each bass note spans two beats, so
        // half as many bass notes fill the tune.
        auto* s = new SoundSynth(beats * beat + 1.0, seed);
        s->Melody(melody, 0, beat, 0.32, 3.5, 0.5);
        s->Melody(bass, 0, beat * 2, 0.22, 2.0, 0.2);
        for (size_t i = 0; i < beats; i += 2) {
            s->Noise(i * beat, 0.05, 0.06, 0.2, 60);
        }
        made = s;
        return true;
    }
    auto* s = new SoundSynth(length + 0.05, seed);
    // Handed over before the recipe is checked, so the caller owns and frees the synthesiser even
    // when the name is unknown.
    made = s;
    if (recipe == "click") {
        s->Tone(0, 0.05, pitch, 0.5, 60, 0.1);
        s->Noise(0, 0.02, 0.2, 0.3, 120);
    } else if (recipe == "chime") {
        int i = 0;
        for (const std::string& note : Words(node.attribute("notes").value())) {
            s->Tone(i * length / 4, length, NoteFrequency(note), 0.4, 5, 0.6);
            ++i;
        }
    } else if (recipe == "whoosh") {
        s->Noise(0, length, 0.5, 0.85, 4);
        s->Tone(0, length, pitch, 0.15, 5, 0, 0.8);
    } else if (recipe == "steps") {
        for (int i = 0; i < 4; ++i) {
            s->Noise(i * length / 4, 0.06, 0.35, 0.7, 50);
        }
    } else if (recipe == "coin") {
        s->Tone(0, length * 0.4, pitch, 0.35, 10, 0.8);
        // The second tone is half as high again, 990 Hz over 660, and 0.12 + 0.88 makes it end
        // exactly at length.
        s->Tone(length * 0.12, length * 0.88, pitch * 1.5, 0.35, 7, 0.8);
    } else if (recipe == "buzz") {
        s->Tone(0, length, pitch, 0.35, 3, 1.0, -0.3);
        s->Tone(length * 0.3, length * 0.7, pitch * 0.94, 0.3, 3, 1.0, -0.3);
    } else if (recipe == "pop") {
        s->Tone(0, length, pitch, 0.5, 18, 0.2, 1.0);
    } else if (recipe == "clatter") {
        // The last of the five tones starts at 4/6 of the length and lasts 2/6, so it ends with
        // the noise.
        for (int i = 0; i < 5; ++i) {
            s->Tone(i * length / 6, length / 3, pitch * (1 + 0.13 * i), 0.2, 25, 1.0);
        }
        s->Noise(0, length, 0.2, 0.4, 10);
    } else {
        return false;
    }
    return true;
}

} // namespace

bool BuildSound(const pugi::xml_node& node, SampleFiles& out, std::string& error,
                const std::string& encoder) {
    std::string file = node.attribute("file").value();
    std::string recipe = node.attribute("recipe").value();
    std::string where = "art\\catalogue.xml: sound \"" + file + "\"";
    SoundSynth* made = nullptr;
    bool known = Render(recipe, node, made);
    // Takes ownership before any return below.
    std::unique_ptr<SoundSynth> synth(made);
    if (file.empty() || !known) {
        error = where + ": needs a file name and a known recipe, not \"" + recipe + "\"";
        return false;
    }
    std::vector<uint8_t> bytes;
    // The match is case-sensitive and needs a name before the extension; any other file name gets
    // WAV bytes.
    bool ogg = file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0;
    if (ogg) {
        std::string reason;
        if (!synth->Ogg(encoder, bytes, reason)) {
            error = where + ": " + reason;
            return false;
        }
    } else {
        bytes = synth->Wav();
    }
    out.Put(node.attribute("archive").as_string("mod"), file, std::move(bytes));
    return true;
}
