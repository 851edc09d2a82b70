// How the player moves over a stage: half-tile steps decided by TileProbe, death on hazards under
// the centre, and contact with items by hit box. The checks replay these rules exactly, so a
// stage they accept is one the game lets a person clear.
#pragma once

#include <cstdint>
#include <vector>

#include "map_file.h"
#include "world/tile_rules.h"

namespace stages {

// Player positions are tenths of a pixel (the sprite's top-left corner); at rest they are
// multiples of the game's player step, half a tile. Directions: 0 down, 1 right, 2 up, 3 left.
constexpr int TileTenths = ChipSize * 10;
constexpr int HalfStep = PlayerStep;
static_assert(HalfStep * 2 == TileTenths);

constexpr int DirColumn[4] = {0, 1, 0, -1};
constexpr int DirRow[4] = {1, 0, -1, 0};

struct TilePos {
    int column = 0;
    int row = 0;
    auto operator<=>(const TilePos&) const = default;
};

// The game's look-ahead before a step, over the grid.
ProbeResult TileProbe(const TileGrid& grid, int x, int y, int direction);

// The one, two or four tiles under the player's centre area (the hazard test).
int CentreTiles(int x, int y, TilePos out[4]);
bool CentreOnHazard(const TileGrid& grid, int x, int y);

// A hit box in absolute tenths of a pixel, both ends included.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
Box PlayerBoxAt(int x, int y);
Box ItemBoxAt(int x, int y);  // collectibles, pickaxes and treasures
Box GoalBoxAt(int x, int y);
Box EnemyBoxAt(int x, int y);  // every kind: the central 16 x 16 pixels of its cell
bool BoxesTouch(const Box& a, const Box& b);

enum class WalkState : uint8_t { Unreached = 0, Alive = 1, Dead = 2 };

// Every rest position the player can walk to from its start on a fixed grid (no block broken on
// the way). Since every tile the centre has touched is passable and tiles never close again,
// each step can be walked back: the reach is one connected region.
struct WalkReach {
    int columns = 0;  // rest positions across: x = hx * HalfStep for hx in [0, columns)
    int rows = 0;
    std::vector<WalkState> state;
    std::vector<int> distance;  // half-steps from the start, -1 when unreached
    std::vector<int> parent;    // the position the shortest walk came from, -1 at the start

    int Index(int hx, int hy) const { return hy * columns + hx; }
    bool InRange(int hx, int hy) const { return hx >= 0 && hy >= 0 && hx < columns && hy < rows; }
    WalkState At(int hx, int hy) const {
        return InRange(hx, hy) ? state[Index(hx, hy)] : WalkState::Unreached;
    }
};

// Breadth-first walk from a rest position given in half-step units.
WalkReach ExploreWalk(const TileGrid& grid, int startHx, int startHy);

// Whether a living player somewhere in the reach touches the box (items, goal) of a tile mark.
// Returns the nearest such position in *where (half-step units) when given.
bool ReachTouches(const WalkReach& reach, const Box& box, int* where = nullptr);

// The blocks a living player of this reach can break: standing exactly on a tile and probing a
// block in one of the four directions.
std::vector<TilePos> BreakableFrom(const TileGrid& grid, const WalkReach& reach);

// The position (half-step units) nearest to the start from which the block can be broken, or -1.
int BreakPositionFor(const TileGrid& grid, const WalkReach& reach, TilePos block);

}  // namespace stages
