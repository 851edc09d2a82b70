#include "bounce_lines.h"

#include <array>
#include <string>

#include "tile_codes.h"

namespace stages {

namespace {

// Following one enemy costs a mark per place to stand and point of its round; a 64 x 64 stage
// needs at most about two million. Far larger maps are given up on rather than filling memory.
constexpr size_t MaxRoundStates = size_t{1} << 25;

TilePos Step(TilePos at, int direction) {
    return {at.column + DirColumn[direction], at.row + DirRow[direction]};
}

std::string Where(TilePos at) {
    return "column " + std::to_string(at.column) + ", row " + std::to_string(at.row);
}

// Following the enemy through every choice of broken blocks would multiply the clearing search
// by the enemies' rounds. So the player's world here has every block broken when the stage holds
// a pickaxe for each, and none otherwise; then what lies behind a block is simply out of reach
// and left to the clearing search. The enemy's line is taken on the same grid, since a broken
// block at its end lengthens it.
TileGrid PlayerWorld(const StageContents& stage) {
    TileGrid grid = stage.loaded;
    if (stage.pickaxes.size() >= stage.blocks.size()) {
        for (TilePos b : stage.blocks) grid.At(b.column, b.row) = TileFloor;
    }
    return grid;
}

// The player's rest positions with no enemy about, numbered, and the steps between them.
struct WalkGraph {
    WalkReach reach;
    std::vector<int> position;              // reach index of each node
    std::vector<std::array<int, 4>> steps;  // the node one step away in each direction, or -1
    int start = -1;                         // -1 when the player starts on a hazard
};

WalkGraph GraphOf(const TileGrid& grid, TilePos start) {
    WalkGraph graph;
    graph.reach = ExploreWalk(grid, 2 * start.column, 2 * start.row);
    const WalkReach& reach = graph.reach;
    std::vector<int> node(reach.state.size(), -1);
    for (size_t i = 0; i < reach.state.size(); ++i) {
        if (reach.state[i] != WalkState::Alive) continue;
        node[i] = static_cast<int>(graph.position.size());
        graph.position.push_back(static_cast<int>(i));
    }
    graph.steps.assign(graph.position.size(), {-1, -1, -1, -1});
    for (size_t v = 0; v < graph.position.size(); ++v) {
        int hx = graph.position[v] % reach.columns, hy = graph.position[v] / reach.columns;
        for (int d = 0; d < 4; ++d) {
            if (TileProbe(grid, hx * HalfStep, hy * HalfStep, d) != ProbeFree) continue;
            int nx = hx + DirColumn[d], ny = hy + DirRow[d];
            // A step onto a hazard is never taken: its node is missing and stays -1.
            if (reach.InRange(nx, ny)) graph.steps[v][d] = node[reach.Index(nx, ny)];
        }
    }
    graph.start = node[reach.Index(2 * start.column, 2 * start.row)];
    return graph;
}

// The tile the enemy rests on at each point of its round, from its spawn tile, forward first as
// every bouncing kind starts; after the last point it is back where it began.
std::vector<TilePos> RoundOf(const BounceLine& line) {
    int n = static_cast<int>(line.tiles.size());
    int period = 2 * (n - 1);
    std::vector<TilePos> round;
    for (int p = 0; p < period; ++p) {
        int m = (line.spawn + p) % period;
        round.push_back(line.tiles[m < n ? m : period - m]);
    }
    return round;
}

// Whether the player can be at each node at some point of the enemy's round. The player is
// taken to be infinitely quick between two moves of the enemy: at each point it walks anywhere
// it can without touching the enemy, and a player the enemy moves onto is lost. Visiting every
// pair (node, point) the player can get to gives what repeating the round until nothing new turns
// up gives.
// A place counts when it can be stood on at any point, not only at the round's end: the enemy
// may rest on a collectible at one end of its line, and the player takes it while it is away.
std::vector<bool> ReachedPast(const WalkGraph& graph, const std::vector<TilePos>& round) {
    const size_t points = round.size(), nodes = graph.position.size();
    auto touches = [&](int v, size_t p) {
        int hx = graph.position[v] % graph.reach.columns;
        int hy = graph.position[v] / graph.reach.columns;
        return BoxesTouch(PlayerBoxAt(hx * HalfStep, hy * HalfStep),
                          EnemyBoxAt(round[p].column * TileTenths, round[p].row * TileTenths));
    };
    std::vector<bool> reached(nodes, false);
    std::vector<uint8_t> seen(nodes * points, 0);
    std::vector<size_t> pending;
    auto visit = [&](int v, size_t p) {
        size_t state = static_cast<size_t>(v) * points + p;
        if (seen[state] || touches(v, p)) return;
        seen[state] = 1;
        pending.push_back(state);
    };
    if (graph.start >= 0) visit(graph.start, 0);
    while (!pending.empty()) {
        size_t state = pending.back();
        pending.pop_back();
        int v = static_cast<int>(state / points);
        size_t p = state % points;
        reached[v] = true;
        for (int w : graph.steps[v]) {
            if (w >= 0) visit(w, p);
        }
        visit(v, (p + 1) % points);
    }
    return reached;
}

struct Target {
    TilePos at;
    Box box;
    const char* name;
};

}  // namespace

BounceLine BounceLineOf(const TileGrid& grid, const EnemySpawn& enemy) {
    int forward = (enemy.kind == 3 || enemy.kind == 5) ? 1 : 0;
    int backward = (forward + 2) % 4;
    auto walkable = [&](TilePos t) {
        return grid.Inside(t.column, t.row) && !EnemyBlocked(grid.At(t.column, t.row));
    };
    TilePos first = enemy.at;
    while (walkable(Step(first, backward))) first = Step(first, backward);
    BounceLine line;
    for (TilePos t = first;; t = Step(t, forward)) {
        if (t == enemy.at) line.spawn = static_cast<int>(line.tiles.size());
        line.tiles.push_back(t);
        if (!walkable(Step(t, forward))) break;
    }
    return line;
}

std::vector<Finding> CheckBounceLines(const StageContents& stage) {
    if (stage.players.size() != 1 || stage.goals.empty()) return {};
    TileGrid grid = PlayerWorld(stage);
    WalkGraph graph = GraphOf(grid, stage.players[0]);

    // What the clearing search must touch, and only what the player reaches with no enemies
    // about: the rest is that search's to report.
    std::vector<Target> targets;
    for (TilePos c : stage.collectibles) {
        targets.push_back({c, ItemBoxAt(c.column * TileTenths, c.row * TileTenths), "collectible"});
    }
    TilePos g = stage.goals[0];
    targets.push_back({g, GoalBoxAt(g.column * TileTenths, g.row * TileTenths), "goal"});
    std::erase_if(targets, [&](const Target& t) { return !ReachTouches(graph.reach, t.box); });
    if (targets.empty()) return {};

    std::vector<Finding> out;
    for (const EnemySpawn& enemy : stage.enemies) {
        if (!IsBounceKind(enemy.kind)) continue;
        BounceLine line = BounceLineOf(grid, enemy);
        // With no room on its axis it walks into the wall; the enclosure check says so.
        if (line.tiles.size() < 2) continue;
        std::vector<TilePos> round = RoundOf(line);
        std::string who = "enemy of kind " + std::to_string(enemy.kind);
        if (graph.position.size() * round.size() > MaxRoundStates) {
            out.push_back(At(enemy.at, "gave up following the " + who + " round its line: " +
                                           std::to_string(graph.position.size()) +
                                           " places to stand over " + std::to_string(round.size()) +
                                           " points of its round"));
            continue;
        }
        std::vector<bool> reached = ReachedPast(graph, round);
        WalkReach past = graph.reach;
        for (size_t v = 0; v < reached.size(); ++v) {
            if (!reached[v]) past.state[graph.position[v]] = WalkState::Unreached;
        }
        for (const Target& t : targets) {
            if (ReachTouches(past, t.box)) continue;
            out.push_back(At(enemy.at, who + " cuts off the " + t.name + " at " + Where(t.at) +
                                           ": no way there gets past it along its line"));
        }
    }
    return out;
}

}  // namespace stages
