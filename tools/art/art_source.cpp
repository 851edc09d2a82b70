/*
 * Parses art source text into an ArtSource, one statement at a time. ParseArtFile splits the text
 * into lines held by a Reader. The Reader tracks the next line, the palette that characters are
 * checked against, the source being filled and where errors go. Each top-level statement goes to a
 * parser that may pull further lines from the same Reader, for grid rows, glyph rows or a block up
 * to 'end'. Parsing stops at the first problem with a 'file:line: message' error, and it checks
 * only word shapes and ranges; picture names in ops, chips and frames are stored unchecked.
 */
#include "art_source.h"

#include <sstream>

namespace art {

// Used for errors about an earlier line, such as a block's opening line, rather than the Reader's
// current one.
std::string At(const Where& where) {
    return where.file + ":" + std::to_string(where.line);
}

namespace {

// Argument kinds of the drawing operations: L a palette character, N an integer, X an integer
// or "center", S a name, T any text, C a six-digit colour, '*' any further option words.
const std::map<std::string, std::string>& OpShapes() {
    // Built once on first use and shared by every call. A trailing '*' lets an operation take more
    // words after its fixed ones; 'vgradient' needs six and accepts more.
    static const std::map<std::string, std::string> shapes = {
        {"fill", "L"},       {"rect", "LNNNN"},        {"box", "LNNNN"},
        {"line", "LNNNN"},   {"vgradient", "NNNNLL*"}, {"stamp", "SNN*"},
        {"tile", "SNNNN"},   {"text", "XNNST"},        {"outline", "L"},
        {"shadow", "LNN"},   {"scatter", "LNNNNNN"},   {"radial", "NNNC"},
        {"dither", "LNNNN"}, {"replace", "LL"},
    };
    return shapes;
}

// Walks the lines of one file. next is the index of the line about to be read, which equals the
// 1-based number of the line last read, so Here() and Fail() point at the statement just taken.
struct Reader {
    std::vector<std::string> lines;
    size_t next = 0;
    std::string fileName;
    const Palette* palette = nullptr;
    ArtSource* source = nullptr;
    std::string* error = nullptr;

