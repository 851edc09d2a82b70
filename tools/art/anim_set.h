// Animation set files: the packed little-endian byte layout the game reads, and the building of
// a set's cell image from named frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art_source.h"
#include "png_io.h"
#include "render.h"

namespace art {

struct AnimCell {
    int column = 0;
    int row = 0;
};

struct AnimSeqData {
    int duration = 0;  // each frame shows for duration + 1 advances
    int loop = 1;      // 0 = hold the last frame
    std::vector<AnimCell> frames;
};

struct AnimSetData {
    std::string imagePath;
    int cellWidth = 0;
    int cellHeight = 0;
    std::vector<AnimSeqData> anims;
};

// Path, zero byte, cell width, cell height, count, then per animation: duration (16 bits), loop
// (8 bits), frame count (16 bits) and column/row pairs (16 bits each).
std::vector<uint8_t> EncodeAnimSet(const AnimSetData& set);
// Reads the layout back; fails on a file shorter than its own counts.
bool DecodeAnimSet(const std::vector<uint8_t>& bytes, AnimSetData* set, std::string* error);

// Lays the distinct frames of a definition into cells, left to right in rows of `columns`, in
// the order they are first named, and fills in the cell of every frame.
bool BuildAnimSet(Renderer* renderer, const AnimSetDef& def, AnimSetData* set,
                  tools::Picture* image, std::string* error);

}  // namespace art
