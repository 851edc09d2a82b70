// Tune sources: settings, voices, patterns of notes, and the order each voice plays them in.
#include <algorithm>
#include <cstdio>
#include <map>

#include "note.h"
#include "source.h"
#include "source_text.h"

namespace sound {
namespace {

// Bounds that stop a runaway repeat with a message instead of overflowing the tick counts or
// filling the memory with hours of samples.
constexpr int MaxTicks = 1 << 20;
// Ten minutes; Finish converts the tune's ticks to seconds and refuses anything longer.
constexpr double MaxSeconds = 600;

// Note start ticks count from the pattern's own beginning. lengthTicks is where the next word's
// time would begin, so trailing rests count towards it.
struct Pattern {
    std::vector<NoteEvent> notes;
    int lengthTicks = 0;
};

// Reads one tune: ReadLine sends each line either to the top-level settings or, while a pattern is
// open, to its note words. Finish then checks the tune as a whole after the last line.
struct TrackParser {
    TrackParser(const std::string& sourcePath, const InstrumentSet& set)
        : path(sourcePath), instruments(set) {}

    // These are references, so the caller's path and instrument set must outlive the parser, as
    // ParseTrack's arguments do.
    const std::string& path;
    const InstrumentSet& instruments;
    Track track;
    std::map<std::string, Pattern> patterns;
    // Holds an index rather than a pointer, since push_back into track.voices can move the voices.
    std::map<std::string, size_t> voiceIndex;

    // The pattern being read, with the length and velocity its later notes inherit.
    Pattern* open = nullptr;
    std::string openName;
    // The line of the 'pattern' word, used when the pattern turns out empty or never reaches
    // 'end'.
    int openLine = 0;
    int currentLength = TicksPerQuarter;
    double currentVelocity = 1;

    // Converts ticks to beats with %g, so one and a half quarters' worth of ticks prints as 1.5.
    std::string BeatText(int ticks) const {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(ticks) / TicksPerQuarter);
        return text;
    }

    // The test is written as by > MaxTicks - *ticks so the comparison itself cannot overflow; the
    // counter stays at or below 2^20.
    void Advance(int line, int* ticks, int by, const std::string& what) {
        if (by > MaxTicks - *ticks) Fail(path, line, "'" + what + "' grows too long");
        *ticks += by;
    }

    void ReadNoteWord(int line, const std::string& word) {
        if (word == "|") {
            // With 4 beats a bar, a bar line after 6 beats fails and one after 8 passes. The bar
            // line only checks and adds no time.
            int bar = track.beatsPerBar * TicksPerQuarter;
            if (open->lengthTicks % bar != 0) {
                Fail(path, line,
                     "bar line after " + BeatText(open->lengthTicks) +
                         " beats, not on a bar boundary");
            }
            return;
        }
        // A word such as v0.5 sets the velocity, from 0 to 1, for the notes that follow in this
        // pattern.
        if (word[0] == 'v') {
            currentVelocity = ReadNumber(path, line, word.substr(1), "velocity", 0, 1);
            return;
        }
        // A length after '/' persists for later words: in 'C5/8 E5' both notes are eighths.
        size_t slash = word.find('/');
        std::string head = word.substr(0, slash);
        if (slash != std::string::npos) {
            std::optional<int> length = ParseLength(std::string_view(word).substr(slash + 1));
            if (!length)
                Fail(path, line, "bad length '" + word.substr(slash) + "' in '" + word + "'");
            currentLength = *length;
        }
        // A rest only moves the pattern's end forward; 'r/4' still sets the length for what
        // follows.
        if (head == "r") {
            Advance(line, &open->lengthTicks, currentLength, openName);
            return;
        }
        NoteEvent note;
        note.startTick = open->lengthTicks;
        note.lengthTicks = currentLength;
        note.velocity = currentVelocity;
        size_t at = 0;
        // Splits a chord such as 'C4:E4:G4' into one event with three keys, all starting at the
        // same tick. substr with npos takes the rest of head.
        while (true) {
            size_t colon = head.find(':', at);
            std::string name = head.substr(at, colon == std::string::npos ? colon : colon - at);
            std::optional<int> key = ParseNote(name);
            if (!key) Fail(path, line, "unknown note '" + name + "' (notes run from C0 to B8)");
            note.keys.push_back(*key);
            if (colon == std::string::npos) break;
            at = colon + 1;
        }
        open->notes.push_back(std::move(note));
        Advance(line, &open->lengthTicks, currentLength, openName);
    }

