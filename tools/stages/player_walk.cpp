/*
 * Models where the player can stand and move on a tile grid, in the game's units. Positions are
 * tenths of a pixel, and rest positions lie on a half-step grid, two per tile on each axis, so
 * even coordinates sit exactly on a tile. ExploreWalk floods that grid from a start using the
 * game's tile probe. ReachTouches, BreakableFrom and BreakPositionFor then read the flood; the
 * first and last prefer the position fewest half-steps from the start.
 */
#include "player_walk.h"

#include <deque>

#include "actors/hit_box_shapes.h"
#include "world/tile_rules.h"

namespace stages {

namespace {

TileView ViewOf(const TileGrid& grid) {
    return {grid.tiles.data(), static_cast<uint32_t>(grid.width),
            static_cast<uint32_t>(grid.height)};
}

}  // namespace

ProbeResult TileProbe(const TileGrid& grid, int x, int y, int direction) {
    return TileProbeAt(ViewOf(grid), ChipSize, ChipSize, x, y, direction);
}

int CentreTiles(int x, int y, TilePos out[4]) {
    // Tenths become pixels, plus half a chip. A point on a tile boundary lies in both tiles: x = 0
    // gives cx = 16 and columns 0 and 0, while x = 160 gives cx = 32 and columns 0 and 1.
    int cx = ChipSize / 2 + x / 10, cy = ChipSize / 2 + y / 10;
    int columns[2] = {(cx - 1) / ChipSize, cx / ChipSize};
    int rows[2] = {(cy - 1) / ChipSize, cy / ChipSize};
    int n = 0;
    for (int i = 0; i < 2; ++i) {
        // Repeats are skipped, so out holds 1, 2 or 4 tiles and their count is returned.
        if (i == 1 && rows[1] == rows[0]) break;
        for (int j = 0; j < 2; ++j) {
            if (j == 1 && columns[1] == columns[0]) break;
            out[n++] = {columns[j], rows[i]};
        }
    }
    return n;
}

bool CentreOnHazard(const TileGrid& grid, int x, int y) {
    return ::CentreOnHazard(ViewOf(grid), ChipSize, ChipSize, x, y);
}

// The game's own box of an actor kind, placed at a sprite position (tenths of a pixel).
Box BoxAt(const HitBoxShape& shape, int x, int y) {
    const int left = x + shape.offsetX, top = y + shape.offsetY;
    return {left, top, left + shape.width, top + shape.height};
}

Box PlayerBoxAt(int x, int y) {
    return BoxAt(PlayerBoxShape, x, y);
}
Box ItemBoxAt(int x, int y) {
    return BoxAt(ItemBoxShape, x, y);
}
Box GoalBoxAt(int x, int y) {
    return BoxAt(GoalBoxShape, x, y);
}
Box EnemyBoxAt(int x, int y) {
    return BoxAt(EnemyBoxShape, x, y);
}

bool BoxesTouch(const Box& a, const Box& b) {
    return a.right >= b.left && a.bottom >= b.top && a.left <= b.right && a.top <= b.bottom;
}

WalkReach ExploreWalk(const TileGrid& grid, int startHx, int startHy) {
    WalkReach reach;
    // A centre inside the map means x from 0 to (width - 1) tiles.
    reach.columns = 2 * grid.width - 1;
    reach.rows = 2 * grid.height - 1;
    size_t cells = static_cast<size_t>(reach.columns) * reach.rows;
    reach.state.assign(cells, WalkState::Unreached);
    reach.distance.assign(cells, -1);
    reach.parent.assign(cells, -1);
    if (!reach.InRange(startHx, startHy)) return reach;

    std::deque<int> queue;
    int start = reach.Index(startHx, startHy);
    // A start on a hazard is marked Dead and never expanded, so nothing else is reached.
    bool startDead = CentreOnHazard(grid, startHx * HalfStep, startHy * HalfStep);
    reach.state[start] = startDead ? WalkState::Dead : WalkState::Alive;
    reach.distance[start] = 0;
    if (!startDead) queue.push_back(start);
    while (!queue.empty()) {
        int here = queue.front();
        queue.pop_front();
        int hx = here % reach.columns, hy = here / reach.columns;
        for (int d = 0; d < 4; ++d) {
            // The probe is asked from the current rest position, so a half-step is taken only
            // where the game would let the player move in direction d.
            if (TileProbe(grid, hx * HalfStep, hy * HalfStep, d) != ProbeResult::Free) continue;
            int nx = hx + DirColumn[d], ny = hy + DirRow[d];
            if (!reach.InRange(nx, ny)) continue;
            int next = reach.Index(nx, ny);
            // Breadth first, so the first visit has the fewest half-steps; distance and parent
            // record that route back to the start.
            if (reach.state[next] != WalkState::Unreached) continue;
            // A step onto a hazard is finished but it is the last one.
            bool dead = CentreOnHazard(grid, nx * HalfStep, ny * HalfStep);
            reach.state[next] = dead ? WalkState::Dead : WalkState::Alive;
            reach.distance[next] = reach.distance[here] + 1;
            reach.parent[next] = here;
            if (!dead) queue.push_back(next);
        }
    }
    return reach;
}

bool ReachTouches(const WalkReach& reach, const Box& box, int* where) {
    // A box reaches at most 200 tenths beyond its tile corner, so only rest positions within two
    // half-steps of it can touch; moving between two rest positions touches nothing that one of
    // them does not.
    int hx0 = (box.left - 240) / HalfStep - 1, hx1 = (box.right - 80) / HalfStep + 1;
    int hy0 = (box.top - 240) / HalfStep - 1, hy1 = (box.bottom - 80) / HalfStep + 1;
    int best = -1;
    for (int hy = hy0; hy <= hy1; ++hy) {
        for (int hx = hx0; hx <= hx1; ++hx) {
            // Only Alive positions count, so a player that stepped onto a hazard touches nothing.
            if (reach.At(hx, hy) != WalkState::Alive) continue;
            if (!BoxesTouch(PlayerBoxAt(hx * HalfStep, hy * HalfStep), box)) continue;
            int i = reach.Index(hx, hy);
            // Among touching positions the one nearest the start wins; where gets its index, or -1
            // when none touches.
            if (best < 0 || reach.distance[i] < reach.distance[best]) best = i;
        }
    }
    if (where) *where = best;
    return best >= 0;
}

std::vector<TilePos> BreakableFrom(const TileGrid& grid, const WalkReach& reach) {
    std::vector<uint8_t> seen(grid.tiles.size(), 0);
    std::vector<TilePos> blocks;
    // Breaking needs the player exactly on a tile: even half-step coordinates.
    for (int hy = 0; hy < reach.rows; hy += 2) {
        for (int hx = 0; hx < reach.columns; hx += 2) {
            if (reach.At(hx, hy) != WalkState::Alive) continue;
            for (int d = 0; d < 4; ++d) {
                if (TileProbe(grid, hx * HalfStep, hy * HalfStep, d) != ProbeResult::Breakable)
                    continue;
                // The block is the neighbouring tile in direction d from the player's tile.
                TilePos b{hx / 2 + DirColumn[d], hy / 2 + DirRow[d]};
                size_t i = static_cast<size_t>(b.row) * grid.width + b.column;
                // seen keeps each block once, in the order the row-by-row scan first meets it,
                // even when several sides can break it.
                if (!seen[i]) {
                    seen[i] = 1;
                    blocks.push_back(b);
                }
            }
        }
    }
    return blocks;
}

int BreakPositionFor(const TileGrid& grid, const WalkReach& reach, TilePos block) {
    int best = -1;
    for (int d = 0; d < 4; ++d) {
        // The tile-aligned position one tile back from the block against d; for a block at column
        // 3, row 2 and a d one column right, that is half-steps (4, 4).
        int hx = 2 * (block.column - DirColumn[d]), hy = 2 * (block.row - DirRow[d]);
        if (reach.At(hx, hy) != WalkState::Alive) continue;
        // As in BreakableFrom, the probe must report the block breakable; the nearest such index
        // is returned, or -1.
        if (TileProbe(grid, hx * HalfStep, hy * HalfStep, d) != ProbeResult::Breakable) continue;
        int i = reach.Index(hx, hy);
        if (best < 0 || reach.distance[i] < reach.distance[best]) best = i;
    }
    return best;
}

}  // namespace stages
