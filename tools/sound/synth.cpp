#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sound {

double NoiseSource::Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
}

namespace {

// A zero attack or release would start or stop the wave on a step, which clicks.
constexpr double MinAttack = 0.001;
constexpr double MinRelease = 0.004;
// Noise picks a new value this many times per period of the note, so its pitch still matters:
// high notes hiss, low notes rumble.
constexpr double NoiseStepsPerPeriod = 32;
// Vibrato eases in over this long after its delay instead of starting at full depth.
constexpr double VibratoEaseSeconds = 0.15;

// Smooths the step of a square or saw edge over one sample on each side (polynomial band-limited
// step), which keeps high notes from folding back into harsh low whistles.
double EdgeCorrection(double phase, double step) {
    if (phase < step) {
        double t = phase / step;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - step) {
        double t = (phase - 1.0) / step;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double phase = 0;
    double held = 0;       // noise: the current value
    double holdPhase = 1;  // noise: a new value is due at 1

    double Next(const Instrument& instrument, double step, NoiseSource* noise) {
        double out = 0;
        switch (instrument.wave) {
            case Wave::Square: {
                double duty = instrument.duty;
                out = phase < duty ? 1.0 : -1.0;
                out += EdgeCorrection(phase, step);
                out -= EdgeCorrection(std::fmod(phase + 1.0 - duty, 1.0), step);
                // A narrow pulse sits mostly below zero; centring it keeps DC out of the mix.
                out -= 2.0 * duty - 1.0;
                break;
            }
            case Wave::Triangle:
                out = 4.0 * std::abs(phase - 0.5) - 1.0;
                break;
            case Wave::Saw:
                out = 2.0 * phase - 1.0 - EdgeCorrection(phase, step);
                break;
            case Wave::Sine:
                out = std::sin(2.0 * std::numbers::pi * phase);
                break;
            case Wave::Noise:
                holdPhase += std::min(step * NoiseStepsPerPeriod, 1.0);
                if (holdPhase >= 1.0) {
                    holdPhase -= 1.0;
                    held = noise->Next();
                }
                out = held;
                break;
        }
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
        return out;
    }
};

double Coefficient(double cutoffHz) {
    return 1.0 - std::exp(-2.0 * std::numbers::pi * cutoffHz / SampleRate);
}

}  // namespace

double ReleaseSeconds(const Instrument& instrument) {
    return std::max(instrument.release, MinRelease);
}

double EnvelopeAt(const Instrument& instrument, double t, double gateSeconds) {
    double attack = std::max(instrument.attack, MinAttack);
    auto held = [&](double at) {
        if (at < attack) return at / attack;
        double u = (at - attack) / std::max(instrument.decay, 1e-6);
        if (u >= 1.0) return instrument.sustain;
        return instrument.sustain + (1.0 - instrument.sustain) * (1.0 - u) * (1.0 - u);
    };
    if (t < gateSeconds) return held(t);
    double u = (t - gateSeconds) / ReleaseSeconds(instrument);
    if (u >= 1.0) return 0.0;
    return held(gateSeconds) * (1.0 - u) * (1.0 - u);
}

std::vector<double> RenderNote(const Instrument& instrument, double frequency, double gateSeconds,
                               NoiseSource* noise, double startPhase) {
    size_t count =
        static_cast<size_t>(std::ceil((gateSeconds + ReleaseSeconds(instrument)) * SampleRate));
    std::vector<double> out(count);
    Oscillator first;
    first.phase = startPhase;
    Oscillator second;
    // So the detuned pair does not start out cancelling or doubling.
    second.phase = std::fmod(startPhase + 0.25, 1.0);
    double detuneRatio = std::exp2(instrument.detuneCents / 1200.0);
    bool detuned = instrument.detuneCents != 0 && instrument.wave != Wave::Noise;
    bool bends = instrument.slideSemitones != 0 || instrument.vibratoDepth != 0;
    double lowA = instrument.lowpassHz > 0 ? Coefficient(instrument.lowpassHz) : 0;
    double highA = instrument.highpassHz > 0 ? Coefficient(instrument.highpassHz) : 0;
    double low1 = 0, low2 = 0, highBase = 0;
    // Never above half the sample rate, where a pitch turns into its own mirror image.
    double maxStep = 0.45;
    double step = std::min(frequency / SampleRate, maxStep);

    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / SampleRate;
        if (bends) {
            double semitones = 0;
            if (instrument.slideSemitones != 0) {
                semitones += instrument.slideSemitones * std::min(t / instrument.slideSeconds, 1.0);
            }
            if (instrument.vibratoDepth != 0 && t > instrument.vibratoDelay) {
                double since = t - instrument.vibratoDelay;
                double ease = std::min(since / VibratoEaseSeconds, 1.0);
                semitones += instrument.vibratoDepth * ease *
                             std::sin(2.0 * std::numbers::pi * instrument.vibratoRate * since);
            }
            step = std::min(frequency * std::exp2(semitones / 12.0) / SampleRate, maxStep);
        }
        double s = first.Next(instrument, step, noise);
        if (detuned) {
            s = 0.5 * (s + second.Next(instrument, std::min(step * detuneRatio, maxStep), noise));
        }
        if (lowA > 0) {
            // Two poles in a row: a gentle 12 dB per octave roll-off.
            low1 += lowA * (s - low1);
            low2 += lowA * (low1 - low2);
            s = low2;
        }
        if (highA > 0) {
            highBase += highA * (s - highBase);
            s -= highBase;
        }
        out[i] = s * EnvelopeAt(instrument, t, gateSeconds) * instrument.volume;
    }
    return out;
}

}  // namespace sound
