// Renders named grids and pictures of an art source into 32-bit pixels.
#pragma once

#include <map>
#include <set>
#include <string>

#include "art_source.h"
#include "png_io.h"

namespace art {

struct Renderer {
    const ArtSource* source = nullptr;
    const Palette* palette = nullptr;
    std::map<std::string, tools::Picture> done;
    std::set<std::string> busy;  // pictures being drawn, to refuse a picture that contains itself
};

// Renders the grid or picture called name; a missing name is reported at from.
bool Render(Renderer* renderer, const std::string& name, const Where& from, tools::Picture* out,
            std::string* error);

}  // namespace art
