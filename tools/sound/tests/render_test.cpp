#include "render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "note.h"
#include "source.h"
#include "synth.h"

namespace sound {
namespace {

Instrument Plain(Wave wave) {
    Instrument instrument;
    instrument.name = "plain";
    instrument.wave = wave;
    instrument.attack = 0.01;
    instrument.decay = 0.05;
    instrument.sustain = 1.0;
    instrument.release = 0.05;
    return instrument;
}

// Upward zero crossings per second: the pitch of a simple wave.
double MeasuredHertz(const std::vector<double>& samples, size_t from, size_t to) {
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    }
    return crossings * static_cast<double>(SampleRate) / static_cast<double>(to - from);
}

TEST(Synth, WavesSoundAtTheirNotePitch) {
    NoiseSource noise;
    for (Wave wave : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw}) {
        std::vector<double> a4 = RenderNote(Plain(wave), KeyFrequency(69), 1.0, &noise);
        EXPECT_NEAR(MeasuredHertz(a4, 0, SampleRate), 440.0, 2.0) << static_cast<int>(wave);
    }
}

TEST(Synth, SlideAndVibratoMovePitch) {
    NoiseSource noise;
    Instrument falling = Plain(Wave::Sine);
    falling.slideSemitones = -12;
    falling.slideSeconds = 0.5;
    std::vector<double> note = RenderNote(falling, 880.0, 1.0, &noise);
    // After the slide the note sits an octave down.
    EXPECT_NEAR(MeasuredHertz(note, SampleRate / 2, SampleRate), 440.0, 4.0);

    Instrument wobbly = Plain(Wave::Sine);
    wobbly.vibratoRate = 5;
    wobbly.vibratoDepth = 2;
    std::vector<double> wobble = RenderNote(wobbly, 440.0, 1.0, &noise);
    // Averaged over whole vibrato cycles the pitch stays put.
    EXPECT_NEAR(MeasuredHertz(wobble, SampleRate * 2 / 5, SampleRate), 440.0, 8.0);
    // Over a half cycle the pitch averages 2/pi of the depth away: 474 Hz, then 409 Hz.
    size_t cycle = SampleRate * 2 / 5;
    EXPECT_GT(MeasuredHertz(wobble, cycle, cycle + SampleRate / 10), 460.0);
    EXPECT_LT(MeasuredHertz(wobble, cycle + SampleRate / 10, cycle + SampleRate / 5), 420.0);
}

TEST(Synth, EnvelopeRisesHoldsAndReleasesToSilence) {
    Instrument instrument = Plain(Wave::Square);
    instrument.attack = 0.1;
    instrument.decay = 0.1;
    instrument.sustain = 0.5;
    instrument.release = 0.2;
    EXPECT_DOUBLE_EQ(EnvelopeAt(instrument, 0.0, 1.0), 0.0);
    EXPECT_NEAR(EnvelopeAt(instrument, 0.05, 1.0), 0.5, 1e-9);
    EXPECT_NEAR(EnvelopeAt(instrument, 0.1, 1.0), 1.0, 1e-9);
    EXPECT_NEAR(EnvelopeAt(instrument, 0.5, 1.0), 0.5, 1e-9);
    EXPECT_NEAR(EnvelopeAt(instrument, 1.0, 1.0), 0.5, 1e-9);
    EXPECT_LT(EnvelopeAt(instrument, 1.1, 1.0), 0.5);
    EXPECT_NEAR(EnvelopeAt(instrument, 1.2, 1.0), 0.0, 1e-12);
    // A note released during its attack falls from where it got to, not from full level.
    EXPECT_NEAR(EnvelopeAt(instrument, 0.05, 0.05), 0.5, 1e-9);
    EXPECT_LT(EnvelopeAt(instrument, 0.06, 0.05), 0.5);

    NoiseSource noise;
    std::vector<double> note = RenderNote(instrument, 440.0, 0.5, &noise);
    EXPECT_EQ(note.size(), static_cast<size_t>(std::ceil(0.7 * SampleRate)));
    EXPECT_LT(std::abs(note.front()), 1e-3);
    EXPECT_LT(std::abs(note.back()), 1e-3);
}

Track TestTrack(bool loop) {
    Track track;
    track.path = "test";
    track.tempo = 150;
    track.loop = loop;
    track.peakDb = -3;
    Voice voice;
    voice.name = "v";
    voice.instrument = Plain(Wave::Square);
    voice.instrument.duty = 0.125;
    voice.instrument.release = 0.6;  // rings well past the end of the bar
    voice.echoSeconds = 0.2;
    voice.echoFeedback = 0.5;
    // Two beats of silence, then a note on the last two beats of the bar.
    voice.notes.push_back({2 * TicksPerQuarter, 2 * TicksPerQuarter, {69}, 1.0});
    voice.lengthTicks = 4 * TicksPerQuarter;
    track.voices.push_back(voice);
    Voice noise = voice;
    noise.instrument = Plain(Wave::Noise);
    noise.echoSeconds = 0;
    noise.pan = 0.5;
    track.voices.push_back(noise);
    track.lengthTicks = voice.lengthTicks;
    return track;
}

