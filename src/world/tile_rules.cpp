/*
 * Classifies tile values for movement, spawning and hazards, and turns a sprite position into the
 * tiles to test. TileProbeAt and CentreOnHazard read through TileView::At, so an index off the
 * grid reads Empty, which the probe treats as blocked and the hazard test as harmless; both refuse
 * a tile size of zero or less before dividing.
 */
#include "world/tile_rules.h"

ProbeResult ProbeClassOf(uint8_t tile) {
    // Empty blocks like a wall, so the player cannot step off the map's edge.
    if (tile == Tile::Empty || tile == Tile::Wall1 || tile == Tile::Wall2) {
        return ProbeResult::Blocked;
    }
    if (tile == Tile::Breakable) return ProbeResult::Breakable;
    return ProbeResult::Free;
}

bool PlayerBlockedBy(uint8_t tile) {
    return ProbeClassOf(tile) != ProbeResult::Free;
}

bool EnemyBlockedBy(uint8_t tile) {
    return tile == Tile::Wall1 || tile == Tile::Wall2 || tile == Tile::Breakable;
}

int32_t EnemyKindOfMark(uint8_t tile) {
    for (int kind = 1; kind <= Tile::EnemyKindCount; ++kind) {
        if (Tile::EnemyMarks[kind - 1] == tile) return kind;
    }
    return 0;
}

SpawnKind SpawnKindOf(uint8_t tile) {
    switch (tile) {
        case Tile::Collectible:
            return SpawnKind::Collectible;
        case Tile::Treasure1000:
        case Tile::Treasure3000:
            return SpawnKind::Treasure;
        case Tile::Goal:
            return SpawnKind::Goal;
        case Tile::Pickaxe:
            return SpawnKind::Pickaxe;
        case Tile::Player:
            return SpawnKind::Player;
        default:
            return EnemyKindOfMark(tile) != 0 ? SpawnKind::Enemy : SpawnKind::None;
    }
}

bool IsSpawnMark(uint8_t tile) {
    return SpawnKindOf(tile) != SpawnKind::None;
}

bool IsHazard(uint8_t tile) {
    return tile == Tile::Hazard1 || tile == Tile::Hazard2;
}

ProbeResult TileProbeAt(const TileView& tiles, int32_t chipWidth, int32_t chipHeight, int32_t x,
                        int32_t y, int32_t direction) {
    if (chipWidth <= 0 || chipHeight <= 0) return ProbeResult::Blocked;
    // Positions are in tenths of a pixel: a 32-pixel tile spans w = 320 and half a tile hw = 160.
    const int32_t w = chipWidth * 10, h = chipHeight * 10;
    const int32_t hw = chipWidth * 5, hh = chipHeight * 5;
    // Signed division truncating toward zero.
    int32_t a[2], b[2];
    switch (direction) {
        case DirectionDown:
            // With 32-pixel tiles at x = 0, y = 0 both points fall on column 0, row (160 + 160) /
            // 320 = 1, the tile below; at x = 160 they split into columns 310 / 320 = 0 and 320 /
            // 320 = 1.
            a[0] = (x + 150) / w, a[1] = (y + 160 + hh) / h;
            b[0] = (x + 160) / w, b[1] = (y + 160 + hh) / h;
            break;
        case DirectionRight:
            a[0] = (x + 160 + hw) / w, a[1] = (y + 150) / h;
            b[0] = (x + 160 + hw) / w, b[1] = (y + 160) / h;
            break;
        case DirectionUp:
            a[0] = (x + 150) / w, a[1] = (y + 150 - hh) / h;
            b[0] = (x + 160) / w, b[1] = (y + 150 - hh) / h;
            break;
        case DirectionLeft:
            a[0] = (x + 150 - hw) / w, a[1] = (y + 150) / h;
            b[0] = (x + 150 - hw) / w, b[1] = (y + 160) / h;
            break;
        default:
            return ProbeResult::Blocked;
    }
    const ProbeResult classA = ProbeClassOf(tiles.At(a[0], a[1]));
    const ProbeResult classB = ProbeClassOf(tiles.At(b[0], b[1]));
    // Breakable outranks Blocked, so a block beside a wall still reports Breakable.
    if (classA == ProbeResult::Breakable || classB == ProbeResult::Breakable) {
        return ProbeResult::Breakable;
    }
    if (classA == ProbeResult::Blocked || classB == ProbeResult::Blocked) {
        return ProbeResult::Blocked;
    }
    return ProbeResult::Free;
}

bool CentreOnHazard(const TileView& tiles, int32_t chipWidth, int32_t chipHeight, int32_t x,
                    int32_t y) {
    if (chipWidth <= 0 || chipHeight <= 0) return false;
    // The -1 tests catch a centre exactly on a tile edge: cx = 64 with 32-pixel tiles tests
    // columns 1 and 2, while cx = 50 tests column 1 twice.
    const int32_t cx = chipWidth / 2 + x / 10;
    const int32_t cy = chipHeight / 2 + y / 10;
    const int32_t columns[2] = {(cx - 1) / chipWidth, cx / chipWidth};
    const int32_t rows[2] = {(cy - 1) / chipHeight, cy / chipHeight};
    for (int32_t row : rows) {
        for (int32_t column : columns) {
            if (IsHazard(tiles.At(column, row))) return true;
        }
    }
    return false;
}
