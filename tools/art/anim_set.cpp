/*
 * Converts animation sets between their in-memory form and a packed little-endian byte layout, and
 * builds a set from its definition. BuildAnimSet renders each distinct frame name once through the
 * renderer. It records every frame as a column/row cell and copies the rendered frames into one
 * cell image. EncodeAnimSet turns the resulting AnimSetData into bytes, and DecodeAnimSet reads
 * such bytes back into a fresh AnimSetData, reporting a short input through the error string.
 */
#include "anim_set.h"

#include <map>

namespace art {

namespace {

// Writes the low 16 bits, low byte first, and drops anything higher: 70000 (0x11170) is stored as
// 0x70 then 0x11, which reads back as 0x1170.
void Put16(std::vector<uint8_t>* out, int value) {
    out->push_back(static_cast<uint8_t>(value & 0xFF));
    out->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> EncodeAnimSet(const AnimSetData& set) {
    // The path's characters go out as raw bytes ended by the zero byte below, which is how
    // DecodeAnimSet finds the end of the path.
    std::vector<uint8_t> out(set.imagePath.begin(), set.imagePath.end());
    out.push_back(0);
    Put16(&out, set.cellWidth);
    Put16(&out, set.cellHeight);
    Put16(&out, static_cast<int>(set.anims.size()));
    for (const AnimSeqData& anim : set.anims) {
        Put16(&out, anim.duration);
        // The loop flag gets one byte, so only its low 8 bits are kept.
        out.push_back(static_cast<uint8_t>(anim.loop));
        Put16(&out, static_cast<int>(anim.frames.size()));
        for (const AnimCell& cell : anim.frames) {
            Put16(&out, cell.column);
            Put16(&out, cell.row);
        }
    }
    return out;
}

bool DecodeAnimSet(const std::vector<uint8_t>& bytes, AnimSetData* set, std::string* error) {
    *set = AnimSetData{};
    size_t at = 0;
    // Checks that n more bytes remain from the current position; on failure it names what was
    // being read and the offset, and leaves at unchanged.
    auto need = [&](size_t n, const char* what) {
        if (at + n <= bytes.size()) return true;
        *error = std::string("the file ends inside ") + what + " at byte " + std::to_string(at);
        return false;
    };
    // Has no bounds check of its own, so every call sits behind a need() that covers its two
    // bytes; results are always 0..65535, never negative.
    auto get16 = [&]() {
        int v = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        return v;
    };
    // Collects path bytes up to the zero terminator, or to the end of the input if there is none;
    // the terminator itself is not consumed here.
    while (at < bytes.size() && bytes[at] != 0)
        set->imagePath.push_back(static_cast<char>(bytes[at++]));
    // Seven bytes are the zero terminator plus three 16-bit header fields; a missing terminator
    // leaves at equal to the size, so this check fails as well.
    if (!need(7, "the header")) return false;
    ++at;
    set->cellWidth = get16();
    set->cellHeight = get16();
    int count = get16();
    for (int i = 0; i < count; ++i) {
        AnimSeqData anim;
        // Five bytes: duration (2), loop (1) and frame count (2).
        if (!need(5, "an animation record")) return false;
        anim.duration = get16();
        anim.loop = bytes[at++];
        int frames = get16();
        // Each frame is a column and a row of two bytes each, so 3 frames need 12 bytes; checking
        // the whole list at once lets the inner loop read without further checks.
        if (!need(static_cast<size_t>(frames) * 4, "a frame list")) return false;
        for (int f = 0; f < frames; ++f) {
            AnimCell cell;
            cell.column = get16();
            cell.row = get16();
            anim.frames.push_back(cell);
        }
        set->anims.push_back(anim);
    }
    // Bytes left over after the last animation are not examined.
    return true;
}

bool BuildAnimSet(Renderer* renderer, const AnimSetDef& def, AnimSetData* set,
                  tools::Picture* image, std::string* error) {
    set->imagePath = def.imagePath;
    set->cellWidth = def.cellWidth;
    set->cellHeight = def.cellHeight;
    set->anims.clear();
    // Maps each frame name to its index in cells, so a name used by several animations, or twice
    // in one, is rendered and stored once.
    std::map<std::string, int> cellOf;
    std::vector<tools::Picture> cells;
    for (const AnimDef& anim : def.anims) {
        AnimSeqData seq;
        seq.duration = anim.duration;
        seq.loop = anim.loop ? 1 : 0;
        for (const std::string& name : anim.frames) {
            auto found = cellOf.find(name);
            if (found == cellOf.end()) {
                tools::Picture frame;
                if (!Render(renderer, name, anim.where, &frame, error)) return false;
                if (frame.width != def.cellWidth || frame.height != def.cellHeight) {
                    *error = At(anim.where) + ": frame '" + name + "' is " +
                             std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                             ", the cells are " + std::to_string(def.cellWidth) + "x" +
                             std::to_string(def.cellHeight);
                    return false;
                }
                // The new cell's index is the number of cells so far, which gives the first-named
                // order.
                found = cellOf.emplace(name, static_cast<int>(cells.size())).first;
                cells.push_back(frame);
            }
            // Index i lands at column i % columns and row i / columns; with 8 columns, index 10 is
            // column 2, row 1.
            seq.frames.push_back(
                AnimCell{found->second % def.columns, found->second / def.columns});
        }
        set->anims.push_back(seq);
    }
    // The image is only as wide as it needs to be: 8 columns and 3 cells give 3 cells across. Rows
    // round up, so 10 cells make 2 rows, and unused cells in the last row keep the KeyColour fill.
    int columns = std::min(def.columns, static_cast<int>(cells.size()));
    int rows = (static_cast<int>(cells.size()) + def.columns - 1) / def.columns;
    *image = tools::Picture(columns * def.cellWidth, rows * def.cellHeight, KeyColour);
    for (size_t i = 0; i < cells.size(); ++i) {
        int ox = static_cast<int>(i) % def.columns * def.cellWidth;
        int oy = static_cast<int>(i) / def.columns * def.cellHeight;
        for (int y = 0; y < def.cellHeight; ++y) {
            for (int x = 0; x < def.cellWidth; ++x) image->at(ox + x, oy + y) = cells[i].at(x, y);
        }
    }
    return true;
}

}  // namespace art
