/*
 * Draws a grid as one picture, ChipSize pixels per tile. Each non-empty cell first gets floor,
 * from the sheet when its floor chip has a visible pixel, else a flat colour; then the tile itself
 * is drawn over it the same way. A chip's place in the sheet comes from the tile value.
 */
#include "stage_preview.h"

#include "world/tile_rules.h"

namespace stages {

namespace {

// The game's transparent colour.
constexpr uint32_t ColourKey = 0xFF008080u;

// The top byte is alpha. Enemy marks shade by kind: kind 2 gives 0xFFC020C0 + 2 * 0x080008 =
// 0xFFD030D0.
uint32_t FlatColour(uint8_t t) {
    if (t == Tile::Empty) return 0xFF000000u;
    if (t == Tile::Wall1) return 0xFF8A5A3Cu;
    if (t == Tile::Wall2) return 0xFF6E7480u;
    if (t == Tile::Floor) return 0xFF3A4452u;
    if (IsHazard(t)) return 0xFFD02818u;
    if (t == Tile::Breakable) return 0xFFD8C48Cu;
    if (t == Tile::Collectible) return 0xFFFFE040u;
    if (t == Tile::Treasure1000 || t == Tile::Treasure3000) return 0xFFFF9020u;
    if (t == Tile::Goal) return 0xFF30E050u;
    if (t == Tile::Pickaxe) return 0xFF40E0E0u;
    if (t == Tile::Player) return 0xFF4070FFu;
    if (int kind = EnemyKindOfMark(t)) return 0xFFC020C0u + static_cast<uint32_t>(kind) * 0x080008u;
    return 0xFF4A5462u;  // decoration: floor, a shade lighter
}

bool ChipInSheet(const tools::Picture& sheet, uint8_t v) {
    // The low four bits pick the sheet column, the high four the row: value 0x23 is column 3, row
    // 2.
    int sx = (v & 0x0F) * ChipSize, sy = (v >> 4) * ChipSize;
    // A chip lying partly outside the sheet counts as blank.
    if (sx + ChipSize > sheet.width || sy + ChipSize > sheet.height) return false;
    for (int y = 0; y < ChipSize; ++y) {
        for (int x = 0; x < ChipSize; ++x) {
            uint32_t p = sheet.at(sx + x, sy + y);
            // One pixel that is neither the colour key nor fully transparent makes the chip
            // drawable.
            if (p != ColourKey && (p >> 24) != 0) return true;
        }
    }
    return false;
}

void DrawChip(tools::Picture* out, int ox, int oy, const tools::Picture& sheet, uint8_t v) {
    int sx = (v & 0x0F) * ChipSize, sy = (v >> 4) * ChipSize;
    for (int y = 0; y < ChipSize; ++y) {
        for (int x = 0; x < ChipSize; ++x) {
            uint32_t p = sheet.at(sx + x, sy + y);
            // Skipped pixels leave what lies beneath, usually floor; drawn pixels are forced
            // opaque. No bounds test here, so callers test ChipInSheet first.
            if (p == ColourKey || (p >> 24) == 0) continue;
            out->at(ox + x, oy + y) = p | 0xFF000000u;
        }
    }
}

// Marks stand out as an inset square, the rest fill their cell.
void DrawFlat(tools::Picture* out, int ox, int oy, uint8_t v) {
    // Spawn marks keep an 8-pixel border on each side, where the floor drawn first shows through.
    int inset = IsSpawnMark(v) ? 8 : 0;
    for (int y = inset; y < ChipSize - inset; ++y) {
        for (int x = inset; x < ChipSize - inset; ++x) out->at(ox + x, oy + y) = FlatColour(v);
    }
}

}  // namespace

tools::Picture RenderStage(const TileGrid& grid, const tools::Picture* sheet) {
    tools::Picture out(grid.width * ChipSize, grid.height * ChipSize, 0xFF000000u);
    // The floor chip is tested once for the whole picture.
    bool sheetFloor = sheet && ChipInSheet(*sheet, Tile::Floor);
    for (int r = 0; r < grid.height; ++r) {
        for (int c = 0; c < grid.width; ++c) {
            uint8_t v = grid.At(c, r);
            int ox = c * ChipSize, oy = r * ChipSize;
            // Marks and decorations sit on floor, as the game shows them once loaded.
            if (v != Tile::Empty) {
                if (sheetFloor) {
                    DrawChip(&out, ox, oy, *sheet, Tile::Floor);
                } else {
                    DrawFlat(&out, ox, oy, Tile::Floor);
                }
            }
            if (sheet && ChipInSheet(*sheet, v)) {
                DrawChip(&out, ox, oy, *sheet, v);
            } else {
                DrawFlat(&out, ox, oy, v);
            }
        }
    }
    return out;
}

}  // namespace stages