    void ReadVoice(const SourceLine& line) {
        const auto& w = line.words;
        int n = line.number;
        if (w.size() < 3)
            Fail(path, n,
                 "expected: voice NAME INSTRUMENT [volume V] [pan P] [gate G] [echo SECONDS "
                 "FEEDBACK]");
        if (!IsName(w[1])) Fail(path, n, "bad voice name '" + w[1] + "'");
        if (voiceIndex.count(w[1])) Fail(path, n, "voice '" + w[1] + "' defined twice");
        auto found = instruments.find(w[2]);
        if (found == instruments.end()) Fail(path, n, "unknown instrument '" + w[2] + "'");
        Voice voice;
        voice.name = w[1];
        voice.instrument = found->second;
        voice.line = n;
        // Settings come in pairs from word 3 onwards. echo takes two values, so its extra ++i
        // together with the loop's += 2 steps over three words.
        for (size_t i = 3; i < w.size(); i += 2) {
            if (i + 1 >= w.size()) Fail(path, n, "'" + w[i] + "' needs a value");
            if (w[i] == "volume") {
                voice.volume = ReadNumber(path, n, w[i + 1], "volume", 0, 4);
            } else if (w[i] == "pan") {
                voice.pan = ReadNumber(path, n, w[i + 1], "pan", -1, 1);
            } else if (w[i] == "gate") {
                voice.gate = ReadNumber(path, n, w[i + 1], "gate", 0.05, 1);
            } else if (w[i] == "echo") {
                if (i + 2 >= w.size()) Fail(path, n, "expected: echo SECONDS FEEDBACK");
                voice.echoSeconds = ReadNumber(path, n, w[i + 1], "echo time", 0.01, 2);
                voice.echoFeedback = ReadNumber(path, n, w[i + 2], "echo feedback", 0, 0.9);
                ++i;
            } else {
                Fail(path, n, "unknown voice setting '" + w[i] + "'");
            }
        }
        // The index is taken before push_back, so it equals the voice's position in the vector.
        voiceIndex[voice.name] = track.voices.size();
        track.voices.push_back(std::move(voice));
    }

    // "name", "name*2", "name+5", "name-3*4": a pattern, moved by semitones, played n times.
    void ReadPlayItem(int line, Voice* voice, const std::string& item) {
        size_t end = 0;
        while (end < item.size() && item[end] != '+' && item[end] != '-' && item[end] != '*') ++end;
        // The pattern name runs up to the first '+', '-' or '*'; for example, 'bass-3*4' gives the
        // name bass, a shift of -3 and 4 repeats.
        std::string name = item.substr(0, end);
        auto found = patterns.find(name);
        if (found == patterns.end()) Fail(path, line, "unknown pattern '" + name + "'");
        int shift = 0;
        int times = 1;
        if (end < item.size() && item[end] != '*') {
            size_t star = item.find('*', end);
            std::string shiftText = item.substr(end, star == std::string::npos ? star : star - end);
            double moved = ReadNumber(path, line, shiftText, "transposition", -48, 48);
            // The value is truncated and then compared, so a fractional value fails: '+2.5' gives
            // a shift of 2, which differs from 2.5.
            shift = static_cast<int>(moved);
            if (shift != moved) Fail(path, line, "transposition in '" + item + "' is not whole");
            // star may be npos; the check below treats that as no repeat count.
            end = star;
        }
        if (end != std::string::npos && end < item.size()) {
            double count = ReadNumber(path, line, item.substr(end + 1), "repeat count", 1, 64);
            times = static_cast<int>(count);
            if (times != count) Fail(path, line, "repeat count in '" + item + "' is not whole");
        }
        const Pattern& pattern = found->second;
        for (int t = 0; t < times; ++t) {
            // Each note is copied by value, so shifting its keys leaves the stored pattern
            // unchanged.
            for (NoteEvent note : pattern.notes) {
                for (int& key : note.keys) {
                    key += shift;
                    if (key < LowestKey || key > HighestKey) {
                        Fail(path, line, "'" + item + "' moves a note outside C0..B8");
                    }
                }
                // Each copy starts where the voice has got to, so 'p*2' with a 4-beat pattern
                // places the second copy's notes 4 beats later.
                note.startTick += voice->lengthTicks;
                voice->notes.push_back(std::move(note));
            }
            Advance(line, &voice->lengthTicks, pattern.lengthTicks, voice->name);
        }
    }

    // Play lines accumulate: a voice may have several, and each one continues where the last one
    // ended.
    void ReadPlay(const SourceLine& line) {
        const auto& w = line.words;
        if (w.size() < 3) Fail(path, line.number, "expected: play VOICE PATTERN...");
        auto found = voiceIndex.find(w[1]);
        if (found == voiceIndex.end()) Fail(path, line.number, "unknown voice '" + w[1] + "'");
        // The pointer stays valid through this line, because no voice is added while it is read.
        Voice* voice = &track.voices[found->second];
        for (size_t i = 2; i < w.size(); ++i) ReadPlayItem(line.number, voice, w[i]);
    }

