// One note of one instrument, as samples.
#pragma once

#include <cstdint>
#include <vector>

#include "source.h"

namespace sound {

constexpr int SampleRate = 44100;

// The noise source: a fixed-seed xorshift, so a source always renders to the same bytes.
struct NoiseSource {
    uint32_t state = 0x2545F491u;
    double Next();  // uniform in [-1, 1)
};

// The note's envelope level at time t (seconds) for a note held gateSeconds: attack, decay to
// the sustain level, and from the gate the release down to silence.
double EnvelopeAt(const Instrument& instrument, double t, double gateSeconds);

// The seconds a note rings after its gate closes.
double ReleaseSeconds(const Instrument& instrument);

// Renders a note held for gateSeconds plus its release, mono, at the instrument's volume.
// startPhase (0..1) is where in its period the wave begins.
std::vector<double> RenderNote(const Instrument& instrument, double frequency, double gateSeconds,
                               NoiseSource* noise, double startPhase = 0);

}  // namespace sound
