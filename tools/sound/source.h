// What the instrument and tune sources describe, after parsing.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sound {

// A fault in a source: the message already starts with "file:line: ".
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Wave { Square, Triangle, Saw, Sine, Noise };

struct Instrument {
    std::string name;
    Wave wave = Wave::Square;
    double duty = 0.5;  // square only: the share of each period spent high
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.05;  // seconds; sustain level
    double vibratoRate = 0, vibratoDepth = 0, vibratoDelay = 0;         // Hz, semitones, seconds
    double slideSemitones = 0, slideSeconds = 0;  // the pitch glides away from the note
    double lowpassHz = 0, highpassHz = 0;         // 0: off
    double detuneCents = 0;                       // a second oscillator this far above
    double volume = 1;
};

using InstrumentSet = std::map<std::string, Instrument>;

struct NoteEvent {
    int startTick = 0;
    int lengthTicks = 0;
    std::vector<int> keys;  // one key, or several sounding together
    double velocity = 1;
};

struct Voice {
    std::string name;
    Instrument instrument;
    double volume = 1;
    double pan = 0;   // -1 left .. 1 right
    double gate = 1;  // share of each note's length held before the release
    double echoSeconds = 0, echoFeedback = 0;
    std::vector<NoteEvent> notes;
    int lengthTicks = 0;
    int line = 0;
};

struct Track {
    std::string path;
    double tempo = 120;  // quarter notes per minute
    int beatsPerBar = 4;
    bool loop = false;  // the end runs on into the start, and ringing notes wrap around
    std::optional<double> loudnessDb;  // loudest 100 ms stretch, RMS in dBFS
    double peakDb = -1.5;              // ceiling for the highest sample, dBFS
    std::vector<Voice> voices;
    int lengthTicks = 0;
};

// Adds the instruments of one source to the set; a name defined twice is an error.
void ParseInstruments(const std::string& path, const std::string& text, InstrumentSet* set);

Track ParseTrack(const std::string& path, const std::string& text, const InstrumentSet& set);

}  // namespace sound
