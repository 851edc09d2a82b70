/*
 * Checks the marks, the task pool and whether the player and enemies stay inside the map.
 * CheckEnclosure builds one grid with every block opened when the stage holds a pickaxe, scans the
 * player's walk reach for centre tiles on the map's edge, then follows each enemy: bouncing kinds
 * along their fixed line, the rest by flood fill. The edge and empty sets are shared by all
 * enemies, so each such tile is reported once however many enemies reach it.
 */
#include "stage_rules.h"

#include <deque>
#include <set>
#include <string>

#include "actors/enemy.h"
#include "world/tile_rules.h"

namespace stages {

namespace {

// Plural(1, "actor") gives "1 actor", Plural(3, "actor") gives "3 actors".
std::string Plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// When the stage holds a pickaxe, any block may end up broken; the enclosure must hold then too.
TileGrid WithBlocksOpen(const StageContents& stage) {
    TileGrid grid = stage.loaded;
    // Without a pickaxe no block can break, so the loaded grid is used as it is.
    if (stage.pickaxes.empty()) return grid;
    for (TilePos b : stage.blocks) grid.At(b.column, b.row) = Tile::Floor;
    return grid;
}

void CheckPlayerEnclosure(const StageContents& stage, const TileGrid& open,
                          std::vector<Finding>* out) {
    // Nothing is checked unless there is exactly one player; CheckMarks reports the other cases.
    if (stage.players.size() != 1) return;
    TilePos start = stage.players[0];
    WalkReach reach = ExploreWalk(open, 2 * start.column, 2 * start.row);
    std::set<TilePos> reported;
    for (int hy = 0; hy < reach.rows; ++hy) {
        for (int hx = 0; hx < reach.columns; ++hx) {
            // Alive and Dead positions both count, since the player still gets there.
            if (reach.At(hx, hy) == WalkState::Unreached) continue;
            TilePos tiles[4];
            int n = CentreTiles(hx * HalfStep, hy * HalfStep, tiles);
            for (int i = 0; i < n; ++i) {
                if (open.OnEdge(tiles[i].column, tiles[i].row) &&
                    reported.insert(tiles[i]).second) {
                    out->push_back(At(tiles[i], "the player can reach the map's edge"));
                }
            }
        }
    }
}

// Kinds 3 and 5 start to the right, 4 and 6 downward; they turn back at a blocked tile without
// testing the way back, so an enemy with no room walks into the wall behind it.
void CheckBounce(const TileGrid& grid, const EnemySpawn& enemy, std::set<TilePos>* edge,
                 std::set<TilePos>* empty, std::vector<Finding>* out) {
    // Kinds 3 and 5 start right (1); every other bouncing kind starts down (0).
    int direction = (enemy.kind == 3 || enemy.kind == 5) ? 1 : 0;
    TilePos at = enemy.at;
    std::set<std::pair<TilePos, int>> seen;
    // The walk stops when a tile and direction repeat, that is once the line has closed into a
    // loop, or at one of the returns below.
    while (seen.insert({at, direction}).second) {
        uint8_t here = grid.At(at.column, at.row);
        // The tile stood on is tested, not the one ahead: with walls on both sides the enemy turns
        // from one, steps into the other and is reported here.
        if (EnemyBlockedBy(here)) {
            out->push_back(At(enemy.at, "enemy of kind " + std::to_string(enemy.kind) +
                                            " has no room to turn and walks into the wall at (" +
                                            std::to_string(at.column) + "," +
                                            std::to_string(at.row) + ")"));
            return;
        }
        if (grid.OnEdge(at.column, at.row)) {
            if (edge->insert(at).second)
                out->push_back(At(at, "an enemy can reach the map's edge"));
            return;
        }
        if (here == Tile::Empty) {
            if (empty->insert(at).second)
                out->push_back(At(at, "an enemy can walk onto this empty tile"));
            return;
        }
        // Only the tile ahead is tested before turning; (direction + 2) % 4 reverses, so right (1)
        // becomes left (3), and the new way is never tested.
        if (EnemyBlockedBy(grid.At(at.column + DirColumn[direction], at.row + DirRow[direction]))) {
            direction = (direction + 2) % 4;
        }
        at = {at.column + DirColumn[direction], at.row + DirRow[direction]};
    }
}

// A wanderer with no free neighbour would draw random directions for ever.
void CheckWander(const TileGrid& loaded, const TileGrid& grid, const EnemySpawn& enemy,
                 std::set<TilePos>* edge, std::set<TilePos>* empty, std::vector<Finding>* out) {
    TilePos s = enemy.at;
    // The four-side test uses blocks intact and skips edge spawns; the flood fill below uses the
    // opened grid.
    if (!loaded.OnEdge(s.column, s.row)) {
        bool moves = false;
        for (int d = 0; d < 4; ++d) {
            moves = moves || !EnemyBlockedBy(loaded.At(s.column + DirColumn[d], s.row + DirRow[d]));
        }
        if (!moves) {
            out->push_back(At(s, "enemy of kind " + std::to_string(enemy.kind) +
                                     " is walled in on all four sides"));
            return;
        }
    }
    // Breadth-first fill, with seen indexed by row * width + column.
    std::vector<uint8_t> seen(grid.tiles.size(), 0);
    std::deque<TilePos> queue{s};
    seen[static_cast<size_t>(s.row) * grid.width + s.column] = 1;
    while (!queue.empty()) {
        TilePos at = queue.front();
        queue.pop_front();
        // Edge and empty tiles are reported but not expanded.
        if (grid.OnEdge(at.column, at.row)) {
            if (edge->insert(at).second)
                out->push_back(At(at, "an enemy can reach the map's edge"));
            continue;
        }
        if (grid.At(at.column, at.row) == Tile::Empty) {
            if (empty->insert(at).second)
                out->push_back(At(at, "an enemy can walk onto this empty tile"));
            continue;
        }
        for (int d = 0; d < 4; ++d) {
            TilePos next{at.column + DirColumn[d], at.row + DirRow[d]};
            size_t i = static_cast<size_t>(next.row) * grid.width + next.column;
            if (seen[i] || EnemyBlockedBy(grid.At(next.column, next.row))) continue;
            seen[i] = 1;
            queue.push_back(next);
        }
    }
}

}  // namespace

std::vector<Finding> CheckMarks(const StageContents& stage) {
    std::vector<Finding> out;
    if (stage.players.empty()) out.push_back(Whole("no player start"));
    // The first start is kept; each further start is reported at its own tile.
    for (size_t i = 1; i < stage.players.size(); ++i) {
        out.push_back(At(stage.players[i], "another player start (there must be exactly one)"));
    }
    if (stage.goals.empty()) out.push_back(Whole("no goal"));
    return out;
}

std::vector<Finding> CheckTaskPool(const StageContents& stage) {
    int actors = stage.ActorCount();
    // Each actor needs TasksPerActor tasks on top of StageFixedTasks; the stage passes while the
    // total fits in PoolTasks.
    int tasks = actors * TasksPerActor + StageFixedTasks;
    if (tasks <= PoolTasks) return {};
    return {Whole(Plural(actors, "actor") + " need " + std::to_string(tasks) +
                  " tasks, the pool has room for " + std::to_string(PoolTasks) + " (at most " +
                  Plural(MaxActors, "actor") + ")")};
}

std::vector<Finding> CheckEnclosure(const StageContents& stage) {
    std::vector<Finding> out;
    TileGrid open = WithBlocksOpen(stage);
    CheckPlayerEnclosure(stage, open, &out);
    std::set<TilePos> edge, empty;
    for (const EnemySpawn& enemy : stage.enemies) {
        // Bouncers are followed on the intact grid and, when a pickaxe exists, again on the opened
        // one; wanderers get both grids in one call.
        if (EnemyKindBounces(enemy.kind)) {
            // With blocks intact the line is shortest: that is where an enemy may lack room.
            CheckBounce(stage.loaded, enemy, &edge, &empty, &out);
            if (!stage.pickaxes.empty()) CheckBounce(open, enemy, &edge, &empty, &out);
        } else {
            CheckWander(stage.loaded, open, enemy, &edge, &empty, &out);
        }
    }
    return out;
}

}  // namespace stages
