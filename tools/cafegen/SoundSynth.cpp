/*
 * Mixes sounds into one buffer of float samples whose length is fixed at construction: tones and
 * noise add to what is already there, and a melody is a run of tones. Whatever reaches past the
 * end of the buffer is cut off. Encoding reads the buffer without changing it, and the Ogg path
 * feeds the WAV bytes to an outside program and reads its result back from a temporary folder.
 */
#include "tools/cafegen/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

// At least 0.01 seconds, 220 samples, are kept so the buffer is never empty. A zero seed becomes 1
// because the generator's shifts and XORs would turn zero into zero forever.
SoundSynth::SoundSynth(double seconds, uint32_t seed)
    : samples_(static_cast<size_t>(std::max(0.01, seconds) * SOUND_RATE), 0.0f),
      state_(seed ? seed : 1) {}

double SoundSynth::Random() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 24 bits divided by 2^23, less 1, give a value from -1 up to but not including 1.
    return (state_ & 0xFFFFFF) / static_cast<double>(0x800000) - 1.0;
}

void SoundSynth::Tone(double start, double length, double freq, double volume, double decay,
                      double harmonics, double glide) {
    size_t first = static_cast<size_t>(start * SOUND_RATE);
    size_t count = static_cast<size_t>(length * SOUND_RATE);
    double phase = 0;
    for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
        double t = static_cast<double>(i) / SOUND_RATE;
        double env = std::min(1.0, t / 0.006) * std::exp(-decay * t) *
                     std::min(1.0, (length - t) / 0.01);
        double f = freq * (1 + glide * t / length);
        // Phase is summed sample by sample so that a glide bends the pitch without jumps in the
        // wave. A glide of 0.8 ends near 1.8 times the starting frequency.
        phase += 2 * M_PI * f / SOUND_RATE;
        double v = std::sin(phase) + harmonics * 0.5 * std::sin(2 * phase) +
                   harmonics * 0.25 * std::sin(3 * phase);
        // The overtones can add at most 0.5 + 0.25 times harmonics, so this division keeps the
        // wave within the asked volume.
        samples_[first + i] += static_cast<float>(volume * env * v / (1 + harmonics * 0.75));
    }
}

void SoundSynth::Noise(double start, double length, double volume, double smooth, double decay) {
    size_t first = static_cast<size_t>(start * SOUND_RATE);
    size_t count = static_cast<size_t>(length * SOUND_RATE);
    double last = 0;
    for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
        double t = static_cast<double>(i) / SOUND_RATE;
        double env = std::min(1.0, t / 0.003) * std::exp(-decay * t);
        // A higher smooth keeps more of the previous value and dulls the noise. Each sample
        // written draws one random number, so reordering Noise calls changes the result for the
        // same seed.
        last = last * smooth + Random() * (1 - smooth);
        samples_[first + i] += static_cast<float>(volume * env * last);
    }
}

void SoundSynth::Melody(const std::string& notes, double start, double beat, double volume,
                        double decay, double harmonics) {
    double t = start;
    std::string note;
    auto play = [&]() {
        // Repeated spaces leave the note empty and take no time, while a dash or unknown name has
        // frequency 0 and passes one silent beat. A note rings for 1.6 beats, overlapping the
        // next.
        if (!note.empty()) {
            double f = NoteFrequency(note);
            if (f > 0) {
                Tone(t, beat * 1.6, f, volume, decay, harmonics);
            }
            t += beat;
        }
        note.clear();
    };
    for (char c : notes) {
        if (c == ' ') {
            play();
        } else {
            note += c;
        }
    }
    // The last note has no space after it to trigger it.
    play();
}

double NoteFrequency(const std::string& note) {
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') {
        return 0;
    }
    int semitone = steps[note[0] - 'A'];
    size_t pos = 1;
    if (note[pos] == '#') {
        ++semitone;
        ++pos;
    } else if (note[pos] == 'b') {
        --semitone;
        ++pos;
    }
    if (pos >= note.size() || note[pos] < '0' || note[pos] > '8') {
        return 0;
    }
    int octave = note[pos] - '0';
    // Counts semitones from A4. C5 gives 0 - 9 + 12 = 3, about 523.25 Hz.
    int fromA4 = semitone - 9 + (octave - 4) * 12;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (const char* c = tag; *c != '\0'; ++c) {
        out.push_back(static_cast<uint8_t>(*c));
    }
}

float Clip(float v) { return std::max(-1.0f, std::min(1.0f, v)); }

} // namespace

std::vector<uint8_t> SoundSynth::Wav() const {
    std::vector<uint8_t> out;
    uint32_t dataSize = static_cast<uint32_t>(samples_.size() * 2);
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVEfmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, SOUND_RATE);
    Put32(out, SOUND_RATE * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (float s : samples_) {
        // Overlapping sounds can sum past 1, so they are clipped before scaling; 32000 stays
        // inside the 16-bit range.
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(Clip(s) * 32000))));
    }
    return out;
}

bool SoundSynth::Ogg(const std::string& encoder, std::vector<uint8_t>& out,
                     std::string& error) const {
    char folder[] = "/tmp/cafegen-XXXXXX";
    if (!mkdtemp(folder)) {
        error = "cannot make a temporary folder";
        return false;
    }
    std::string target = std::string(folder) + "/sound.ogg";
    std::string command = "'" + encoder + "' 0.1 '" + target + "'";
    // Started before SIGPIPE is blocked, so the encoder does not inherit the blocked signal.
    std::FILE* pipe = popen(command.c_str(), "w");
    bool ok = pipe != nullptr;
    if (ok) {
        // An encoder that ends early (or never starts) closes the pipe; the write then fails
        // with EPIPE instead of the signal ending the whole program. The signal is held for
        // this thread only, and one raised by the write is taken back before it is let through.
        sigset_t pipeSignal;
        sigset_t before;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
        std::vector<uint8_t> wav = Wav();
        ok = std::fwrite(wav.data(), 1, wav.size(), pipe) == wav.size();
        // pclose comes first in the test so the encoder is waited for even after a failed write.
        // It also flushes buffered bytes, which can raise SIGPIPE too, so the signal is still
        // blocked here.
        ok = pclose(pipe) == 0 && ok;
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (ok) {
        std::ifstream in(target, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ok = !out.empty();
    }
    // Runs on success and failure alike; the file goes first because rmdir removes only an empty
    // folder.
    std::remove(target.c_str());
    rmdir(folder);
    if (!ok) {
        error = "the encoder " + encoder + " failed";
    }
    return ok;
}
