#include "render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "note.h"
#include "synth.h"

namespace sound {
namespace {

// Echo repeats stop once they fall below this share of the dry sound (-60 dB).
constexpr double EchoFloor = 0.001;
// Each echo repeat is thrown this far to alternate sides, so repeats do not smear the dry voice.
constexpr double EchoSpread = 0.6;
// One-shot ends: anything after the last sound quieter than this share of the peak (-80 dB) is
// cut away.
constexpr double SilenceFloor = 0.0001;
constexpr double FadeInSeconds = 0.002;
constexpr double FadeOutSeconds = 0.01;
constexpr double LoudnessWindowSeconds = 0.1;
constexpr double ChordPhaseStep = 0.618034;

// Adds src into dst at offset; a loop wraps around its length, a one-shot grows to fit.
void AddAt(std::vector<double>* dst, const std::vector<double>& src, size_t offset, double gain,
           bool wrap) {
    if (wrap) {
        size_t size = dst->size();
        for (size_t i = 0; i < src.size(); ++i) (*dst)[(offset + i) % size] += src[i] * gain;
        return;
    }
    if (dst->size() < offset + src.size()) dst->resize(offset + src.size(), 0.0);
    for (size_t i = 0; i < src.size(); ++i) (*dst)[offset + i] += src[i] * gain;
}

std::vector<double> RenderVoice(const Track& track, const Voice& voice, size_t length,
                                NoiseSource* noise) {
    std::vector<double> out(length, 0.0);
    for (const NoteEvent& note : voice.notes) {
        size_t start = TickToSample(track, note.startTick);
        size_t end = TickToSample(track, static_cast<int64_t>(note.startTick) + note.lengthTicks);
        double gateSeconds = static_cast<double>(end - start) * voice.gate / SampleRate;
        for (size_t k = 0; k < note.keys.size(); ++k) {
            // Chord notes all starting at the top of their waves would add up to one sharp
            // peak; spreading their phases lets the chord sit louder under the peak ceiling.
            double phase = std::fmod(static_cast<double>(k) * ChordPhaseStep, 1.0);
            std::vector<double> samples =
                RenderNote(voice.instrument, KeyFrequency(note.keys[k]), gateSeconds, noise, phase);
            AddAt(&out, samples, start, note.velocity * voice.volume, track.loop);
        }
    }
    return out;
}

// Equal-power panning: a voice keeps its loudness wherever it is placed.
void PanInto(Stereo* mix, const std::vector<double>& mono, double pan, size_t offset, double gain,
             bool wrap) {
    double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    if (wrap) offset %= mix->Frames();
    AddAt(&mix->left, mono, offset, gain * std::cos(angle), wrap);
    AddAt(&mix->right, mono, offset, gain * std::sin(angle), wrap);
}

void AddEcho(const Track& track, const Voice& voice, const std::vector<double>& dry, Stereo* mix) {
    if (voice.echoSeconds <= 0 || voice.echoFeedback <= 0) return;
    size_t delay = static_cast<size_t>(std::lround(voice.echoSeconds * SampleRate));
    double gain = voice.echoFeedback;
    for (size_t repeat = 1; gain >= EchoFloor; ++repeat, gain *= voice.echoFeedback) {
        double side = repeat % 2 == 1 ? -EchoSpread : EchoSpread;
        PanInto(mix, dry, voice.pan + side, delay * repeat, gain, track.loop);
    }
}

void RemoveDc(const Track& track, std::vector<double>* channel) {
    if (channel->empty()) return;
    if (track.loop) {
        // The loop repeats for ever, so its own average is exactly its DC, and taking it away
        // moves every sample alike and leaves the seam untouched.
        double sum = 0;
        for (double s : *channel) sum += s;
        double mean = sum / static_cast<double>(channel->size());
        for (double& s : *channel) s -= mean;
        return;
    }
    // A one-shot starts from silence, so a plain blocking filter (a 10 Hz high-pass) settles it.
    double r = 1.0 - 2.0 * std::numbers::pi * 10.0 / SampleRate;
    double previousIn = 0, previousOut = 0;
    for (double& s : *channel) {
        double out = s - previousIn + r * previousOut;
        previousIn = s;
        previousOut = out;
        s = out;
    }
}

void TrimAndFade(Stereo* audio) {
    double floor = SilenceFloor * Measure(*audio).peak;
    size_t end = audio->Frames();
    while (end > 0 && std::abs(audio->left[end - 1]) < floor &&
           std::abs(audio->right[end - 1]) < floor) {
        --end;
    }
    size_t fadeOut = static_cast<size_t>(FadeOutSeconds * SampleRate);
    end = std::min(audio->Frames(), end + fadeOut);
    audio->left.resize(end);
    audio->right.resize(end);
    size_t fadeIn = std::min(end, static_cast<size_t>(FadeInSeconds * SampleRate));
    for (size_t i = 0; i < fadeIn; ++i) {
        double g = static_cast<double>(i) / fadeIn;
        audio->left[i] *= g;
        audio->right[i] *= g;
    }
    fadeOut = std::min(end, fadeOut);
    for (size_t i = 0; i < fadeOut; ++i) {
        double g = static_cast<double>(i) / fadeOut;
        audio->left[end - 1 - i] *= g;
        audio->right[end - 1 - i] *= g;
    }
}

}  // namespace

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}
double GainToDb(double gain) {
    return gain > 0 ? 20.0 * std::log10(gain) : -1000.0;
}