    void ReadTopLine(const SourceLine& line) {
        const auto& w = line.words;
        int n = line.number;
        const std::string& key = w[0];
        if (key == "tempo") {
            ExpectWords(path, line, 2, "tempo BEATS_PER_MINUTE");
            track.tempo = ReadNumber(path, n, w[1], "tempo", 20, 600);
        } else if (key == "beats") {
            ExpectWords(path, line, 2, "beats PER_BAR");
            // The value is truncated, so 'beats 3.5' becomes 3.
            track.beatsPerBar = static_cast<int>(ReadNumber(path, n, w[1], "beats", 1, 16));
        } else if (key == "loop") {
            ExpectWords(path, line, 1, "loop");
            track.loop = true;
        } else if (key == "loudness") {
            ExpectWords(path, line, 2, "loudness DBFS");
            track.loudnessDb = ReadNumber(path, n, w[1], "loudness", -60, 0);
        } else if (key == "peak") {
            ExpectWords(path, line, 2, "peak DBFS");
            track.peakDb = ReadNumber(path, n, w[1], "peak", -60, -0.1);
        } else if (key == "voice") {
            ReadVoice(line);
        } else if (key == "pattern") {
            ExpectWords(path, line, 2, "pattern NAME");
            if (!IsName(w[1])) Fail(path, n, "bad pattern name '" + w[1] + "'");
            if (patterns.count(w[1])) Fail(path, n, "pattern '" + w[1] + "' defined twice");
            // operator[] creates the empty pattern. open points into the std::map, whose nodes do
            // not move when other patterns are inserted.
            open = &patterns[w[1]];
            openName = w[1];
            openLine = n;
            currentLength = TicksPerQuarter;
            currentVelocity = 1;
        } else if (key == "play") {
            ReadPlay(line);
        } else {
            Fail(path, n, "unknown setting '" + key + "'");
        }
    }

    void ReadLine(const SourceLine& line) {
        const std::string& key = line.words[0];
        if (!open) {
            if (key == "end") Fail(path, line.number, "'end' without 'pattern'");
            ReadTopLine(line);
            return;
        }
        if (key == "end") {
            ExpectWords(path, line, 1, "end");
            // An empty pattern is reported at its 'pattern' line, not at 'end'. A pattern of rests
            // alone has a length and is accepted.
            if (open->lengthTicks == 0) Fail(path, openLine, "pattern '" + openName + "' is empty");
            open = nullptr;
            return;
        }
        if (key == "pattern") Fail(path, line.number, "pattern inside pattern (missing 'end')");
        // A note line may hold any number of words, and they are read in order within the open
        // pattern.
        for (const std::string& word : line.words) ReadNoteWord(line.number, word);
    }

    void Finish() {
        if (open) Fail(path, openLine, "pattern '" + openName + "' has no 'end'");
        // No single line can be named here, so the message carries only the path.
        if (track.voices.empty()) throw SourceError(path + ": the tune has no voice");
        for (const Voice& voice : track.voices) {
            if (voice.notes.empty())
                Fail(path, voice.line, "voice '" + voice.name + "' plays no note");
            // The tune lasts as long as its longest voice.
            track.lengthTicks = std::max(track.lengthTicks, voice.lengthTicks);
        }
        // Ticks divided by TicksPerQuarter give beats, and dividing by tempo gives minutes; two
        // eighths at 120 make one beat, 0.5 s.
        double seconds = track.lengthTicks * 60.0 / (track.tempo * TicksPerQuarter);
        if (seconds > MaxSeconds) {
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", seconds);
            throw SourceError(path + ": the tune lasts " + text + " s, over ten minutes");
        }
        if (!track.loop) return;
        // A voice that stops short of the others would fall silent before the loop point and
        // come back in out of step, which is never what the tune meant.
        for (const Voice& voice : track.voices) {
            // With loop set, every voice must end exactly at the loop point, the longest voice's
            // length.
            if (voice.lengthTicks != track.lengthTicks) {
                Fail(path, voice.line,
                     "voice '" + voice.name + "' lasts " + BeatText(voice.lengthTicks) +
                         " beats, the loop " + BeatText(track.lengthTicks));
            }
        }
    }
};

}  // namespace

Track ParseTrack(const std::string& path, const std::string& text, const InstrumentSet& set) {
    TrackParser parser(path, set);
    parser.track.path = path;
    // Every line is read first; Finish runs only once all patterns and play lines are known.
    for (const SourceLine& line : SplitSource(text)) parser.ReadLine(line);
    parser.Finish();
    return std::move(parser.track);
}

}  // namespace sound
