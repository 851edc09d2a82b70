/*
 * Turns note names into MIDI-numbered keys and length texts into ticks, and maps a key to its
 * frequency. ParseNote adds a letter's offset, an optional sharp or flat and the octave.
 * ParseLength splits the text on '+' and adds up the parts that ParseOneLength reads.
 */
#include "note.h"

#include <cmath>

namespace sound {

std::optional<int> ParseNote(std::string_view text) {
    // Semitones above C of each letter A..G.
    static constexpr int letterSteps[7] = {9, 11, 0, 2, 4, 5, 7};
    // Two characters are a letter and an octave; three put '#' or 'b' between them.
    if (text.size() < 2 || text.size() > 3) return std::nullopt;
    if (text[0] < 'A' || text[0] > 'G') return std::nullopt;
    int step = letterSteps[text[0] - 'A'];
    size_t at = 1;
    if (text.size() == 3) {
        if (text[1] == '#') {
            step += 1;
        } else if (text[1] == 'b') {
            step -= 1;
        } else {
            return std::nullopt;
        }
        at = 2;
    }
    char octave = text[at];
    if (octave < '0' || octave > '8') return std::nullopt;
    // C4 gives 12*5+0 = 60 and A4 gives 60+9 = 69, while Cb0 gives 12-1 = 11, which falls below
    // LowestKey and is refused.
    int key = 12 * (octave - '0' + 1) + step;
    if (key < LowestKey || key > HighestKey) return std::nullopt;
    return key;
}

double KeyFrequency(int key) {
    // Each semitone multiplies the frequency by 2^(1/12): key 69 gives 440 Hz and key 81 gives 880
    // Hz.
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

namespace {

std::optional<int> ParseOneLength(std::string_view text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Up to two digits are read, and anything after them must be a suffix.
    if (digits == 0 || digits > 2) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - '0');
    int ticks = 0;
    switch (value) {
        case 1:
            ticks = 4 * TicksPerQuarter;
            break;
        case 2:
            ticks = 2 * TicksPerQuarter;
            break;
        case 4:
            ticks = TicksPerQuarter;
            break;
        case 8:
            ticks = TicksPerQuarter / 2;
            break;
        case 16:
            ticks = TicksPerQuarter / 4;
            break;
        case 32:
            ticks = TicksPerQuarter / 8;
            break;
        case 64:
            ticks = TicksPerQuarter / 16;
            break;
        default:
            return std::nullopt;
    }
    std::string_view rest = text.substr(digits);
    if (rest.empty()) return ticks;
    // A dotted eighth is 48*3/2 = 72 ticks, and a 32nd triplet is 12*2/3 = 8 ticks.
    if (rest == ".") return ticks * 3 / 2;
    // A triplet of 64ths would fall between ticks.
    if (rest == "t" && value <= 32) return ticks * 2 / 3;
    return std::nullopt;
}

}  // namespace

// "2+8" gives 192+48 = 240 ticks. An empty part, as in "4+", has no digits and makes the whole
// length fail.
std::optional<int> ParseLength(std::string_view text) {
    int total = 0;
    while (true) {
        size_t plus = text.find('+');
        std::optional<int> part = ParseOneLength(text.substr(0, plus));
        if (!part) return std::nullopt;
        total += *part;
        if (plus == std::string_view::npos) return total;
        text = text.substr(plus + 1);
    }
}

}  // namespace sound
