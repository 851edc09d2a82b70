// What the tiles of a map mean: their codes, the marks that become actors, and how the player
// reads the tiles around it before a step and under it for hazards. Pure rules over a grid of
// bytes, so the game and the stage tools share one copy of them.
#pragma once

#include <cstddef>
#include <cstdint>

// Tile values.
namespace Tile {
constexpr uint8_t Empty = 0;  // drawn like the outside of the map
constexpr uint8_t Wall1 = 1;
constexpr uint8_t Wall2 = 2;
constexpr uint8_t Floor = 3;  // every spawn mark becomes floor
constexpr uint8_t Hazard1 = 6;
constexpr uint8_t Hazard2 = 7;
constexpr uint8_t Collectible = 50;
constexpr uint8_t Treasure1000 = 54;
constexpr uint8_t Treasure3000 = 55;
constexpr uint8_t Goal = 64;
constexpr uint8_t Breakable = 66;
constexpr uint8_t Pickaxe = 67;
constexpr uint8_t Player = 68;
constexpr int EnemyKindCount = 7;
// The mark of enemy kind k at index k - 1.
constexpr uint8_t EnemyMarks[EnemyKindCount] = {98, 114, 148, 149, 150, 151, 164};
}  // namespace Tile

enum class SpawnKind { None, Collectible, Treasure, Goal, Pickaxe, Player, Enemy };

SpawnKind SpawnKindOf(uint8_t tile);
// The enemy kind 1 to 7 a tile marks, or 0.
int32_t EnemyKindOfMark(uint8_t tile);

bool IsSpawnMark(uint8_t tile);
bool IsHazard(uint8_t tile);

// A read-only look at a tile grid, row by row from the top; off the grid every tile is Empty.
struct TileView {
    const uint8_t* tiles;
    uint32_t width;
    uint32_t height;

    uint8_t At(int32_t column, int32_t row) const {
        if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= width ||
            static_cast<uint32_t>(row) >= height) {
            return Tile::Empty;
        }
        return tiles[static_cast<size_t>(row) * width + column];
    }
};

// Directions as the movers store them.
enum Direction : int32_t {
    DirectionDown = 0,
    DirectionRight = 1,
    DirectionUp = 2,
    DirectionLeft = 3
};

// The neighbouring tile in each direction, as a step in column and in row.
constexpr int32_t DirectionColumnStep[4] = {0, 1, 0, -1};
constexpr int32_t DirectionRowStep[4] = {1, 0, -1, 0};

// One player step is half a 32-pixel tile, in tenths of a pixel.
constexpr int32_t PlayerStep = 160;

// What lies ahead of the player: empty tiles and walls block, a breakable block blocks and can
// be broken.
enum class ProbeResult : int32_t { Free = 0, Blocked = 1, Breakable = 3 };

// How the player's probe reads one tile.
ProbeResult ProbeClassOf(uint8_t tile);
// Whether the player can never step onto the tile as it stands (a block can be broken first).
bool PlayerBlockedBy(uint8_t tile);
// Whether an enemy's direction test refuses the tile: walls and blocks, but not the empty tile,
// which is why every enemy path must be walled in.
bool EnemyBlockedBy(uint8_t tile);

// The look-ahead before a step from a position (tenths of a pixel, the sprite's top-left corner)
// with tiles of chipWidth x chipHeight pixels. Two tiles ahead, one for each side of the sprite's
// centre line across the way of travel: standing on a tile both fall on the same neighbour;
// standing halfway, on two. A direction outside 0 to 3 is blocked.
ProbeResult TileProbeAt(const TileView& tiles, int32_t chipWidth, int32_t chipHeight, int32_t x,
                        int32_t y, int32_t direction);

// Whether a hazard lies under the centre of the player's sprite: one tile when the centre lies
// inside a tile, two or four when it lies on a tile edge.
bool CentreOnHazard(const TileView& tiles, int32_t chipWidth, int32_t chipHeight, int32_t x,
                    int32_t y);
