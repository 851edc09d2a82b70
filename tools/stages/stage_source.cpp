/*
 * Turns the text form of a stage into a title and a tile grid, stopping at the first problem and
 * reporting its 1-based line. ParseStageSource splits the text into lines and passes each to one
 * Parser: trimmed header lines until the 'map' keyword, then raw grid rows. Header lines may add
 * characters to a per-parse copy of StandardLegend, and the grid rows must use that legend. Finish
 * then builds the grid and counts player starts, and LoadStageSource reads a whole file and
 * prefixes any error with the path and line.
 */
#include "stage_source.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "world/tile_rules.h"

namespace stages {

namespace {

// Recognised only in the first column of a raw line, so an indented ';' is read as an ordinary
// character.
constexpr char CommentMark = ';';

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Accepts decimal or 0x-prefixed hexadecimal, 0..255.
bool ParseTileValue(const std::string& text, uint8_t* value) {
    if (text.empty()) return false;
    int base = 10;
    std::string digits = text;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text.substr(2);
    }
    unsigned long v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return false;
        }
        v = v * base + d;
        if (v > 255) return false;
    }
    *value = static_cast<uint8_t>(v);
    return true;
}

// Quotes visible ASCII and prints anything else as hex, masking to 8 bits so a negative char shows
// as one byte: a space becomes "byte 0x20" and a tab "byte 0x9".
std::string Printable(char c) {
    if (c >= 0x21 && c <= 0x7E) return std::string("'") + c + "'";
    std::ostringstream out;
    out << "byte 0x" << std::hex << (static_cast<unsigned>(c) & 0xFF);
    return out.str();
}

struct Parser {
    Parser(StageSource* s, SourceError* e) : stage(s), error(e) {}

    StageSource* stage;
    SourceError* error;
    // A copy per parse, so tile lines never change the shared standard legend.
    std::map<char, uint8_t> legend = StandardLegend();
    bool haveTitle = false;
    int mapLine = 0;  // line of the "map" keyword, 0 before it
    std::vector<std::string> rows;
    std::vector<int> rowLines;
    // Holds the line number of the first blank line after a row, so blank lines before the grid
    // and after its last row are allowed.
    int blankAfterRows = 0;  // a blank line inside the grid, reported if rows follow it

    bool Fail(int line, std::string message) {
        error->line = line;
        error->message = std::move(message);
        return false;
    }

    bool HeaderLine(int line, const std::string& text) {
        // The text is already trimmed, so with no space or tab the whole line is the keyword and
        // rest is empty.
        std::string keyword = text.substr(0, text.find_first_of(" \t"));
        std::string rest = Trim(std::string_view(text).substr(keyword.size()));
        if (keyword == "title") {
            if (haveTitle) return Fail(line, "second title line");
            if (rest.empty()) return Fail(line, "title is empty");
            stage->title = rest;
            haveTitle = true;
            return true;
        }
        if (keyword == "tile") {
            std::istringstream in(rest);
            // Reading a third word catches trailing text, and a space can never be declared
            // because the stream splits on whitespace.
            std::string symbol, value, extra;
            in >> symbol >> value >> extra;
            if (symbol.size() != 1 || value.empty() || !extra.empty()) {
                return Fail(line, "expected: tile <one character> <value 0..255>");
            }
            char c = symbol[0];
            // A grid row starting with ';' would be skipped as a comment, so the character is
            // refused outright.
            if (c == CommentMark) return Fail(line, "';' starts a comment and cannot be a tile");
            // Standard characters count as already declared, but two characters may share one
            // value.
            if (legend.count(c)) return Fail(line, Printable(c) + " is already in the legend");
            uint8_t v;
            if (!ParseTileValue(value, &v)) {
                return Fail(line, "tile value '" + value + "' is not a number from 0 to 255");
            }
            legend[c] = v;
            return true;
        }
        if (keyword == "map") {
            if (!rest.empty()) return Fail(line, "nothing may follow 'map' on its line");
            if (!haveTitle) return Fail(line, "the title line must come before the map");
            mapLine = line;
            return true;
        }
        return Fail(line, "unknown line '" + keyword + "' (expected title, tile or map)");
    }

