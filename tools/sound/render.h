// A whole tune: its voices rendered, echoed, panned, mixed and brought to the level its source
// asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "source.h"

namespace sound {

struct Stereo {
    std::vector<double> left, right;
    size_t Frames() const { return left.size(); }
};

struct Levels {
    double peak = 0;      // highest absolute sample, 1 = full scale
    double loudness = 0;  // RMS of the loudest 100 ms stretch
    double rms = 0;       // RMS of the whole
};

// The sample where a tick falls. Counted from the start every time rather than added up note by
// note, so rounding never drifts a voice away from the beat.
size_t TickToSample(const Track& track, int64_t tick);

// Mixes every voice, before any level change. A loop comes out exactly the tune's length with
// everything that rings past its end added back in at the start.
Stereo MixTrack(const Track& track);

Levels Measure(const Stereo& audio);

// Removes DC, scales to the source's loudness without passing its peak ceiling, and for a sound
// played once trims the silent tail and fades both ends.
void Finish(const Track& track, Stereo* audio);

// Interleaved 16-bit samples, left first.
std::vector<int16_t> Quantise(const Stereo& audio);

// The three steps above.
std::vector<int16_t> RenderTrack(const Track& track);

double DbToGain(double db);
double GainToDb(double gain);

}  // namespace sound
