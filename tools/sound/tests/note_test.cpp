/*
 * Checks note names and length words. ParseNote must map a letter, an optional sharp or flat and
 * an octave to a key, with C4 at 60. KeyFrequency must tune key 69 to 440 Hz, and ParseLength must
 * turn lengths into ticks, with a whole note at 384. Each table runs in a loop that puts the text
 * in every failure message, so a bad case names itself.
 */
#include "note.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sound {
namespace {

struct NoteCase {
    const char* text;
    int key;
    double hertz;
};

TEST(Note, NamesGiveKeysAndFrequencies) {
    const NoteCase cases[] = {
        {"C4", 60, 261.63},  {"A4", 69, 440.0},    {"A#4", 70, 466.16}, {"Bb4", 70, 466.16},
        {"C#4", 61, 277.18}, {"Db4", 61, 277.18},  {"E#4", 65, 349.23}, {"Cb4", 59, 246.94},
        {"C0", 12, 16.35},   {"B8", 119, 7902.13}, {"A0", 21, 27.5},    {"G#7", 104, 3322.44},
    };
    for (const NoteCase& c : cases) {
        std::optional<int> key = ParseNote(c.text);
        ASSERT_TRUE(key.has_value()) << c.text;
        EXPECT_EQ(*key, c.key) << c.text;
        EXPECT_NEAR(KeyFrequency(*key), c.hertz, 0.01) << c.text;
    }
}

TEST(Note, RejectsWhatIsNoNote) {
    // Cb0 and B#8 have a valid letter and octave but land outside C0..B8 once the accidental
    // applies. Lowercase letters, double accidentals and trailing text also fail.
    const char* bad[] = {"",    "C",    "H4",  "c4",   "C9", "C-1", "Cb0", "B#8",
                         "C44", "C#b4", "Cx4", "C##4", "r",  "4C",  "C 4", "A4/4"};
    for (const char* text : bad) EXPECT_FALSE(ParseNote(text).has_value()) << text;
}

TEST(Note, LengthsInTicks) {
    const std::pair<const char*, int> cases[] = {
        {"1", 384},  {"2", 192}, {"4", 96},  {"8", 48},  {"16", 24},   {"32", 12},     {"64", 6},
        {"4.", 144}, {"8.", 72}, {"8t", 32}, {"32t", 8}, {"2+8", 240}, {"4.+16", 168},
    };
    for (const auto& [text, ticks] : cases) {
        std::optional<int> length = ParseLength(text);
        ASSERT_TRUE(length.has_value()) << text;
        EXPECT_EQ(*length, ticks) << text;
    }
}

TEST(Note, RejectsBadLengths) {
    // 3, 6, 12 and 128 are not accepted divisions. Two modifiers such as "4.." or "4.t" fail, and
    // so does a '+' with one side missing.
    const char* bad[] = {"",    "0",  "3",  "6",  "12", "128", "4..", "4.t",
                         "64t", "+4", "4+", "8x", "-4", ".",   "t"};
    for (const char* text : bad) EXPECT_FALSE(ParseLength(text).has_value()) << text;
}

}  // namespace
}  // namespace sound