size_t TickToSample(const Track& track, int64_t tick) {
    double secondsPerTick = 60.0 / (track.tempo * TicksPerQuarter);
    return static_cast<size_t>(
        std::llround(static_cast<double>(tick) * secondsPerTick * SampleRate));
}

Stereo MixTrack(const Track& track) {
    size_t length = TickToSample(track, track.lengthTicks);
    Stereo mix;
    mix.left.assign(length, 0.0);
    mix.right.assign(length, 0.0);
    NoiseSource noise;
    for (const Voice& voice : track.voices) {
        std::vector<double> dry = RenderVoice(track, voice, length, &noise);
        PanInto(&mix, dry, voice.pan, 0, 1.0, track.loop);
        AddEcho(track, voice, dry, &mix);
    }
    return mix;
}

Levels Measure(const Stereo& audio) {
    Levels levels;
    size_t frames = audio.Frames();
    if (frames == 0) return levels;
    // Running sums of the frames' power, so every window's mean costs one subtraction.
    std::vector<double> power(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        double l = audio.left[i], r = audio.right[i];
        levels.peak = std::max({levels.peak, std::abs(l), std::abs(r)});
        power[i + 1] = power[i] + 0.5 * (l * l + r * r);
    }
    levels.rms = std::sqrt(power[frames] / static_cast<double>(frames));
    size_t window = std::min(frames, static_cast<size_t>(LoudnessWindowSeconds * SampleRate));
    double loudest = 0;
    for (size_t i = 0; i + window <= frames; ++i) {
        loudest = std::max(loudest, power[i + window] - power[i]);
    }
    levels.loudness = std::sqrt(std::max(loudest, 0.0) / static_cast<double>(window));
    return levels;
}

void Finish(const Track& track, Stereo* audio) {
    RemoveDc(track, &audio->left);
    RemoveDc(track, &audio->right);
    if (!track.loop) TrimAndFade(audio);
    Levels levels = Measure(*audio);
    if (levels.peak <= 0) return;
    double gain = DbToGain(track.peakDb) / levels.peak;
    if (track.loudnessDb) gain = std::min(gain, DbToGain(*track.loudnessDb) / levels.loudness);
    for (double& s : audio->left) s *= gain;
    for (double& s : audio->right) s *= gain;
}

std::vector<int16_t> Quantise(const Stereo& audio) {
    std::vector<int16_t> out(audio.Frames() * 2);
    auto convert = [](double s) {
        double scaled = std::round(s * 32767.0);
        return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    };
    for (size_t i = 0; i < audio.Frames(); ++i) {
        out[2 * i] = convert(audio.left[i]);
        out[2 * i + 1] = convert(audio.right[i]);
    }
    return out;
}

std::vector<int16_t> RenderTrack(const Track& track) {
    Stereo audio = MixTrack(track);
    Finish(track, &audio);
    return Quantise(audio);
}

}  // namespace sound
