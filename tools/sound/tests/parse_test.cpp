/*
 * Checks that instrument and tune sources parse into the fields the renderer reads, and that each
 * fault gives the exact file, line and message. TwoInstruments builds a fully set "lead" and a
 * bare noise "drum", which the track tests parse against. InstrumentError and TrackError turn a
 * thrown SourceError into its text, or "(accepted)" when parsing succeeds, so each case compares
 * one string.
 */
#include <gtest/gtest.h>

#include <string>

#include "note.h"
#include "source.h"

namespace sound {
namespace {

InstrumentSet TwoInstruments() {
    InstrumentSet set;
    // A comment fills the first line and another trails a setting, so both placements are
    // exercised.
    ParseInstruments("test.ins",
                     "# a comment\n"
                     "instrument lead\n"
                     "    wave square 0.25   # narrow pulse\n"
                     "    envelope 0.01 0.2 0.5 0.1\n"
                     "    vibrato 5 0.2 0.3\n"
                     "    slide -12 0.5\n"
                     "    lowpass 4000\n"
                     "    highpass 100\n"
                     "    detune 7\n"
                     "    volume 0.8\n"
                     "end\n"
                     "instrument drum\n"
                     "    wave noise\n"
                     "end\n",
                     &set);
    return set;
}

// Every setting of lead differs from the Instrument default, so a setting the parser ignored would
// show here.
TEST(InstrumentSource, ReadsEverySetting) {
    InstrumentSet set = TwoInstruments();
    ASSERT_EQ(set.size(), 2u);
    const Instrument& lead = set.at("lead");
    EXPECT_EQ(lead.wave, Wave::Square);
    EXPECT_DOUBLE_EQ(lead.duty, 0.25);
    EXPECT_DOUBLE_EQ(lead.attack, 0.01);
    EXPECT_DOUBLE_EQ(lead.decay, 0.2);
    EXPECT_DOUBLE_EQ(lead.sustain, 0.5);
    EXPECT_DOUBLE_EQ(lead.release, 0.1);
    EXPECT_DOUBLE_EQ(lead.vibratoRate, 5);
    EXPECT_DOUBLE_EQ(lead.vibratoDepth, 0.2);
    EXPECT_DOUBLE_EQ(lead.vibratoDelay, 0.3);
    EXPECT_DOUBLE_EQ(lead.slideSemitones, -12);
    EXPECT_DOUBLE_EQ(lead.slideSeconds, 0.5);
    EXPECT_DOUBLE_EQ(lead.lowpassHz, 4000);
    EXPECT_DOUBLE_EQ(lead.highpassHz, 100);
    EXPECT_DOUBLE_EQ(lead.detuneCents, 7);
    EXPECT_DOUBLE_EQ(lead.volume, 0.8);
    // drum sets only its wave, so its other fields keep the defaults.
    EXPECT_EQ(set.at("drum").wave, Wave::Noise);
}

struct ErrorCase {
    const char* text;
    const char* message;  // the whole message, file and line included
};

std::string InstrumentError(const char* text) {
    InstrumentSet set;
    try {
        ParseInstruments("bad.ins", text, &set);
    } catch (const SourceError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(InstrumentSource, RejectsFaultsNamingTheLine) {
    const ErrorCase cases[] = {
        {"instrument a\n  wave pulse\nend\n", "bad.ins:2: unknown wave 'pulse'"},
        {"instrument a\n  wave square 1.5\nend\n",
         "bad.ins:2: duty '1.5' out of range (from 0.01 to 0.99)"},
        {"instrument a\n  wave square\nend\n", "bad.ins:2: expected: wave square DUTY"},
        {"instrument a\n\n  envelope 0.1 x 0.5 0.1\nend\n", "bad.ins:3: bad decay 'x'"},
        {"instrument a\n  reverb 3\nend\n", "bad.ins:2: unknown instrument setting 'reverb'"},
        {"instrument a\nend\ninstrument a\nend\n", "bad.ins:3: instrument 'a' defined twice"},
        {"instrument a\n  volume 1\n", "bad.ins:1: instrument 'a' has no 'end'"},
        {"wave saw\n", "bad.ins:1: 'wave' outside an instrument block"},
        {"end\n", "bad.ins:1: 'end' without 'instrument'"},
        {"instrument a-b\nend\n", "bad.ins:1: bad instrument name 'a-b'"},
        {"instrument a\ninstrument b\n", "bad.ins:2: instrument inside instrument (missing 'end')"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(InstrumentError(c.text), c.message) << c.text;
}

TEST(TrackSource, ExpandsPatternsIntoVoices) {
    // With four beats to the bar, a bar is 384 ticks. Pattern a spans two bars: C4/8 and D4 take
    // 48 ticks each, and r/2. fills 288. Then E4:G4/2 takes 192, and r inherits the half to fill
    // the second bar. "a a+2*2" plays a once, then twice more up two semitones: six bars.
    Track track = ParseTrack("t.trk",
                             "tempo 150\n"
                             "loop\n"
                             "loudness -16\n"
                             "peak -2\n"
                             "voice mel lead volume 0.5 pan -0.25 gate 0.8 echo 0.3 0.4\n"
                             "pattern a\n"
                             "  C4/8 D4 r/2. |\n"  // D4 inherits the eighth
                             "  v0.5 E4:G4/2 r |\n"
                             "end\n"
                             "play mel a a+2*2\n",
                             TwoInstruments());
    EXPECT_DOUBLE_EQ(track.tempo, 150);
    EXPECT_TRUE(track.loop);
    ASSERT_TRUE(track.loudnessDb.has_value());
    EXPECT_DOUBLE_EQ(*track.loudnessDb, -16);
    EXPECT_DOUBLE_EQ(track.peakDb, -2);
    ASSERT_EQ(track.voices.size(), 1u);
    const Voice& mel = track.voices[0];
    EXPECT_EQ(mel.instrument.name, "lead");
    EXPECT_DOUBLE_EQ(mel.volume, 0.5);
    EXPECT_DOUBLE_EQ(mel.pan, -0.25);
    EXPECT_DOUBLE_EQ(mel.gate, 0.8);
    EXPECT_DOUBLE_EQ(mel.echoSeconds, 0.3);
    EXPECT_DOUBLE_EQ(mel.echoFeedback, 0.4);
    const int bar = 4 * TicksPerQuarter;
    EXPECT_EQ(mel.lengthTicks, 6 * bar);
    EXPECT_EQ(track.lengthTicks, 6 * bar);
    // Rests make no events. Each copy holds C4, D4 and the chord, so three copies give nine notes.
    ASSERT_EQ(mel.notes.size(), 9u);
    EXPECT_EQ(mel.notes[0].keys, std::vector<int>{60});
    // D4 follows C4's 48-tick eighth and inherits its length.
    EXPECT_EQ(mel.notes[1].startTick, 48);
    EXPECT_EQ(mel.notes[1].lengthTicks, 48);
    const NoteEvent& chord = mel.notes[2];
    // The chord opens the second bar, after 48 + 48 + 288 ticks.
    EXPECT_EQ(chord.startTick, bar);
    EXPECT_EQ(chord.lengthTicks, 2 * TicksPerQuarter);
    EXPECT_EQ(chord.keys, (std::vector<int>{64, 67}));
    EXPECT_DOUBLE_EQ(chord.velocity, 0.5);
    // The second and third copies are moved up a whole tone and follow on.
    EXPECT_EQ(mel.notes[3].keys, std::vector<int>{62});
    EXPECT_EQ(mel.notes[3].startTick, 2 * bar);
    EXPECT_EQ(mel.notes[6].startTick, 4 * bar);
    // The third copy's chord is E4:G4 (64, 67) raised by two to 66 and 69.
    EXPECT_EQ(mel.notes[8].keys, (std::vector<int>{66, 69}));
}

std::string TrackError(const std::string& body) {
    try {
        ParseTrack("bad.trk", body, TwoInstruments());
    } catch (const SourceError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(TrackSource, RejectsFaultsNamingTheLine) {
    const std::string head = "voice v lead\n";  // line 1
    const ErrorCase cases[] = {
        {"pattern p\n  C4 H4\nend\nplay v p\n",
         "bad.trk:3: unknown note 'H4' (notes run from C0 to B8)"},
        {"pattern p\n  C4 C9/4\nend\nplay v p\n",
         "bad.trk:3: unknown note 'C9' (notes run from C0 to B8)"},
        {"pattern p\n  C4/3\nend\nplay v p\n", "bad.trk:3: bad length '/3' in 'C4/3'"},
        {"pattern p\n  C4:X4/4\nend\nplay v p\n",
         "bad.trk:3: unknown note 'X4' (notes run from C0 to B8)"},
        {"voice w organ\n", "bad.trk:2: unknown instrument 'organ'"},
        {"pattern p\n  C4\nend\nplay v q\n", "bad.trk:5: unknown pattern 'q'"},
        {"pattern p\n  C4\nend\nplay w p\n", "bad.trk:5: unknown voice 'w'"},
        {"pattern p\n  C4/4 D4/8 |\nend\nplay v p\n",
         "bad.trk:3: bar line after 1.5 beats, not on a bar boundary"},
        {"pattern p\n  B8\nend\nplay v p+1\n", "bad.trk:5: 'p+1' moves a note outside C0..B8"},
        {"pattern p\n  C4\nend\nplay v p*0\n",
         "bad.trk:5: repeat count '0' out of range (from 1 to 64)"},
        {"pattern p\n  C4\n", "bad.trk:2: pattern 'p' has no 'end'"},
        {"pattern p\n  C4/1+1+1+1+1+1+1+1\nend\n"
         "play v p*64\nplay v p*64\nplay v p*64\nplay v p*64\nplay v p*64\nplay v p*64\n",
         "bad.trk:10: 'v' grows too long"},
        {"tempo 20\npattern p\n  C4/1+1+1+1+1+1+1+1\nend\nplay v p*7\n",
         "bad.trk: the tune lasts 672 s, over ten minutes"},
        {"pattern p\nend\n", "bad.trk:2: pattern 'p' is empty"},
        {"tempo fast\n", "bad.trk:2: bad tempo 'fast'"},
        {"voice v lead\n", "bad.trk:2: voice 'v' defined twice"},
        {"voice w lead pan 2\n", "bad.trk:2: pan '2' out of range (from -1 to 1)"},
        {"swing 0.6\n", "bad.trk:2: unknown setting 'swing'"},
        {"pattern p\n  C4 v2\nend\n", "bad.trk:3: velocity '2' out of range (from 0 to 1)"},
        {"pattern p\n  C4\nend\n", "bad.trk:1: voice 'v' plays no note"},
        {"loop\nvoice w drum\npattern p\n C4 C4\nend\nplay v p\nplay w p p\n",
         "bad.trk:1: voice 'v' lasts 2 beats, the loop 4"},
    };
    // In the "grows too long" case, each play line adds 64 copies of the eight-whole-note pattern,
    // and the sixth line fails. In the loop case, v plays two beats and w four, and the loop takes
    // w's four.
    for (const ErrorCase& c : cases) EXPECT_EQ(TrackError(head + c.text), c.message) << c.text;
}

TEST(TrackSource, OneShotVoicesMayDifferInLength) {
    Track track = ParseTrack("t.trk",
                             "voice a lead\nvoice b drum\n"
                             "pattern p\n C4 E4\nend\n"
                             "pattern q\n C4\nend\n"
                             "play a p\nplay b q\n",
                             TwoInstruments());
    EXPECT_FALSE(track.loop);
    // Without 'loop', voices of different lengths are accepted, and the track takes the longer
    // one: p's two quarters.
    EXPECT_EQ(track.lengthTicks, 2 * TicksPerQuarter);
}

}  // namespace
}  // namespace sound