TEST(Render, TicksLandOnExactSamplesWithoutDrift) {
    Track track = TestTrack(true);  // 150 a minute: 17640 samples a beat
    EXPECT_EQ(TickToSample(track, TicksPerQuarter), 17640u);
    EXPECT_EQ(TickToSample(track, 1000000LL * TicksPerQuarter), 17640000000u);
    track.tempo = 144;  // 18375 samples a beat
    EXPECT_EQ(TickToSample(track, 7 * TicksPerQuarter), 7u * 18375u);
    EXPECT_EQ(TickToSample(track, TicksPerQuarter / 3), 6125u);
}

TEST(Render, SameSourceSameSamples) {
    EXPECT_EQ(RenderTrack(TestTrack(false)), RenderTrack(TestTrack(false)));
    EXPECT_EQ(RenderTrack(TestTrack(true)), RenderTrack(TestTrack(true)));
}

// The largest step between neighbouring samples of one channel, over the whole file.
int LargestStep(const std::vector<int16_t>& samples, int channel) {
    int largest = 0;
    for (size_t i = channel + 2; i < samples.size(); i += 2) {
        largest = std::max(largest, std::abs(samples[i] - samples[i - 2]));
    }
    return largest;
}

TEST(Render, LoopWrapsRingingNotesAroundItsSeam) {
    Track track = TestTrack(true);
    std::vector<int16_t> samples = RenderTrack(track);
    ASSERT_EQ(samples.size(), 2 * TickToSample(track, track.lengthTicks));
    // The note rings over the end into the silent first beats, so the start must carry it.
    double early = 0;
    for (size_t i = 0; i < 2000; ++i) early = std::max(early, std::abs(double(samples[i])));
    EXPECT_GT(early, 1000.0);
    for (int channel = 0; channel < 2; ++channel) {
        int seam = std::abs(samples[channel] - samples[samples.size() - 2 + channel]);
        EXPECT_LE(seam, LargestStep(samples, channel)) << channel;
    }
}

TEST(Render, OneShotKeepsItsTailAndEndsInSilence) {
    Track track = TestTrack(false);
    std::vector<int16_t> samples = RenderTrack(track);
    // The release and the echoes run on past the bar.
    EXPECT_GT(samples.size(), 2 * TickToSample(track, track.lengthTicks));
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_LE(std::abs(samples[channel]), 2);
        EXPECT_LE(std::abs(samples[samples.size() - 2 + channel]), 2);
    }
}

TEST(Render, LevelsFollowTheSource) {
    Track track = TestTrack(true);
    track.peakDb = -6;
    Stereo audio = MixTrack(track);
    Finish(track, &audio);
    Levels levels = Measure(audio);
    EXPECT_NEAR(GainToDb(levels.peak), -6.0, 0.01);

    // A loudness target below what the peak allows sets the level; one above it cannot pass the
    // peak ceiling.
    track.loudnessDb = -30;
    audio = MixTrack(track);
    Finish(track, &audio);
    levels = Measure(audio);
    EXPECT_NEAR(GainToDb(levels.loudness), -30.0, 0.01);
    EXPECT_LT(GainToDb(levels.peak), -6.0);
    track.loudnessDb = -1;
    audio = MixTrack(track);
    Finish(track, &audio);
    EXPECT_NEAR(GainToDb(Measure(audio).peak), -6.0, 0.01);
}

TEST(Render, NoDcEvenFromNarrowPulses) {
    Track track = TestTrack(true);
    track.voices.pop_back();  // the square alone: duty 1/8 sits mostly below zero uncorrected
    track.voices[0].instrument.release = 0.05;
    track.voices[0].echoSeconds = 0;
    Stereo audio = MixTrack(track);
    Finish(track, &audio);
    double sum = 0;
    for (double s : audio.left) sum += s;
    EXPECT_LT(std::abs(sum / audio.Frames()), 1e-6);
    // Before the final centring the oscillator is already near zero mean.
    Stereo raw = MixTrack(track);
    sum = 0;
    for (double s : raw.left) sum += s;
    EXPECT_LT(std::abs(sum / raw.Frames()), 0.01 * Measure(raw).peak);
}

}  // namespace
}  // namespace sound
