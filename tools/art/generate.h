// Turns parsed art sources into the game's files: pictures, glyph sheets, the chip sheet and the
// animation sets.
#pragma once

#include <string>
#include <vector>

#include "art_source.h"

namespace art {

// Reads the palette file and every art file; the first error stops it.
bool LoadArt(const std::string& palettePath, const std::vector<std::string>& artPaths,
             Palette* palette, ArtSource* source, std::string* error);

// Writes every output the sources name under gameDir, creating folders as needed.
bool GenerateArt(const ArtSource& source, const Palette& palette, const std::string& gameDir,
                 std::string* error);

}  // namespace art