    bool GridLine(int line, const std::string& text) {
        if (text.empty()) {
            if (!blankAfterRows && !rows.empty()) blankAfterRows = line;
            return true;
        }
        if (blankAfterRows) return Fail(blankAfterRows, "blank line inside the map grid");
        // The first row fixes the width. A line of only spaces is not blank, so it fails either
        // here or at the legend check as "byte 0x20".
        if (!rows.empty() && text.size() != rows[0].size()) {
            return Fail(line, "row is " + std::to_string(text.size()) +
                                  " tiles wide, the first row is " +
                                  std::to_string(rows[0].size()));
        }
        if (text.size() > MaxMapSide) {
            return Fail(line, "row is wider than " + std::to_string(MaxMapSide) + " tiles");
        }
        for (size_t i = 0; i < text.size(); ++i) {
            if (!legend.count(text[i])) {
                return Fail(line, "unknown tile character " + Printable(text[i]) + " in column " +
                                      std::to_string(i + 1));
            }
        }
        rows.push_back(text);
        rowLines.push_back(line);
        // The row is pushed before the count is checked, so the failure names the first row over
        // the limit.
        if (rows.size() > MaxMapSide) {
            return Fail(line, "more than " + std::to_string(MaxMapSide) + " rows");
        }
        return true;
    }

    bool Finish(int lastLine) {
        if (!mapLine) return Fail(lastLine, "no 'map' line: the source has no grid");
        if (rows.empty()) return Fail(mapLine, "the map grid is empty");
        TileGrid grid(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        int players = 0;
        for (int r = 0; r < grid.height; ++r) {
            for (int c = 0; c < grid.width; ++c) {
                // at() cannot throw here because GridLine checked every character against the
                // legend.
                uint8_t v = legend.at(rows[r][c]);
                grid.At(c, r) = v;
                // Counts by value, so a declared character mapped to the player tile counts too.
                // The error names the second start met in row-major order.
                if (v == Tile::Player && ++players > 1) {
                    return Fail(rowLines[r],
                                "second player start, in column " + std::to_string(c + 1));
                }
            }
        }
        if (players == 0) return Fail(mapLine, "the map has no player start");
        // The grid is stored only on success, but a title read earlier stays set in stage even
        // when this fails.
        stage->grid = std::move(grid);
        return true;
    }
};

}  // namespace

const std::map<char, uint8_t>& StandardLegend() {
    static const std::map<char, uint8_t> legend = {
        {'-', Tile::Empty},
        {'#', Tile::Wall1},
        {'%', Tile::Wall2},
        {'.', Tile::Floor},
        {'^', Tile::Hazard1},
        {'~', Tile::Hazard2},
        {'B', Tile::Breakable},
        {'P', Tile::Player},
        {'G', Tile::Goal},
        {'*', Tile::Collectible},
        {'k', Tile::Pickaxe},
        {'t', Tile::Treasure1000},
        {'T', Tile::Treasure3000},
        {'1', Tile::EnemyMarks[0]},
        {'2', Tile::EnemyMarks[1]},
        {'3', Tile::EnemyMarks[2]},
        {'4', Tile::EnemyMarks[3]},
        {'5', Tile::EnemyMarks[4]},
        {'6', Tile::EnemyMarks[5]},
        {'7', Tile::EnemyMarks[6]},
        // Floor decorations: passable values that mean nothing to the rules, drawn by the tile
        // sheet as cracks, grass, pebbles, bones, a puddle, moss, a rune, a grate, mosaic,
        // flowers, mushrooms, rubble, an arrow and carpet.
        {',', 0x08},
        {'"', 0x09},
        {':', 0x0A},
        {'x', 0x0B},
        {'o', 0x0C},
        {'&', 0x0D},
        {'+', 0x0E},
        {'=', 0x0F},
        {'@', 0x10},
        {'f', 0x11},
        {'m', 0x12},
        {'r', 0x13},
        {'>', 0x14},
        {'c', 0x15},
    };
    return legend;
}

bool ParseStageSource(std::string_view text, StageSource* stage, SourceError* error) {
    Parser parser(stage, error);
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string raw(text.substr(pos, end - pos));
        pos = end + 1;
        ++line;
        // Drops the carriage return of CRLF line ends, which the binary-mode read in
        // LoadStageSource keeps.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && raw[0] == CommentMark) continue;
        if (!parser.mapLine) {
            std::string trimmed = Trim(raw);
            if (trimmed.empty()) continue;
            if (!parser.HeaderLine(line, trimmed)) return false;
        } else if (!parser.GridLine(line, raw)) {
            return false;
        }
    }
    return parser.Finish(line < 1 ? 1 : line);
}

bool LoadStageSource(const std::string& path, StageSource* stage, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ":1: cannot open the file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    SourceError problem;
    if (!ParseStageSource(text.str(), stage, &problem)) {
        *error = path + ":" + std::to_string(problem.line) + ": " + problem.message;
        return false;
    }
    return true;
}

}  // namespace stages
