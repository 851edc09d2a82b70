// A whole stage drawn as one picture, for judging a stage by eye.
#pragma once

#include "map_file.h"
#include "png_io.h"

namespace stages {

// Draws every tile with its chip from the tile sheet (theme 0, where walls and floor use their
// own chips), spawn marks included, over floor. Without a sheet (null), or where the sheet's chip
// is blank, a flat colour per kind of tile stands in.
tools::Picture RenderStage(const TileGrid& grid, const tools::Picture* sheet);

}  // namespace stages
