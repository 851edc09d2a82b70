// The seven enemy kinds: how each is set up, how it picks its way along the tile grid, and how it
// is drawn. Every enemy walks a whole tile per step and decides only when it stands on a tile.
#include "actors/enemy.h"

#include <cmath>
#include <cstdint>

#include "actors/anim_set.h"
#include "actors/hit_box_shapes.h"
#include "actors/player.h"
#include "core/task.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

struct EnemyKind {
    int32_t setIndex;        // into Game().animSets
    int32_t speed;           // tenths of a pixel per frame; divides EnemyStep
    int32_t startDirection;  // bounce kinds only; wanderers keep the 0 of a cleared record
    int32_t animIndex;       // the first animation; wanderers switch to their direction's
    bool wanders;
    int32_t turnPause;  // frames to stand after a turn; 0 = turns without standing
};

// Indexed by kind - 1.
constexpr EnemyKind kinds[7] = {
    {1, 8, 0, 0, true, 12},  {6, 8, 0, 0, true, 24},  {5, 8, 1, 1, false, 12},
    {5, 8, 0, 0, false, 12}, {5, 16, 1, 3, false, 0}, {5, 16, 0, 2, false, 0},
    {7, 4, 0, 0, true, 0},
};

constexpr int32_t ChaseKind = 2;

// Neighbour codes as the direction tests see them; every blocking code is folded into this one.
constexpr uint8_t Blocked = Tile::Wall1;

// Sentinel for a neighbour off the map: blocked for the direction tests and closed for the exit
// count, without a read outside the tile buffer.
constexpr int32_t OffMap = -1;

const EnemyKind& KindOf(const EnemyRecord* enemy) {
    // The spawn only ever stores 1 to 7; anything else moves like the plain wanderer.
    const int32_t kind = enemy->kind >= 1 && enemy->kind <= 7 ? enemy->kind : 1;
    return kinds[kind - 1];
}

// Division rounding down, so that a position left of or above the map never lands in column or
// row 0.
int32_t FloorDiv(int32_t value, int32_t size) {
    const int32_t q = value / size;
    return (value % size != 0 && value < 0) ? q - 1 : q;
}

// The codes of the four tiles around the enemy, OffMap for any off the map (all four when there
// is no map to stand on). The enemy's own tile is worked out once for all four.
struct NeighbourCodes {
    int32_t code[4];
};

NeighbourCodes NeighbourCodesOf(const EnemyRecord* enemy) {
    NeighbourCodes around{{OffMap, OffMap, OffMap, OffMap}};
    const GameState& game = Game();
    if (game.map == nullptr || game.map->tiles == nullptr) return around;
    if (game.chipWidth <= 0 || game.chipHeight <= 0) return around;
    const int32_t column = FloorDiv(FloorDiv(enemy->actor.x, 10), game.chipWidth);
    const int32_t row = FloorDiv(FloorDiv(enemy->actor.y, 10), game.chipHeight);
    const MapHeader& header = game.map->header;
    for (int32_t d = 0; d < 4; ++d) {
        const int64_t c = static_cast<int64_t>(column) + DirectionColumnStep[d];
        const int64_t r = static_cast<int64_t>(row) + DirectionRowStep[d];
        if (c < 0 || r < 0 || c >= header.mapWidth || r >= header.mapHeight) continue;
        around.code[d] = game.map->tiles[r * header.mapWidth + c];
    }
    return around;
}

bool BlocksWay(int32_t code) {
    return code == OffMap || EnemyBlockedBy(static_cast<uint8_t>(code));
}

// N[d] = Blocked for a way the enemy may not take; otherwise the tile's own code.
void FillNeighbours(const NeighbourCodes& around, uint8_t neighbours[4]) {
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t code = around.code[d];
        neighbours[d] = BlocksWay(code) ? Blocked : static_cast<uint8_t>(code);
    }
}

int32_t OpenCount(const NeighbourCodes& around) {
    int32_t closed = 0;
    for (int32_t code : around.code) {
        // An empty tile lets an enemy pass but is not a way it counts as an exit.
        if (code == Tile::Empty || BlocksWay(code)) ++closed;
    }
    return 4 - closed;
}

bool WayAheadBlocked(const EnemyRecord* enemy) {
    return BlocksWay(NeighbourCodesOf(enemy).code[enemy->direction & 3]);
}

