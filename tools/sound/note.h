// Note names and note lengths as the tune sources write them.
#pragma once

#include <optional>
#include <string_view>

namespace sound {

// Lengths are counted in ticks: 96 to a quarter note, so 64th notes, dotted notes and triplets
// down to the 32nd all come out as whole ticks and tunes never drift against the beat.
constexpr int TicksPerQuarter = 96;

// The lowest and highest playable keys: C0 and B8 (MIDI numbering, C4 = 60, A4 = 69).
constexpr int LowestKey = 12;
constexpr int HighestKey = 119;

// "C4", "F#3", "Bb5": a letter A-G, at most one '#' or 'b', an octave 0-8. Empty when the text is
// no note or falls outside C0..B8 (so "Cb0" and "B#8" are refused).
std::optional<int> ParseNote(std::string_view text);

// Equal temperament tuned to A4 = 440 Hz.
double KeyFrequency(int key);

// "4" quarter, "8." dotted eighth, "8t" eighth triplet, "2+8" a half tied to an eighth. The
// values are 1, 2, 4, 8, 16, 32 or 64. Empty when the text is no length.
std::optional<int> ParseLength(std::string_view text);

}  // namespace sound
