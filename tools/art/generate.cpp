/*
 * Drives the whole generation. LoadArt reads the palette file and then every art file in order
 * into one ArtSource, and GenerateArt writes what that source describes under the game directory.
 * GenerateArt handles outputs first, then chip sheets, then animation sets, using one Renderer
 * that points at the source and palette. It stops at the first failure, so files written before
 * that failure remain. Each written path is the game directory, a '/', and the path from the
 * source, with folders created as needed.
 */
#include "generate.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "anim_set.h"
#include "glyphs.h"
#include "png_io.h"
#include "render.h"

namespace art {

namespace {

// Reads in binary so the bytes, carriage returns included, reach the parsers unchanged;
// ParseArtFile strips those itself.
bool ReadText(const std::string& path, std::string* text, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// Creates any missing folders above path; a folder that already exists is not an error.
bool Prepare(const std::string& path, const Where& where, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        *error = At(where) + ": cannot make the folder for " + path + ": " + ec.message();
        return false;
    }
    return true;
}

// Errors name the source line through where, followed by WritePng's own message.
bool Save(const std::string& path, const tools::Picture& picture, const Where& where,
          std::string* error) {
    std::string problem;
    if (!Prepare(path, where, error)) return false;
    if (!tools::WritePng(path, picture, &problem)) {
        *error = At(where) + ": " + problem;
        return false;
    }
    return true;
}

bool BuildChipSheet(Renderer* renderer, const ChipSheetDef& def, tools::Picture* sheet,
                    std::string* error) {
    *sheet = tools::Picture(def.columns * def.chipWidth, def.rows * def.chipHeight, KeyColour);
    // Cells that no chip names keep the KeyColour fill.
    for (size_t i = 0; i < def.chips.size(); ++i) {
        tools::Picture chip;
        if (!Render(renderer, def.chips[i].second, def.chipWhere[i], &chip, error)) return false;
        if (chip.width != def.chipWidth || chip.height != def.chipHeight) {
            *error = At(def.chipWhere[i]) + ": '" + def.chips[i].second + "' is not " +
                     std::to_string(def.chipWidth) + "x" + std::to_string(def.chipHeight);
            return false;
        }
        // Chip value v sits at column v % columns and row v / columns; with 16 columns, chip 35 is
        // at column 3, row 2. The parser keeps v in 0..columns*rows-1.
        int ox = def.chips[i].first % def.columns * def.chipWidth;
        int oy = def.chips[i].first / def.columns * def.chipHeight;
        for (int y = 0; y < chip.height; ++y) {
            for (int x = 0; x < chip.width; ++x) sheet->at(ox + x, oy + y) = chip.at(x, y);
        }
    }
    return true;
}

}  // namespace

bool LoadArt(const std::string& palettePath, const std::vector<std::string>& artPaths,
             Palette* palette, ArtSource* source, std::string* error) {
    std::string text;
    // The palette must parse first because every art file is checked against it; text is reused
    // for each file in turn.
    if (!ReadText(palettePath, &text, error) || !ParsePalette(text, palettePath, palette, error))
        return false;
    for (const std::string& path : artPaths) {
        if (!ReadText(path, &text, error) || !ParseArtFile(text, path, *palette, source, error))
            return false;
    }
    return true;
}

bool GenerateArt(const ArtSource& source, const Palette& palette, const std::string& gameDir,
                 std::string* error) {
    Renderer renderer;
    renderer.source = &source;
    renderer.palette = &palette;
    const std::string root = gameDir + "/";
    for (const OutputDef& out : source.outputs) {
        tools::Picture picture;
        if (out.kind == OutputKind::Picture || out.kind == OutputKind::PictureWithAlpha) {
            if (!Render(&renderer, out.name, out.where, &picture, error)) return false;
            if (out.kind == OutputKind::PictureWithAlpha) {
                // For the alpha form, every key-coloured pixel is replaced with one fixed value;
                // all other pixels are left as rendered.
                for (uint32_t& px : picture.pixels) {
                    if (px == KeyColour) px = 0x00008080u;
                }
            }
        } else {
            auto style = source.styles.find(out.name);
            if (style == source.styles.end()) {
                *error = At(out.where) + ": unknown glyph style '" + out.name + "'";
                return false;
            }
            // The glyph order of the strip depends on whether a text sheet or a digit sheet is
            // wanted.
            const std::string& cells =
                out.kind == OutputKind::TextSheet ? TextCellOrder() : DigitCellOrder();
            if (!BuildGlyphStrip(source, palette, style->second, cells, out.where, &picture, error))
                return false;
        }
        if (!Save(root + out.path, picture, out.where, error)) return false;
    }
    for (const ChipSheetDef& def : source.chipSheets) {
        tools::Picture sheet;
        if (!BuildChipSheet(&renderer, def, &sheet, error) ||
            !Save(root + def.path, sheet, def.where, error)) {
            return false;
        }
    }
    for (const AnimSetDef& def : source.animSets) {
        AnimSetData data;
        tools::Picture image;
        // The .dat file is written with a plain stream rather than through Save, so Prepare makes
        // its folder first.
        if (!BuildAnimSet(&renderer, def, &data, &image, error) ||
            !Save(root + def.imagePath, image, def.where, error) ||
            !Prepare(root + def.datPath, def.where, error)) {
            return false;
        }
        std::vector<uint8_t> bytes = EncodeAnimSet(data);
        std::ofstream file(root + def.datPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // A failure to open or to write the stream is caught by this single check.
        if (!file) {
            *error = At(def.where) + ": cannot write " + root + def.datPath;
            return false;
        }
    }
    return true;
}

}  // namespace art