Direction Reverse(Direction direction) {
    return static_cast<Direction>((direction + 2) & 3);
}

// A number from 0 to 3; the platform's generator gives 0 to 7, of which the top two bits count.
Direction RandomDirection() {
    return static_cast<Direction>(plat::RandomInteger(7) >> 1);
}

// Called only while the enemy stands (both moves 0), so the axis not taken stays 0.
void StartStep(EnemyRecord* enemy) {
    const int32_t d = enemy->direction & 3;
    enemy->actor.moveX = DirectionColumnStep[d] * EnemyStep;
    enemy->actor.moveY = DirectionRowStep[d] * EnemyStep;
}

// Every kind's speed divides the step, so a step ends exactly on the next tile.
constexpr bool SpeedsDivideStep() {
    for (const EnemyKind& kind : kinds) {
        if (kind.speed <= 0 || EnemyStep % kind.speed != 0) return false;
    }
    return true;
}
static_assert(SpeedsDivideStep());

void MoveOn(EnemyRecord* enemy) {
    Actor& a = enemy->actor;
    WalkFrame(&a.x, &a.moveX, a.speed);
    WalkFrame(&a.y, &a.moveY, a.speed);
}

void TestBox(EnemyRecord* enemy) {
    enemy->box.x = enemy->actor.x;
    enemy->box.y = enemy->actor.y;
    HitBoxTest(&enemy->box);
}

// The way towards the player along the axis on which it is farther off (the horizontal one when
// both are equal). One random number is drawn every time, so that a replay stays in step whether
// or not the player stands exactly on the enemy.
Direction ChaseWish(const EnemyRecord* enemy) {
    const PlayerRecord* player = PlayerOf(Game().player);
    // Without a player there is nobody to chase: as if it stood on the enemy.
    const int32_t px = player ? player->actor.x : enemy->actor.x;
    const int32_t py = player ? player->actor.y : enemy->actor.y;
    const int32_t ex = enemy->actor.x, ey = enemy->actor.y;
    uint32_t bits = 0;
    if (px < ex) bits |= 1;
    if (px > ex) bits |= 2;
    if (py < ey) bits |= 4;
    if (py > ey) bits |= 8;
    const double dx = static_cast<double>(px) - ex;
    const double dy = static_cast<double>(py) - ey;
    const double angle = std::atan2(dy, dx) * 57.29577951308232 + 180.0;
    const bool horizontal = angle <= 45.0 || angle >= 315.0 || (angle >= 135.0 && angle <= 225.0);
    if (horizontal) {
        if (bits & 3) bits &= ~12u;
    } else {
        if (bits & 12) bits &= ~3u;
    }
    const Direction r = RandomDirection();
    if (bits & 8) return DirectionDown;
    if (bits & 4) return DirectionUp;
    if (bits & 2) return DirectionRight;
    if (bits & 1) return DirectionLeft;
    return r;
}

bool RandomChoiceAccepts(const uint8_t neighbours[4], int32_t n, int32_t back, int32_t d) {
    return neighbours[d] != Blocked && (n == 1 || (n > 1 && d != back));
}

// Picks a new direction at a junction, corner or dead end. False when no way out passes the
// choice (no open exit at all): the enemy then waits on its tile rather than draw for ever.
bool ChooseDirection(EnemyRecord* enemy, const uint8_t neighbours[4], int32_t n) {
    const Direction back = Reverse(enemy->direction);
    if (enemy->kind == ChaseKind) {
        const Direction wish = ChaseWish(enemy);
        // The wish wins even when it is the way back: the player is behind.
        if (neighbours[wish] != Blocked) {
            enemy->direction = wish;
            return true;
        }
    }
    bool anyAccepted = false;
    for (int32_t d = 0; d < 4; ++d) anyAccepted |= RandomChoiceAccepts(neighbours, n, back, d);
    if (!anyAccepted) return false;
    // Draw until a way passes: every draw is part of a replay's sequence, so no draw is skipped
    // and no shortcut is taken even when only one way passes.
    Direction d = RandomDirection();
    while (!RandomChoiceAccepts(neighbours, n, back, d)) d = RandomDirection();
    enemy->direction = d;
    return true;
}

}  // namespace