    Where Here() const { return Where{fileName, static_cast<int>(next)}; }
    // Always returns false, so callers can return its result directly.
    bool Fail(const std::string& message) {
        *error = fileName + ":" + std::to_string(next) + ": " + message;
        return false;
    }
    // Grids and pictures share one namespace, so a grid and a picture cannot take the same name;
    // styles and glyphs have their own duplicate checks.
    bool NameFree(const std::string& name) {
        if (source->grids.count(name) || source->pictures.count(name)) {
            return Fail("'" + name + "' is already defined");
        }
        return true;
    }
    // Accepts exactly one character, and only one the palette defines.
    bool Letter(const std::string& word, char* out) {
        if (word.size() != 1 || !PaletteHas(*palette, word[0])) {
            return Fail("'" + word + "' is not a palette character");
        }
        *out = word[0];
        return true;
    }
    // Both bounds are inclusive.
    bool Number(const std::string& word, int* out, int low, int high) {
        if (!ParseInt(word, out)) return Fail("'" + word + "' is not a number");
        if (*out < low || *out > high) {
            return Fail(word + " is out of range " + std::to_string(low) + ".." +
                        std::to_string(high));
        }
        return true;
    }
    // At the end of the lines it returns false and leaves *line untouched.
    bool NextLine(std::string* line) {
        if (next >= lines.size()) return false;
        *line = lines[next++];
        return true;
    }
};

// A line of only spaces and tabs, or whose first non-blank character is '#', counts as skippable.
bool IsBlankOrComment(const std::string& line) {
    size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

bool ParseGrid(Reader& r, const std::vector<std::string>& w) {
    if (w.size() != 4) return r.Fail("expected 'grid NAME WIDTH HEIGHT'");
    Grid grid;
    grid.where = r.Here();
    if (!r.NameFree(w[1]) || !r.Number(w[2], &grid.width, 1, 1024) ||
        !r.Number(w[3], &grid.height, 1, 1024)) {
        return false;
    }
    // Rows are taken verbatim from the following lines, so blank and '#' lines are not skipped
    // inside a grid, and nothing is trimmed before the width check.
    for (int y = 0; y < grid.height; ++y) {
        std::string row;
        if (!r.NextLine(&row))
            return r.Fail("grid '" + w[1] + "' ends after " + std::to_string(y) + " of " +
                          std::to_string(grid.height) + " rows");
        if (static_cast<int>(row.size()) != grid.width) {
            return r.Fail("row is " + std::to_string(row.size()) + " wide, grid '" + w[1] +
                          "' is " + std::to_string(grid.width));
        }
        for (char c : row) {
            if (!PaletteHas(*r.palette, c))
                return r.Fail(std::string("unknown palette character '") + c + "'");
        }
        grid.rows.push_back(row);
    }
    // The grid is stored only after every row has passed.
    r.source->grids[w[1]] = grid;
    return true;
}

bool ParseGlyph(Reader& r, const std::string& line) {
    // The glyph's character is the one after "glyph ", so quotes and '#' can be glyphs too.
    std::string rest = line.substr(line.find("glyph") + 5);
    // Exactly one non-blank character must follow: 'glyph   A' passes, while 'glyph AB' and 'glyph
    // A B' fail.
    size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos ||
        rest.find_first_not_of(" \t", first + 1) != std::string::npos) {
        return r.Fail("expected 'glyph C' with one character");
    }
    char c = rest[first];
    // The duplicate is caught before any rows are read.
    if (r.source->glyphs.count(c)) return r.Fail(std::string("glyph '") + c + "' is defined twice");
    Glyph glyph;
    glyph.where = r.Here();
    // Eight rows follow immediately, again with no skipping of blank or comment lines; row y,
    // column x becomes ink[y][x].
    for (int y = 0; y < 8; ++y) {
        std::string row;
        if (!r.NextLine(&row)) return r.Fail(std::string("glyph '") + c + "' needs 8 rows");
        if (row.size() != 8)
            return r.Fail("glyph row is " + std::to_string(row.size()) + " wide, glyphs are 8");
        for (int x = 0; x < 8; ++x) {
            if (row[x] != '#' && row[x] != '.') return r.Fail("glyph rows hold only '#' and '.'");
            glyph.ink[y][x] = row[x] == '#';
        }
    }
    r.source->glyphs[c] = glyph;
    return true;
}

bool ParseGlyphStyle(Reader& r, const std::vector<std::string>& w) {
    if (w.size() < 3) return r.Fail("expected 'glyphstyle NAME INK8 [outline=L] [shadow=L]'");
    GlyphStyle style;
    style.where = r.Here();
    // INK8 gives one palette character per glyph row: 'aabbccdd' colours rows 0-1 with a and rows
    // 2-3 with b.
    if (w[2].size() != 8) return r.Fail("glyph ink needs 8 palette characters, one per row");
    for (int i = 0; i < 8; ++i) {
        if (!r.Letter(std::string(1, w[2][i]), &style.ink[i])) return false;
    }
    // Options may come in any order and may repeat; the last value given wins.
    for (size_t i = 3; i < w.size(); ++i) {
        if (w[i].rfind("outline=", 0) == 0) {
            if (!r.Letter(w[i].substr(8), &style.outline)) return false;
        } else if (w[i].rfind("shadow=", 0) == 0) {
            if (!r.Letter(w[i].substr(7), &style.shadow)) return false;
        } else {
            return r.Fail("unknown glyph style option '" + w[i] + "'");
        }
    }
    // The duplicate check comes after the words are checked, so a bad word is reported first.
    if (r.source->styles.count(w[1])) return r.Fail("glyph style '" + w[1] + "' is defined twice");
    r.source->styles[w[1]] = style;
    return true;
}

bool CheckStampOption(Reader& r, const std::string& word) {
    static const char* flags[] = {"flipx", "flipy", "rot90", "rot180", "rot270"};
    for (const char* flag : flags) {
        if (word == flag) return true;
    }
    int value = 0;
    if (word.rfind("scale=", 0) == 0) return r.Number(word.substr(6), &value, 1, 16);
    if (word.rfind("swap=", 0) == 0) {
        std::string pairs = word.substr(5);
        // Pairs start three characters apart: in 'ab,cd', a/b are at 0-1, ',' at 2 and c/d at 3-4.
        // A single leftover character, as in 'ab,c', fails, and an empty swap= passes because the
        // loop never runs.
        for (size_t i = 0; i < pairs.size(); i += 3) {
            char a = 0, b = 0;
            if (i + 1 >= pairs.size() || !r.Letter(pairs.substr(i, 1), &a) ||
                !r.Letter(pairs.substr(i + 1, 1), &b) ||
                (i + 2 < pairs.size() && pairs[i + 2] != ',')) {
                return r.Fail("swap takes pairs of palette characters: swap=ab,cd");
            }
        }
        return true;
    }
    return r.Fail("unknown stamp option '" + word + "'");
}

bool ParseOp(Reader& r, const std::vector<std::string>& w, PictureDef* picture) {
    auto shape = OpShapes().find(w[0]);
    if (shape == OpShapes().end()) return r.Fail("unknown operation '" + w[0] + "'");
    const std::string& kinds = shape->second;
    // open marks a trailing '*', and fixed counts the required words, so 'stamp' (SNN*) needs
    // three words and accepts more.
    bool open = !kinds.empty() && kinds.back() == '*';
    size_t fixed = open ? kinds.size() - 1 : kinds.size();
    size_t given = w.size() - 1;
    if (given < fixed || (!open && given != fixed)) {
        return r.Fail("'" + w[0] + "' takes " + std::to_string(fixed) + (open ? " or more" : "") +
                      " arguments, got " + std::to_string(given));
    }
    for (size_t i = 0; i < given; ++i) {
        // Words past the fixed ones are all checked as '*'.
        char kind = i < fixed ? kinds[i] : '*';
        const std::string& word = w[i + 1];
        int number = 0;
        char letter = 0;
        // 'S' names and 'T' text fall to default and are stored as written.
        switch (kind) {
            case 'L':
                if (!r.Letter(word, &letter)) return false;
                break;
            case 'N':
                // Numbers here range over -4096..4096 inclusive.
                if (!r.Number(word, &number, -4096, 4096)) return false;
                break;
            case 'X':
                if (word != "center" && !r.Number(word, &number, -4096, 4096)) return false;
                break;
            case 'C':
                if (word.size() != 6 ||
                    word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    return r.Fail("'" + word + "' is not a six-digit colour");
                }
                break;
            case '*':
                // vgradient and stamp are the only shapes ending in '*', so these two checks cover
                // every extra word.
                if (w[0] == "vgradient" && !r.Letter(word, &letter)) return false;
                if (w[0] == "stamp" && !CheckStampOption(r, word)) return false;
                break;
            default:
                break;
        }
    }
    // The op keeps all its words as text; the numbers and letters parsed above are only validated,
    // not stored.
    picture->ops.push_back(Op{r.Here(), w[0], std::vector<std::string>(w.begin() + 1, w.end())});
    return true;
}

// Reads the lines of a block up to its "end", handing each split line to body.
template <typename Body>
bool ParseBlock(Reader& r, const std::string& what, Body body) {
    // Remembers the opening line so the missing-'end' error points at the block's start rather
    // than the end of the file.
    Where start = r.Here();
    std::string line;
    while (r.NextLine(&line)) {
        if (IsBlankOrComment(line)) continue;
        std::vector<std::string> w;
        std::string problem;
        if (!SplitWords(line, &w, &problem)) return r.Fail(problem);
        // 'end' closes the block only when it is alone on its line; 'end' followed by more words
        // goes to body.
        if (w[0] == "end" && w.size() == 1) return true;
        if (!body(w)) return false;
    }
    *r.error = At(start) + ": " + what + " has no 'end'";
    return false;
}

bool ParsePicture(Reader& r, const std::vector<std::string>& w) {
    if (w.size() != 4 && w.size() != 5)
        return r.Fail("expected 'picture NAME WIDTH HEIGHT [BACKGROUND]'");
    PictureDef picture;
    picture.where = r.Here();
    // Without a fifth word the background is the palette's key character.
    picture.background = r.palette->key;
    if (!r.NameFree(w[1]) || !r.Number(w[2], &picture.width, 1, 4096) ||
        !r.Number(w[3], &picture.height, 1, 4096) ||
        (w.size() == 5 && !r.Letter(w[4], &picture.background))) {
        return false;
    }
    if (!ParseBlock(r, "picture '" + w[1] + "'",
                    [&](const std::vector<std::string>& op) { return ParseOp(r, op, &picture); })) {
        return false;
    }
    r.source->pictures[w[1]] = picture;
    return true;
}

bool ParseChipSheet(Reader& r, const std::vector<std::string>& w) {
    if (w.size() != 6) return r.Fail("expected 'chipsheet PATH COLUMNS ROWS CHIPWIDTH CHIPHEIGHT'");
    ChipSheetDef sheet;
    sheet.where = r.Here();
    sheet.path = w[1];
    if (!r.Number(w[2], &sheet.columns, 1, 64) || !r.Number(w[3], &sheet.rows, 1, 64) ||
        !r.Number(w[4], &sheet.chipWidth, 1, 256) || !r.Number(w[5], &sheet.chipHeight, 1, 256)) {
        return false;
    }
    // Chip values index the sheet's cells row by row, so they run 0..columns*rows-1; a 16x16 sheet
    // allows 0..255.
    int count = sheet.columns * sheet.rows;
    if (!ParseBlock(r, "chipsheet", [&](const std::vector<std::string>& c) {
            int value = 0;
            if (c[0] != "chip" || c.size() != 3) return r.Fail("expected 'chip VALUE PICTURE'");
            if (!r.Number(c[1], &value, 0, count - 1)) return false;
            // A linear scan for a repeated value. chips and chipWhere grow together, so entry i of
            // one matches entry i of the other.
            for (auto& chip : sheet.chips) {
                if (chip.first == value) return r.Fail("chip " + c[1] + " is given twice");
            }
            sheet.chips.emplace_back(value, c[2]);
            sheet.chipWhere.push_back(r.Here());
            return true;
        })) {
        return false;
    }
    r.source->chipSheets.push_back(sheet);
    return true;
}

bool ParseAnimSet(Reader& r, const std::vector<std::string>& w) {
    if (w.size() != 5 && w.size() != 6) {
        return r.Fail("expected 'animset DATPATH IMAGEPATH CELLWIDTH CELLHEIGHT [columns=N]'");
    }
    AnimSetDef set;
    set.where = r.Here();
    set.datPath = w[1];
    set.imagePath = w[2];
    if (set.imagePath.size() > 259) return r.Fail("the image path is longer than 259 characters");
    if (!r.Number(w[3], &set.cellWidth, 1, 1024) || !r.Number(w[4], &set.cellHeight, 1, 1024))
        return false;
    if (w.size() == 6) {
        if (w[5].rfind("columns=", 0) != 0) return r.Fail("unknown animset option '" + w[5] + "'");
        if (!r.Number(w[5].substr(8), &set.columns, 1, 64)) return false;
    }
    if (!ParseBlock(r, "animset", [&](const std::vector<std::string>& a) {
            AnimDef anim;
            anim.where = r.Here();
            if (a[0] != "anim" || a.size() < 4)
                return r.Fail("expected 'anim DURATION loop|once FRAME...'");
            // The duration is limited to what fits in the 16 bits EncodeAnimSet writes.
            if (!r.Number(a[1], &anim.duration, 0, 65535)) return false;
            if (a[2] != "loop" && a[2] != "once")
                return r.Fail("'" + a[2] + "' is neither 'loop' nor 'once'");
            anim.loop = a[2] == "loop";
            // Every word after loop|once is a frame name, and the size check requires at least
            // one.
            anim.frames.assign(a.begin() + 3, a.end());
            set.anims.push_back(anim);
            return true;
        })) {
        return false;
    }
    // Reported at the animset line, because the Reader has already moved past 'end'.
    if (set.anims.empty()) {
        *r.error = At(set.where) + ": animset '" + set.datPath + "' has no animations";
        return false;
    }
    r.source->animSets.push_back(set);
    return true;
}

bool ParseOutput(Reader& r, const std::vector<std::string>& w) {
    OutputDef out;
    out.where = r.Here();
    // Only 'write', 'textsheet' and 'digitsheet' reach here, so any other first word is one of the
    // two sheets.
    if (w[0] == "write") {
        if (w.size() != 3 && !(w.size() == 4 && w[3] == "alpha"))
            return r.Fail("expected 'write PATH PICTURE [alpha]'");
        out.kind = w.size() == 4 ? OutputKind::PictureWithAlpha : OutputKind::Picture;
    } else {
        if (w.size() != 3) return r.Fail("expected '" + w[0] + " PATH STYLE'");
        out.kind = w[0] == "textsheet" ? OutputKind::TextSheet : OutputKind::DigitSheet;
    }
    out.path = w[1];
    out.name = w[2];
    r.source->outputs.push_back(out);
    return true;
}

}  // namespace

bool ParseArtFile(const std::string& text, const std::string& fileName, const Palette& palette,
                  ArtSource* source, std::string* error) {
    Reader r;
    r.fileName = fileName;
    r.palette = &palette;
    // Statements add to whatever source already holds, so NameFree also sees names from files
    // parsed earlier.
    r.source = source;
    r.error = error;
    // All lines are split up front, and a trailing carriage return is dropped, so CRLF files parse
    // the same as LF files.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        r.lines.push_back(line);
    }
    while (r.NextLine(&line)) {
        if (IsBlankOrComment(line)) continue;
        // Checks whether the first non-blank text starts with 'glyph ' including the space, so
        // 'glyphstyle' still goes to word splitting; a glyph line is handed over whole before
        // SplitWords sees it.
        if (line.rfind("glyph ", line.find_first_not_of(" \t")) == line.find_first_not_of(" \t")) {
            if (!ParseGlyph(r, line)) return false;
            continue;
        }
        std::vector<std::string> w;
        std::string problem;
        if (!SplitWords(line, &w, &problem)) return r.Fail(problem);
        const std::string& s = w[0];
        bool ok = false;
        // The first word picks the statement parser, and each parser consumes any further lines it
        // needs.
        if (s == "grid")
            ok = ParseGrid(r, w);
        else if (s == "glyphstyle")
            ok = ParseGlyphStyle(r, w);
        else if (s == "picture")
            ok = ParsePicture(r, w);
        else if (s == "chipsheet")
            ok = ParseChipSheet(r, w);
        else if (s == "animset")
            ok = ParseAnimSet(r, w);
        else if (s == "write" || s == "textsheet" || s == "digitsheet")
            ok = ParseOutput(r, w);
        else
            return r.Fail("unknown statement '" + s + "'");
        if (!ok) return false;
    }
    return true;
}

}  // namespace art
