// The art source language: pixel grids, glyphs, composed pictures, chip sheets, animation sets
// and the list of files to write. Parsing checks the shape of every statement; names are
// resolved when pictures are rendered, with the referring line in the message.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "palette.h"

namespace art {

struct Where {
    std::string file;
    int line = 0;
};
std::string At(const Where& where);  // "file:line"

struct Grid {
    Where where;
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;  // palette characters
};

// One drawing step of a picture: its words after the operation name.
struct Op {
    Where where;
    std::string name;
    std::vector<std::string> args;
};

struct PictureDef {
    Where where;
    int width = 0;
    int height = 0;
    char background = 0;  // palette character; the key when not given
    std::vector<Op> ops;
};

struct GlyphStyle {
    Where where;
    std::array<char, 8> ink{};  // colour of each glyph row, top to bottom
    char outline = 0;           // 0 = none
    char shadow = 0;            // 0 = none; drawn one pixel right and down
};

// A glyph is an 8x8 mask: true where the letter is inked.
struct Glyph {
    Where where;
    std::array<std::array<bool, 8>, 8> ink{};
};

struct ChipSheetDef {
    Where where;
    std::string path;
    int columns = 16, rows = 16, chipWidth = 32, chipHeight = 32;
    std::vector<std::pair<int, std::string>> chips;  // chip value and picture name
    std::vector<Where> chipWhere;
};

struct AnimDef {
    Where where;
    int duration = 0;
    bool loop = true;
    std::vector<std::string> frames;  // picture names, one cell each
};

struct AnimSetDef {
    Where where;
    std::string datPath;
    std::string imagePath;
    int cellWidth = 0, cellHeight = 0, columns = 8;
    std::vector<AnimDef> anims;
};

enum class OutputKind { Picture, PictureWithAlpha, TextSheet, DigitSheet };

struct OutputDef {
    Where where;
    OutputKind kind = OutputKind::Picture;
    std::string path;
    std::string name;  // picture name, or glyph style for the sheets
};

struct ArtSource {
    std::map<std::string, Grid> grids;
    std::map<std::string, PictureDef> pictures;
    std::map<std::string, GlyphStyle> styles;
    std::map<char, Glyph> glyphs;
    std::vector<ChipSheetDef> chipSheets;
    std::vector<AnimSetDef> animSets;
    std::vector<OutputDef> outputs;
};

// Adds the statements of one source file to source. Stops at the first error.
bool ParseArtFile(const std::string& text, const std::string& fileName, const Palette& palette,
                  ArtSource* source, std::string* error);

}  // namespace art
