// The art palette: one character per colour, one of them the colour key (transparent).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace art {

// The game's colour key: red 0, green 128, blue 128, fully opaque.
constexpr uint32_t KeyColour = 0xFF008080u;

struct Palette {
    std::array<uint32_t, 128> colours{};
    std::array<bool, 128> defined{};
    char key = 0;  // the character that stands for the colour key; 0 until the palette names one
};

// Reads lines "<char> RRGGBB" or "<char> key"; '#' starts a comment line. Errors read
// "file:line: message".
bool ParsePalette(const std::string& text, const std::string& fileName, Palette* palette,
                  std::string* error);

bool PaletteHas(const Palette& palette, char c);
uint32_t PaletteColour(const Palette& palette, char c);

// Splits a source line into words; a word in double quotes may hold spaces.
bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* problem);

// Parses a whole decimal or 0x-prefixed hexadecimal integer.
bool ParseInt(const std::string& word, int* value);

}  // namespace art
