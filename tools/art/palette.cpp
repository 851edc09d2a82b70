/*
 * Parses the palette text into a 128-entry table indexed by character, and supplies the word
 * splitter and integer reader that the source parsers share. ParsePalette fills colours and
 * defined line by line and records the key character; PaletteHas and PaletteColour read the table
 * back.
 */
#include "palette.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace art {

bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* problem) {
    words->clear();
    size_t i = 0;
    // Unquoted words end only at whitespace, so a quote inside one stays part of it; an empty pair
    // of quotes gives an empty word.
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                *problem = "unterminated quoted text";
                return false;
            }
            words->push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        words->push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

bool ParseInt(const std::string& word, int* value) {
    if (word.empty()) return false;
    const char* begin = word.c_str();
    char* end = nullptr;
    long parsed = std::strtol(begin, &end, 0);
    // The whole word must be consumed, and values outside plus or minus 1,000,000 are refused.
    if (*end != '\0' || parsed < -1000000 || parsed > 1000000) return false;
    // strtol with base 0 reads a leading 0 as octal; art sources mean decimal.
    if (word.size() > 1 && word[0] == '0' && word[1] != 'x' && word[1] != 'X') {
        // Example: '017' first reads as 15 and is read again as 17; '0x1F' keeps its 31.
        parsed = std::strtol(begin, &end, 10);
    }
    *value = static_cast<int>(parsed);
    return true;
}

bool PaletteHas(const Palette& palette, char c) {
    auto index = static_cast<unsigned char>(c);
    // Only the 128 table entries can be defined, so bytes of 128 and above are never in the
    // palette.
    return index < 128 && palette.defined[index];
}

uint32_t PaletteColour(const Palette& palette, char c) {
    // Masking to seven bits keeps the index inside the table; a character that was never defined
    // gives 0.
    return palette.colours[static_cast<unsigned char>(c) & 127];
}

bool ParsePalette(const std::string& text, const std::string& fileName, Palette* palette,
                  std::string* error) {
    *palette = Palette{};
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        *error = fileName + ":" + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Strips the carriage return that CRLF line ends leave behind.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<std::string> words;
        std::string problem;
        if (!SplitWords(line, &words, &problem)) return fail(problem);
        if (words.size() != 2 || words[0].size() != 1) {
            return fail("expected '<character> RRGGBB' or '<character> key'");
        }
        char c = words[0][0];
        auto index = static_cast<unsigned char>(c);
        // Control characters, space and DEL are refused, and so is '"' because SplitWords would
        // read it as the start of quoted text; this also keeps 0 free to mean no key.
        if (index <= 32 || index >= 127 || c == '"') {
            return fail(std::string("'") + c + "' cannot be a palette character");
        }
        if (palette->defined[index]) return fail(std::string("'") + c + "' is defined twice");
        uint32_t colour = 0;
        if (words[1] == "key") {
            // A palette may have only one key character.
            if (palette->key != 0) return fail("a second colour key; the palette has one");
            palette->key = c;
            colour = KeyColour;
        } else {
            const std::string& hex = words[1];
            if (hex.size() != 6 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                return fail("colour '" + hex + "' is not six hexadecimal digits");
            }
            // Example: 'ff0000' becomes 0xFFFF0000; every named colour is fully opaque.
            colour = 0xFF000000u | static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
            // Refusing 008080 means only the key character can produce KeyColour.
            if (colour == KeyColour) return fail("colour 008080 is the colour key; write 'key'");
        }
        palette->defined[index] = true;
        palette->colours[index] = colour;
    }
    // A palette must name a key, since key is otherwise still 0 here.
    if (palette->key == 0) {
        *error = fileName + ": the palette names no colour key";
        return false;
    }
    return true;
}

}  // namespace art
