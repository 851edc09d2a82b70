// Checks the sound files the build rendered for the game: the format the mixer expects, no
// clipping, no DC, matched levels, and a seamless stage-music loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "render.h"
#include "wav.h"

namespace sound {
namespace {

// Splits the comma-separated macro ZQ_SOUND_NAME_LIST into names. An empty field between two
// commas becomes an empty name.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    std::stringstream list(ZQ_SOUND_NAME_LIST);
    std::string name;
    while (std::getline(list, name, ',')) names.push_back(name);
    return names;
}

struct Loaded {
    WavData wav;
    Stereo audio;
    Levels levels;
};

// Loads every listed file once, on first use, and keeps it for all tests. An unreadable file is
// skipped here, so AllElevenAreStereo16Bit44100 reports it as missing. Samples are read as
// interleaved pairs and scaled by 1/32768, so -32768 becomes exactly -1. An odd trailing sample is
// dropped.
const std::map<std::string, Loaded>& Files() {
    static const std::map<std::string, Loaded> files = [] {
        std::map<std::string, Loaded> out;
        for (const std::string& name : Names()) {
            Loaded loaded;
            std::string error;
            std::string path = std::string(ZQ_SOUND_OUT_DIR) + "/" + name + ".wav";
            if (!ReadWavFile(path, &loaded.wav, &error)) continue;
            for (size_t i = 0; i + 1 < loaded.wav.samples.size(); i += 2) {
                loaded.audio.left.push_back(loaded.wav.samples[i] / 32768.0);
                loaded.audio.right.push_back(loaded.wav.samples[i + 1] / 32768.0);
            }
            loaded.levels = Measure(loaded.audio);
            out[name] = std::move(loaded);
        }
        return out;
    }();
    return files;
}

// Uses the file's own rate: 88200 frames at 44100 Hz is 2 s.
double Seconds(const Loaded& file) {
    return static_cast<double>(file.audio.Frames()) / file.wav.sampleRate;
}

TEST(GameSounds, AllElevenAreStereo16Bit44100) {
    ASSERT_EQ(Names().size(), 11u);
    for (const std::string& name : Names()) {
        auto found = Files().find(name);
        ASSERT_NE(found, Files().end()) << name << ".wav missing or unreadable";
        EXPECT_EQ(found->second.wav.channels, 2) << name;
        EXPECT_EQ(found->second.wav.sampleRate, 44100) << name;
    }
}

TEST(GameSounds, NoneClipsNorCarriesDc) {
    for (const auto& [name, file] : Files()) {
        // The peak must stay under -1 dBFS, and each channel's mean under 0.002 of full scale.
        EXPECT_LT(GainToDb(file.levels.peak), -1.0) << name;
        for (const std::vector<double>* channel : {&file.audio.left, &file.audio.right}) {
            double sum = 0;
            for (double s : *channel) sum += s;
            EXPECT_LT(std::abs(sum / channel->size()), 0.002) << name;
        }
    }
}

TEST(GameSounds, LengthsSuitTheirRoles) {
    const auto& files = Files();
    ASSERT_EQ(files.size(), 11u);
    EXPECT_GE(Seconds(files.at("main")), 30.0);
    EXPECT_GE(Seconds(files.at("sclr")), 2.0);
    EXPECT_LE(Seconds(files.at("sclr")), 4.5);
    EXPECT_GE(Seconds(files.at("gclr")), 5.0);
    EXPECT_LE(Seconds(files.at("gclr")), 8.5);
    // The eight effects must each last between 0.05 s and 2 s.
    for (const char* effect : {"se01", "se02", "se03", "se04", "goal", "se05", "se06", "se07"}) {
        EXPECT_GT(Seconds(files.at(effect)), 0.05) << effect;
        EXPECT_LT(Seconds(files.at(effect)), 2.0) << effect;
    }
}

TEST(GameSounds, OneShotsStartAndEndInSilence) {
    for (const auto& [name, file] : Files()) {
        // The looping music is checked at its seam instead. Every other file must open and close
        // within 4 of zero, on both channels of its first and last frames.
        if (name == "main") continue;
        const std::vector<int16_t>& s = file.wav.samples;
        for (size_t c = 0; c < 2; ++c) {
            EXPECT_LE(std::abs(s[c]), 4) << name;
            EXPECT_LE(std::abs(s[s.size() - 2 + c]), 4) << name;
        }
    }
}

TEST(GameSounds, MusicLoopHasNoClickAtItsSeam) {
    const std::vector<int16_t>& s = Files().at("main").wav.samples;
    for (size_t c = 0; c < 2; ++c) {
        // Typical steps: the 99th percentile of neighbour differences across the tune.
        std::vector<int> steps;
        // Starting at c + 2 with a stride of 2 stays on one channel, comparing each sample with
        // the one a frame earlier.
        for (size_t i = c + 2; i < s.size(); i += 2) steps.push_back(std::abs(s[i] - s[i - 2]));
        // nth_element places the 99th-percentile step without a full sort. With 1,000,000 steps,
        // that is index 990000.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        int typical = steps[steps.size() * 99 / 100];
        // The seam is the step from the last frame back to the first, as heard when the loop
        // restarts. It may be no larger than the typical step.
        int seam = std::abs(s[c] - s[s.size() - 2 + c]);
        EXPECT_LE(seam, typical) << "channel " << c;
    }
}

TEST(GameSounds, LevelsAreMatched) {
    const auto& files = Files();
    std::vector<double> effects;
    for (const char* effect : {"se01", "se02", "se03", "se04", "goal", "se05", "se06", "se07"}) {
        effects.push_back(GainToDb(files.at(effect).levels.loudness));
    }
    // The loudness of the eight effects may spread over at most 3 dB.
    auto [quietest, loudest] = std::minmax_element(effects.begin(), effects.end());
    EXPECT_LE(*loudest - *quietest, 3.0);
    // The music sits under the effects so they cut through; the jingles, heard alone, between.
    double music = GainToDb(files.at("main").levels.loudness);
    // For example, effects from -16 to -14 dB put the music at -18 dB or below, and each jingle
    // between the music and -14 dB.
    EXPECT_LE(music, *quietest - 2.0);
    for (const char* jingle : {"sclr", "gclr"}) {
        double level = GainToDb(files.at(jingle).levels.loudness);
        EXPECT_GE(level, music) << jingle;
        EXPECT_LE(level, *loudest) << jingle;
    }
}

}  // namespace
}  // namespace sound
