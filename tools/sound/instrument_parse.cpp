// Instrument sources: blocks of "instrument NAME" ... "end", one setting a line.
#include "source.h"
#include "source_text.h"

namespace sound {
namespace {

// Word counts include the key: "wave square 0.5" takes three words and every other wave takes
// exactly two.
void ReadWave(const std::string& path, const SourceLine& line, Instrument* instrument) {
    const auto& w = line.words;
    if (w.size() < 2)
        Fail(path, line.number, "expected: wave square DUTY | triangle | saw | sine | noise");
    if (w[1] == "square") {
        ExpectWords(path, line, 3, "wave square DUTY");
        instrument->wave = Wave::Square;
        // The duty must lie in 0.01..0.99.
        instrument->duty = ReadNumber(path, line.number, w[2], "duty", 0.01, 0.99);
        return;
    }
    // The count is checked before the name, so "wave saw extra" is reported as a wrong word count
    // rather than an unknown wave.
    ExpectWords(path, line, 2, "wave triangle | saw | sine | noise");
    if (w[1] == "triangle") {
        instrument->wave = Wave::Triangle;
    } else if (w[1] == "saw") {
        instrument->wave = Wave::Saw;
    } else if (w[1] == "sine") {
        instrument->wave = Wave::Sine;
    } else if (w[1] == "noise") {
        instrument->wave = Wave::Noise;
    } else {
        Fail(path, line.number, "unknown wave '" + w[1] + "'");
    }
}

// Each key selects one setting line; every number is checked against its own range through
// ReadNumber.
void ReadSetting(const std::string& path, const SourceLine& line, Instrument* instrument) {
    const auto& w = line.words;
    int n = line.number;
    // w[0] is read unchecked, so every line passed in must have at least one word.
    const std::string& key = w[0];
    if (key == "wave") {
        ReadWave(path, line, instrument);
    } else if (key == "envelope") {
        // Five words: the key and then attack, decay, sustain and release in that order. Sustain
        // is held to 0..1, while the other three go up to 10.
        ExpectWords(path, line, 5, "envelope ATTACK DECAY SUSTAIN RELEASE");
        instrument->attack = ReadNumber(path, n, w[1], "attack", 0, 10);
        instrument->decay = ReadNumber(path, n, w[2], "decay", 0, 10);
        instrument->sustain = ReadNumber(path, n, w[3], "sustain", 0, 1);
        instrument->release = ReadNumber(path, n, w[4], "release", 0, 10);
    } else if (key == "vibrato") {
        ExpectWords(path, line, 4, "vibrato RATE DEPTH DELAY");
        instrument->vibratoRate = ReadNumber(path, n, w[1], "vibrato rate", 0, 40);
        instrument->vibratoDepth = ReadNumber(path, n, w[2], "vibrato depth", 0, 12);
        instrument->vibratoDelay = ReadNumber(path, n, w[3], "vibrato delay", 0, 10);
    } else if (key == "slide") {
        ExpectWords(path, line, 3, "slide SEMITONES SECONDS");
        // The slide may go up to 60 semitones either way, and its time must be at least 0.001.
        instrument->slideSemitones = ReadNumber(path, n, w[1], "slide", -60, 60);
        instrument->slideSeconds = ReadNumber(path, n, w[2], "slide time", 0.001, 10);
    } else if (key == "lowpass") {
        ExpectWords(path, line, 2, "lowpass HZ");
        instrument->lowpassHz = ReadNumber(path, n, w[1], "cutoff", 20, 20000);
    } else if (key == "highpass") {
        ExpectWords(path, line, 2, "highpass HZ");
        instrument->highpassHz = ReadNumber(path, n, w[1], "cutoff", 20, 20000);
    } else if (key == "detune") {
        ExpectWords(path, line, 2, "detune CENTS");
        instrument->detuneCents = ReadNumber(path, n, w[1], "detune", -100, 100);
    } else if (key == "volume") {
        ExpectWords(path, line, 2, "volume LEVEL");
        instrument->volume = ReadNumber(path, n, w[1], "volume", 0, 4);
    } else {
        Fail(path, n, "unknown instrument setting '" + key + "'");
    }
}

}  // namespace

// Runs a small state machine over the lines. open points at the instrument being filled and is
// null between blocks. openLine remembers where that block began, so an unclosed block can be
// reported at its header.
void ParseInstruments(const std::string& path, const std::string& text, InstrumentSet* set) {
    Instrument* open = nullptr;
    int openLine = 0;
    for (const SourceLine& line : SplitSource(text)) {
        const std::string& key = line.words[0];
        if (key == "instrument") {
            if (open) Fail(path, line.number, "instrument inside instrument (missing 'end')");
            ExpectWords(path, line, 2, "instrument NAME");
            const std::string& name = line.words[1];
            if (!IsName(name)) Fail(path, line.number, "bad instrument name '" + name + "'");
            // The same set is shared by every .ins file main reads, so a name repeated in another
            // file is also refused.
            if (set->count(name))
                Fail(path, line.number, "instrument '" + name + "' defined twice");
            open = &(*set)[name];
            open->name = name;
            openLine = line.number;
        } else if (key == "end") {
            if (!open) Fail(path, line.number, "'end' without 'instrument'");
            ExpectWords(path, line, 1, "end");
            // Closing the block means any later setting line must start a new instrument.
            open = nullptr;
        } else if (!open) {
            Fail(path, line.number, "'" + key + "' outside an instrument block");
        } else {
            ReadSetting(path, line, open);
        }
    }
    // Reached only when the text ends inside a block; the error points at that block's
    // "instrument" line.
    if (open) Fail(path, openLine, "instrument '" + open->name + "' has no 'end'");
}

}  // namespace sound
