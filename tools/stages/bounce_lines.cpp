#include "bounce_lines.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "actors/enemy.h"
#include "world/tile_rules.h"

namespace stages {

namespace {

// The search marks each place to stand once for every combination of points on the rounds of the
// enemies that can touch the player there; the shipped stages need at most about a hundred
// thousand. Where crowded lines multiply that far beyond, the stage is given up on rather than
// filling memory.
constexpr size_t MaxRoundStates = size_t{1} << 25;

TilePos Step(TilePos at, int direction) {
    return {at.column + DirColumn[direction], at.row + DirRow[direction]};
}

std::string Where(TilePos at) {
    return "column " + std::to_string(at.column) + ", row " + std::to_string(at.row);
}

// Following the enemies through every choice of broken blocks would multiply the clearing search
// by the enemies' rounds. So the player's world here has every block broken when the stage holds
// a pickaxe for each, and none otherwise; then what lies behind a block is simply out of reach
// and left to the clearing search. The enemies' lines are taken on the same grid, since a broken
// block at a line's end lengthens it.
TileGrid PlayerWorld(const StageContents& stage) {
    TileGrid grid = stage.loaded;
    if (stage.pickaxes.size() >= stage.blocks.size()) {
        for (TilePos b : stage.blocks) grid.At(b.column, b.row) = Tile::Floor;
    }
    return grid;
}

// The player's rest positions with no enemy about, numbered, and the steps between them.
struct WalkGraph {
    WalkReach reach;
    std::vector<int> position;              // reach index of each node
    std::vector<int> node;                  // node at each reach index, or -1
    std::vector<std::array<int, 4>> steps;  // the node one step away in each direction, or -1
    int start = -1;                         // -1 when the player starts on a hazard
};

WalkGraph GraphOf(const TileGrid& grid, TilePos start) {
    WalkGraph graph;
    graph.reach = ExploreWalk(grid, 2 * start.column, 2 * start.row);
    const WalkReach& reach = graph.reach;
    graph.node.assign(reach.state.size(), -1);
    for (size_t i = 0; i < reach.state.size(); ++i) {
        if (reach.state[i] != WalkState::Alive) continue;
        graph.node[i] = static_cast<int>(graph.position.size());
        graph.position.push_back(static_cast<int>(i));
    }
    graph.steps.assign(graph.position.size(), {-1, -1, -1, -1});
    for (size_t v = 0; v < graph.position.size(); ++v) {
        int hx = graph.position[v] % reach.columns, hy = graph.position[v] / reach.columns;
        for (int d = 0; d < 4; ++d) {
            if (TileProbe(grid, hx * HalfStep, hy * HalfStep, d) != ProbeResult::Free) continue;
            int nx = hx + DirColumn[d], ny = hy + DirRow[d];
            // A step onto a hazard is never taken: its node is missing and stays -1.
            if (reach.InRange(nx, ny)) graph.steps[v][d] = graph.node[reach.Index(nx, ny)];
        }
    }
    graph.start = graph.node[reach.Index(2 * start.column, 2 * start.row)];
    return graph;
}

Box PlayerBoxOf(const WalkGraph& graph, int v) {
    int hx = graph.position[v] % graph.reach.columns, hy = graph.position[v] / graph.reach.columns;
    return PlayerBoxAt(hx * HalfStep, hy * HalfStep);
}

// Calls visit(node) for each place to stand whose player touches a box lying within tile t.
// The player's box lies within its own tile too, so only places less than a tile from t can.
template <typename Visit>
void ForPlacesTouching(const WalkGraph& graph, TilePos t, const Box& box, Visit visit) {
    for (int hy = 2 * t.row - 1; hy <= 2 * t.row + 1; ++hy) {
        for (int hx = 2 * t.column - 1; hx <= 2 * t.column + 1; ++hx) {
            if (!graph.reach.InRange(hx, hy)) continue;
            int v = graph.node[graph.reach.Index(hx, hy)];
            if (v >= 0 && BoxesTouch(PlayerBoxOf(graph, v), box)) visit(v);
        }
    }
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

struct Guard {
    EnemySpawn spawn;
    std::vector<TilePos> round;
};

std::vector<Guard> GuardsOf(const StageContents& stage, const TileGrid& grid) {
    std::vector<Guard> guards;
    for (const EnemySpawn& enemy : stage.enemies) {
        if (!EnemyKindBounces(enemy.kind)) continue;
        BounceLine line = BounceLineOf(grid, enemy);
        // With no room on its axis it walks into the wall; the enclosure check says so.
        if (line.tiles.size() < 2) continue;
        guards.push_back({enemy, RoundOf(line)});
    }
    return guards;
}

// The guards that can touch the player at each place to stand, at some point of their rounds.
// Only their points matter while the player stands there; the search counts its states at each
// place over the combinations of those points.
struct Ground {
    std::vector<int> first;    // where each place's guards begin in `guards`, then the end
    std::vector<int> guards;   // ascending at each place
    std::vector<size_t> base;  // each place's first search state, then the count of all (capped)

    std::span<const int> At(int v) const {
        return std::span<const int>(guards).subspan(first[v], first[v + 1] - first[v]);
    }
};

// Capped just past the most the search takes on, so that crowded lines cannot overflow it.
size_t StatesAt(const Ground& ground, const std::vector<Guard>& guards, int v) {
    size_t states = 1;
    for (int g : ground.At(v)) {
        states = std::min(states * guards[g].round.size(), MaxRoundStates + 1);
    }
    return states;
}

Ground GroundOf(const WalkGraph& graph, const std::vector<Guard>& guards) {
    std::vector<std::pair<int, int>> marks;  // place and guard
    for (int g = 0; g < static_cast<int>(guards.size()); ++g) {
        for (TilePos t : guards[g].round) {
            Box enemy = EnemyBoxAt(t.column * TileTenths, t.row * TileTenths);
            ForPlacesTouching(graph, t, enemy, [&](int v) { marks.push_back({v, g}); });
        }
    }
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    const size_t places = graph.position.size();
    Ground ground;
    ground.first.assign(places + 1, 0);
    for (auto [v, g] : marks) {
        ++ground.first[v + 1];
        ground.guards.push_back(g);
    }
    ground.base.assign(places + 1, 0);
    for (size_t v = 0; v < places; ++v) {
        ground.first[v + 1] += ground.first[v];
        size_t states = StatesAt(ground, guards, static_cast<int>(v));
        ground.base[v + 1] = std::min(ground.base[v] + states, MaxRoundStates + 1);
    }
    return ground;
}

// The player is taken to be infinitely quick between two moves of an enemy, and a player an
// enemy moves onto is lost. A state is a place to stand and the point of each guard that can
// touch the player there; a guard that cannot may be anywhere, and when the player steps onto its
// ground it may be at whatever point suits, since it went round unseen. The guards are not held
// to one another's pace either: any one may take its next step while the others wait. Touching
// is judged guard by guard, so this allows every timing the real ones keep, and only errs
// towards letting a stage pass.
struct RoundSearch {
    const WalkGraph& graph;
    const std::vector<Guard>& guards;
    const Ground& ground;
    std::vector<uint8_t> seen;
    std::vector<std::pair<int, size_t>> pending;  // place and the code of its guards' points
    std::vector<bool> reached;
    std::vector<int> low, high, entering;  // scratch for ForEachEntry
};

// The guards' points at a place, counted in mixed radix over its guards in ascending order.
size_t CodeOf(const RoundSearch& s, std::span<const int> at, const std::vector<int>& points) {
    size_t code = 0;
    for (size_t i = at.size(); i-- > 0;) code = code * s.guards[at[i]].round.size() + points[i];
    return code;
}

void PointsOf(const RoundSearch& s, std::span<const int> at, size_t code,
              std::vector<int>* points) {
    points->resize(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        size_t period = s.guards[at[i]].round.size();
        (*points)[i] = static_cast<int>(code % period);
        code /= period;
    }
}

// Calls stop(guard) for each guard at place v that touches the player there.
template <typename Stop>
void ForTouching(const RoundSearch& s, int v, const std::vector<int>& points, Stop stop) {
    std::span<const int> at = s.ground.At(v);
    for (size_t i = 0; i < at.size(); ++i) {
        TilePos t = s.guards[at[i]].round[points[i]];
        Box enemy = EnemyBoxAt(t.column * TileTenths, t.row * TileTenths);
        if (BoxesTouch(PlayerBoxOf(s.graph, v), enemy)) stop(at[i]);
    }
}

void Visit(RoundSearch& s, int v, const std::vector<int>& points) {
    bool caught = false;
    ForTouching(s, v, points, [&](int) { caught = true; });
    if (caught) return;
    size_t code = CodeOf(s, s.ground.At(v), points);
    uint8_t& seen = s.seen[s.ground.base[v] + code];
    if (seen) return;
    seen = 1;
    s.pending.push_back({v, code});
}

// Calls fn(points) for each way the guards at place w can stand as the player steps there from
// a place whose guards `from` stand at `points`: a guard of both keeps its point, and a guard
// first met at w may be at any.
template <typename Fn>
void ForEachEntry(RoundSearch& s, std::span<const int> from, const std::vector<int>& points, int w,
                  Fn fn) {
    std::span<const int> at = s.ground.At(w);
    s.low.resize(at.size());
    s.high.resize(at.size());
    for (size_t i = 0, j = 0; i < at.size(); ++i) {
        while (j < from.size() && from[j] < at[i]) ++j;
        bool kept = j < from.size() && from[j] == at[i];
        s.low[i] = kept ? points[j] : 0;
        s.high[i] = kept ? points[j] : static_cast<int>(s.guards[at[i]].round.size()) - 1;
    }
    s.entering = s.low;
    for (;;) {
        fn(s.entering);
        size_t i = 0;
        for (; i < at.size() && s.entering[i] == s.high[i]; ++i) s.entering[i] = s.low[i];
        if (i == at.size()) return;
        ++s.entering[i];
    }
}

// Marks every state the player can get to, and so whether it can stand at each place at some
// point. A place counts when it can be stood on at any point, not only at a round's end: an
// enemy may rest on a collectible at one end of its line, and the player takes it while it is
// away.
RoundSearch SearchRounds(const WalkGraph& graph, const std::vector<Guard>& guards,
                         const Ground& ground) {
    RoundSearch s{graph, guards, ground, {}, {}, {}, {}, {}, {}};
    s.seen.assign(ground.base.back(), 0);
    s.reached.assign(graph.position.size(), false);
    std::vector<int> points;
    // Every enemy sets off from its spawn tile as the player does from the start.
    if (graph.start >= 0) Visit(s, graph.start, std::vector<int>(ground.At(graph.start).size(), 0));
    while (!s.pending.empty()) {
        auto [v, code] = s.pending.back();
        s.pending.pop_back();
        s.reached[v] = true;
        std::span<const int> at = ground.At(v);
        PointsOf(s, at, code, &points);
        for (int w : graph.steps[v]) {
            if (w >= 0) ForEachEntry(s, at, points, w, [&](const auto& p) { Visit(s, w, p); });
        }
        for (size_t i = 0; i < at.size(); ++i) {
            int point = points[i];
            points[i] = (point + 1) % static_cast<int>(guards[at[i]].round.size());
            Visit(s, v, points);
            points[i] = point;
        }
    }
    return s;
}

// The parts of the map the player reaches with no enemies about but not past them, and for each
// the guards that stop it at the edge: those touching it in some way of stepping in from a state
// it gets to. Every way into a part ends at one of these; a guard whose ground merely crosses
// the edge is not among them.
struct CutOffParts {
    std::vector<int> part;  // each place's part, or -1 where the player gets
    std::vector<std::set<int>> edgeGuards;
};

CutOffParts PartsOf(RoundSearch& s) {
    CutOffParts parts;
    parts.part.assign(s.reached.size(), -1);
    for (size_t first = 0; first < s.reached.size(); ++first) {
        if (s.reached[first] || parts.part[first] >= 0) continue;
        std::vector<int> pending = {static_cast<int>(first)};
        parts.part[first] = static_cast<int>(parts.edgeGuards.size());
        parts.edgeGuards.emplace_back();
        while (!pending.empty()) {
            int v = pending.back();
            pending.pop_back();
            for (int w : s.graph.steps[v]) {
                if (w < 0 || s.reached[w] || parts.part[w] >= 0) continue;
                parts.part[w] = parts.part[first];
                pending.push_back(w);
            }
        }
    }
    std::vector<int> points;
    for (int v = 0; v < static_cast<int>(s.reached.size()); ++v) {
        if (!s.reached[v]) continue;
        for (size_t code = 0; s.ground.base[v] + code < s.ground.base[v + 1]; ++code) {
            if (!s.seen[s.ground.base[v] + code]) continue;
            PointsOf(s, s.ground.At(v), code, &points);
            for (int w : s.graph.steps[v]) {
                if (w < 0 || s.reached[w]) continue;
                std::set<int>& edge = parts.edgeGuards[parts.part[w]];
                ForEachEntry(s, s.ground.At(v), points, w, [&](const auto& p) {
                    ForTouching(s, w, p, [&](int g) { edge.insert(g); });
                });
            }
        }
    }
    return parts;
}

struct Target {
    TilePos at;
    Box box;
    const char* name;
};

// The guards that keep the player from a target, or none when it is reached past them.
std::set<int> GuardsBefore(const WalkGraph& graph, const CutOffParts& parts, const Target& target) {
    std::set<int> guards;
    bool reached = false;
    ForPlacesTouching(graph, target.at, target.box, [&](int v) {
        int part = parts.part[v];
        reached = reached || part < 0;
        if (part >= 0) guards.insert(parts.edgeGuards[part].begin(), parts.edgeGuards[part].end());
    });
    return reached ? std::set<int>() : guards;
}

std::string Who(const Guard& guard) {
    return "enemy of kind " + std::to_string(guard.spawn.kind);
}

// Named after the first enemy at the place where the most combinations of points crowd, which
// is where lines meet.
Finding GiveUp(const WalkGraph& graph, const std::vector<Guard>& guards, const Ground& ground) {
    int worst = 0;
    for (int v = 0; v < static_cast<int>(graph.position.size()); ++v) {
        if (StatesAt(ground, guards, v) > StatesAt(ground, guards, worst)) worst = v;
    }
    const Guard& guard = guards[ground.At(worst).empty() ? 0 : ground.At(worst)[0]];
    return At(guard.spawn.at, "gave up following the " + Who(guard) + " round its line: the " +
                                  std::to_string(graph.position.size()) +
                                  " places to stand and the points of the enemies that can touch "
                                  "each come to more than " +
                                  std::to_string(MaxRoundStates) + " states");
}

}  // namespace

BounceLine BounceLineOf(const TileGrid& grid, const EnemySpawn& enemy) {
    int forward = (enemy.kind == 3 || enemy.kind == 5) ? 1 : 0;
    int backward = (forward + 2) % 4;
    auto walkable = [&](TilePos t) {
        return grid.Inside(t.column, t.row) && !EnemyBlockedBy(grid.At(t.column, t.row));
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
    std::vector<Guard> guards = GuardsOf(stage, grid);
    if (guards.empty()) return {};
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

    Ground ground = GroundOf(graph, guards);
    if (ground.base.back() > MaxRoundStates) return {GiveUp(graph, guards, ground)};
    RoundSearch search = SearchRounds(graph, guards, ground);
    CutOffParts parts = PartsOf(search);
    std::vector<std::set<int>> before;
    for (const Target& t : targets) before.push_back(GuardsBefore(graph, parts, t));

    std::vector<Finding> out;
    for (int i = 0; i < static_cast<int>(guards.size()); ++i) {
        for (size_t t = 0; t < targets.size(); ++t) {
            if (!before[t].contains(i)) continue;
            out.push_back(At(guards[i].spawn.at, Who(guards[i]) + " cuts off the " +
                                                     targets[t].name + " at " +
                                                     Where(targets[t].at) +
                                                     ": no way there gets past it along its line"));
        }
    }
    return out;
}

}  // namespace stages
