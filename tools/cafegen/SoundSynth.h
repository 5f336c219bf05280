#pragma once
// Synthesised sounds: tones with envelopes, noise, and small tunes, written as 16-bit WAV files
// or as Ogg Vorbis (through the encoder program, which keeps the encoder library apart from the
// decoder the framework links). Every random number comes from a seeded generator, and the Ogg stream has a
// fixed serial number, so the same recipe always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

constexpr int SOUND_RATE = 22050;

class SoundSynth {
public:
    explicit SoundSynth(double seconds, uint32_t seed = 1);

    // A tone of `freq` Hz from `start` lasting `length` seconds, with a short attack and an
    // exponential decay; `harmonics` adds overtones (bell-like when > 0).
    void Tone(double start, double length, double freq, double volume, double decay = 6,
              double harmonics = 0.3, double glide = 0);
    // Noise through a one-pole low-pass filter with an envelope.
    void Noise(double start, double length, double volume, double smooth = 0.5, double decay = 20);
    // A tune in a simple text: notes "C5 E5 G5 - C6" (a dash rests), one per beat.
    void Melody(const std::string& notes, double start, double beat, double volume,
                double decay = 5, double harmonics = 0.3);

    std::vector<uint8_t> Wav() const;
    // Ogg Vorbis through the encoder program (tools/vorbis/oggencode); false with a reason when
    // it fails.
    bool Ogg(const std::string& encoder, std::vector<uint8_t>& out, std::string& error) const;

    const std::vector<float>& Samples() const { return samples_; }

private:
    double Random();

    std::vector<float> samples_;
    uint32_t state_;
};

// The frequency of a note name such as "A4" or "F#3"; 0 for a rest or an unknown name.
double NoteFrequency(const std::string& note);