int32_t OpenNeighbourCount(const EnemyRecord* enemy) {
    return OpenCount(NeighbourCodesOf(enemy));
}

bool EnemyKindBounces(int32_t kind) {
    return kind >= 1 && kind <= Tile::EnemyKindCount && !kinds[kind - 1].wanders;
}

void EnemyInit(Task* task) {
    EnemyRecord* enemy = TaskRecord<EnemyRecord>(task);
    const EnemyKind& kind = KindOf(enemy);
    enemy->actor.anim = Game().animSets ? &Game().animSets[kind.setIndex] : nullptr;
    enemy->actor.speed = kind.speed;
    if (!kind.wanders) enemy->direction = static_cast<Direction>(kind.startDirection);

    Task* draw = TaskCreate(EnemyDraw, TaskPriority::EnemyDraw);
    enemy->actor.drawTask = draw;
    if (draw) TaskRecord<DrawTaskRecord>(draw)->owner = task;

    enemy->box.kind = HitKindEnemy;
    HitBoxSetShape(&enemy->box, EnemyBoxShape);
    enemy->box.active = 1;
    enemy->box.owner = task;

    enemy->animIndex = kind.animIndex;
    task->proc = kind.wanders ? EnemyWander : EnemyBounce;
}

void EnemyWander(Task* task) {
    if (Game().paused == Paused) return;
    EnemyRecord* enemy = TaskRecord<EnemyRecord>(task);
    const EnemyKind& kind = KindOf(enemy);
    AnimAdvance(enemy->actor.anim, AnimStateOf(enemy));
    if (enemy->pauseTimer > 0) --enemy->pauseTimer;

    if (enemy->actor.moveX == 0 && enemy->actor.moveY == 0) {
        bool goes = true;
        if (enemy->pauseTimer == 0) {
            // The ways around are looked at only where they are chosen: on the tile, standing.
            const NeighbourCodes around = NeighbourCodesOf(enemy);
            uint8_t neighbours[4];
            FillNeighbours(around, neighbours);
            const int32_t n = OpenCount(around);
            // Straight corridors need no decision, and cost no random number.
            if (neighbours[enemy->direction & 3] == Blocked || n > 2) {
                goes = ChooseDirection(enemy, neighbours, n);
                // A corner (two exits) is taken in one sweep; junctions and dead ends make the
                // kind stop and look.
                if (goes && n != 2 && kind.turnPause > 0) enemy->pauseTimer = kind.turnPause;
            }
        }
        if (goes) {
            StartStep(enemy);
            // Every step restarts the walk, so the animation keeps in step with the tiles.
            if (enemy->pauseTimer == 0) {
                AnimSetSequence(enemy->actor.anim, AnimStateOf(enemy), enemy->direction);
            }
        }
    }

    if (enemy->pauseTimer > 0) {
        // It turns to face its new way on the last frame it stands.
        if (enemy->pauseTimer == 1) {
            AnimSetSequence(enemy->actor.anim, AnimStateOf(enemy), enemy->direction);
        }
    } else {
        MoveOn(enemy);
    }
    TestBox(enemy);
}

void EnemyBounce(Task* task) {
    if (Game().paused == Paused) return;
    EnemyRecord* enemy = TaskRecord<EnemyRecord>(task);
    const EnemyKind& kind = KindOf(enemy);
    AnimAdvance(enemy->actor.anim, AnimStateOf(enemy));
    if (enemy->pauseTimer > 0) --enemy->pauseTimer;

    if (enemy->actor.moveX == 0 && enemy->actor.moveY == 0) {
        // The way back is taken untested: a bouncer lives on a line that is open behind it.
        if (enemy->pauseTimer == 0 && WayAheadBlocked(enemy)) {
            enemy->direction = Reverse(enemy->direction);
            enemy->pauseTimer = kind.turnPause;
        }
        StartStep(enemy);
    }

    if (enemy->pauseTimer == 0) MoveOn(enemy);
    TestBox(enemy);
}

void EnemyDraw(Task* drawTask) {
    Task* owner = TaskRecord<DrawTaskRecord>(drawTask)->owner;
    if (owner == nullptr) return;
    EnemyRecord* enemy = TaskRecord<EnemyRecord>(owner);
    AnimDraw(enemy->actor.anim, AnimStateOf(enemy), enemy->actor.x, enemy->actor.y);
}
