// A step is taken when the game, played on from this very pass, shows the player alive `horizon`
// passes later; otherwise waiting and the other directions are played on in turn and the best
// survivor is taken. Each look-ahead starts from a snapshot of the session taken at the decision
// and the bot drives its passes itself (ProgramPass, from inside the pass that is deciding); then
// the snapshot and what the bot kept are put back, and the decision's pass goes on with the step
// chosen, as if nothing had been played. The snapshot holds all the game changes (task pool,
// lists, map, generator, clock, recorded input), so the look-ahead is exact.
#include "bot_driver.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "actors/player.h"
#include "base/replay.h"
#include "bot_plan.h"
#include "bot_route.h"
#include "core/frame_loop.h"
#include "core/task_names.h"
#include "flow/game_state_hash.h"
#include "flow/session_snapshot.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

constexpr int32_t ActionWait = 4;
constexpr int32_t WaitPasses = 6;
// A held direction that has not moved the player in this long is decided again: a little more
// than a step (10 passes), so a player standing still is never committed for long.
constexpr int32_t HoldPasses = 12;
constexpr int32_t MaxCandidates = 5;

enum class Mode { Play, Simulate };

struct Decision {
    int32_t ex = -1, ey = -1;  // where the player's current step ends, in pixels
    int32_t action = ActionWait;
    int64_t expires = 0;
};

// What a look-ahead found. Until it reports, a look-ahead counts as a death at once: so it stays
// when the game's loop ends before the horizon.
struct SimResult {
    int32_t died = 1;
    int32_t deathPass = 0;  // passes survived
    int32_t cleared = 0;
    int32_t collectiblesLeft = 0;
    int32_t distance = 9999;
};

// What the bot keeps from pass to pass besides its outcome and the route's memory. A look-ahead
// plays on with it; the bot puts its copy back when it returns to the decision.
struct Memory {
    Decision decision;
    int32_t lastLives = -1;
    bool seenEnding = false;
    int64_t titlePassesAfterEnding = 0;
    // Equally good ways are chosen among by chance (the bot's own generator, not the game's), so
    // that a bot turned back at the same place every time does not turn back the same way.
    std::mt19937 tieBreaker{7};
};

// Everything a look-ahead may change in the bot, as it stood at the decision. The state digests
// are set aside rather than copied: a pass played ahead never adds one (BotAfterPass), and copying
// a whole run's worth of them at every decision would cost more than the look-ahead itself.
struct KeptBot {
    Memory memory;
    RouteMemory route;
    BotOutcome outcome;  // without its digests
    size_t hashCount = 0;
};

BotSettings settings;
Session* session = nullptr;
BotOutcome outcome;
Memory memory;
Mode mode = Mode::Play;
// The candidate held in the decision's own pass of a look-ahead; -1 once that pass has begun.
int32_t firstAction = -1;

int64_t Pass() {
    return Loop().passesRun;
}

std::string SceneName() {
    return Loop().sceneTask ? TaskProcName(Loop().sceneTask->proc) : "none";
}

void Hold(uint32_t mask) {
    plat::Replay one;
    one.steps.push_back({1, mask, false, false});
    plat::PlayReplay(one);
}

uint32_t MaskFor(int32_t action) {
    // The button of each direction, in Direction order: down, right, up, left.
    static constexpr LogicalButton button[4] = {ButtonDown, ButtonRight, ButtonUp, ButtonLeft};
    return action >= 0 && action < 4 ? Game().buttonMasks[button[action]] : 0;
}

void StepEnd(const PlayerRecord* p, int32_t* ex, int32_t* ey) {
    *ex = (p->actor.x + p->actor.moveX) / 10;
    *ey = (p->actor.y + p->actor.moveY) / 10;
}

bool OnTile(int32_t ex, int32_t ey) {
    return ex % Game().chipWidth == 0 && ey % Game().chipHeight == 0;
}

// Whether an enemy stands within a tile and a half of a tile's top-left corner (pixels).
bool EnemyNear(int32_t px, int32_t py) {
    if (Game().enemies == nullptr) return false;
    const int32_t reach = Game().chipWidth + Game().chipWidth / 2;
    for (const ActorNode* n = Game().enemies->head; n; n = n->next) {
        const Actor& e = *TaskRecord<Actor>(n->actor);
        if (std::abs(e.x / 10 - px) + std::abs(e.y / 10 - py) < reach) return true;
    }
    return false;
}

// Follow the route without looking ahead: between tiles, go on the way the player faces; on a
// tile, hold back from a next tile an enemy is about to reach. This is what a look-ahead plays
// after its first step, so it should be the cautious play a person would fall back on.
int32_t GreedyAction(const PlayerRecord* p, int32_t ex, int32_t ey) {
    if (!OnTile(ex, ey)) return p->direction;
    const PlanResult plan = PlanFrom(ex / Game().chipWidth, ey / Game().chipHeight, Pass());
    if (plan.direction < 0) return ActionWait;
    const int32_t nx = ex + StepColumn[plan.direction] * Game().chipWidth;
    const int32_t ny = ey + StepRow[plan.direction] * Game().chipHeight;
    if (EnemyNear(nx, ny) && !EnemyNear(ex, ey)) return ActionWait;
    return plan.direction;
}

int32_t DistanceLeft(const PlayerRecord* p) {
    int32_t ex, ey;
    StepEnd(p, &ex, &ey);
    const int32_t cw = Game().chipWidth, ch = Game().chipHeight;
    const PlanResult plan = PlanFrom((ex + cw / 2) / cw, (ey + ch / 2) / ch, Pass());
    return plan.distance >= 0 ? plan.distance : 9999;
}

Decision DecisionFor(int32_t ex, int32_t ey, int32_t action) {
    return {ex, ey, action, Pass() + (action == ActionWait ? WaitPasses : HoldPasses)};
}

KeptBot KeepBot() {
    KeptBot kept;
    kept.memory = memory;
    kept.route = SaveRouteMemory();
    std::vector<uint64_t> hashes = std::move(outcome.hashes);
    kept.outcome = outcome;
    kept.hashCount = hashes.size();
    outcome.hashes = std::move(hashes);
    return kept;
}

void PutBackBot(const KeptBot& kept) {
    memory = kept.memory;
    RestoreRouteMemory(kept.route);
    std::vector<uint64_t> hashes = std::move(outcome.hashes);
    hashes.resize(kept.hashCount);
    outcome = kept.outcome;
    outcome.hashes = std::move(hashes);
}

// Whether a look-ahead `passes` passes on has seen what it looks for, between two of its passes;
// if so, what it found goes to `result`.
bool LookAheadOver(int32_t passes, SimResult* result) {
    const PlayerRecord* p = PlayerOf(Game().player);
    const bool died = p == nullptr || p->state == Dying;
    const bool cleared = !died && p->state == Clearing;
    if (!died && !cleared && passes < settings.horizon) return false;
    result->died = died;
    result->cleared = cleared;
    result->deathPass = passes;
    result->collectiblesLeft = Game().collectiblesLeft;
    result->distance = died ? 9999 : DistanceLeft(p);
    return true;
}

// Plays the game on from the decision's pass with `action` held until the step it starts ends or
// runs out, and on as GreedyAction would, then puts the session back to `decisionPoint` and the
// bot back as it stood. False in `*restored` when the session could not be put back.
SimResult RunAhead(const SessionSnapshot& decisionPoint, int32_t action, int32_t ex, int32_t ey,
                   bool* restored) {
    const KeptBot kept = KeepBot();
    mode = Mode::Simulate;
    firstAction = action;
    memory.decision = DecisionFor(ex, ey, action);
    SimResult result;
    // Each ProgramPass calls BotBeforePass again, which holds what the look-ahead plays.
    for (int32_t passes = 0; ProgramPass();) {
        if (LookAheadOver(++passes, &result)) break;
    }
    mode = Mode::Play;
    PutBackBot(kept);
    *restored = static_cast<bool>(RestoreSnapshot(*session, decisionPoint));
    return result;
}

bool Better(const SimResult& a, const SimResult& b) {
    if (a.cleared != b.cleared) return a.cleared > b.cleared;
    if (a.died != b.died) return a.died < b.died;
    if (a.died) return a.deathPass > b.deathPass;
    if (a.collectiblesLeft != b.collectiblesLeft) return a.collectiblesLeft < b.collectiblesLeft;
    return a.distance < b.distance;
}

void GiveUp(const std::string& why) {
    if (outcome.failure.empty()) outcome.failure = why;
    Loop().quitRequested = 1;
}

int32_t ChooseAction(const PlayerRecord* p, int32_t ex, int32_t ey) {
    const int32_t planned = GreedyAction(p, ex, ey);
    base::Result<SessionSnapshot> decisionPoint = TakeSnapshot(*session);
    if (!decisionPoint) {
        GiveUp("no snapshot to look ahead from: " + decisionPoint.error());
        return planned;
    }
    bool restored = true;
    SimResult best = RunAhead(*decisionPoint, planned, ex, ey, &restored);
    if (!restored) {
        GiveUp("the game could not be put back after looking ahead");
        return planned;
    }
    if (!best.died) return planned;

    ++outcome.lookaheads;
    if (OnTile(ex, ey)) MarkDanger(ex, ey, planned);
    int32_t bestAction = planned;
    int32_t candidates[MaxCandidates];
    int32_t count = 0;
    candidates[count++] = ActionWait;
    for (int32_t d = 0; d < 4; ++d) {
        // Between tiles only the way ahead and the way back keep the player on the grid; a way
        // that is shut is only waiting again.
        const bool alongAxis = OnTile(ex, ey) || d == p->direction || d == (p->direction + 2) % 4;
        const ProbeResult ahead = TileProbe(ex * 10, ey * 10, d);
        const bool open =
            ahead == ProbeResult::Free || (ahead == ProbeResult::Breakable && Game().pickaxes > 0);
        if (d != planned && alongAxis && open) candidates[count++] = d;
    }
    SimResult found[MaxCandidates];
    for (int32_t i = 0; i < count; ++i) {
        found[i] = RunAhead(*decisionPoint, candidates[i], ex, ey, &restored);
        if (!restored) {
            GiveUp("the game could not be put back after looking ahead");
            return planned;
        }
    }
    int32_t ties = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (Better(found[i], best)) {
            best = found[i];
            bestAction = candidates[i];
            ties = 1;
        } else if (!Better(best, found[i]) && !best.died && memory.tieBreaker() % ++ties == 0) {
            bestAction = candidates[i];
        }
    }
    return bestAction;
}

// ZQ_BOT_TRACE=1 in the environment prints every decision of the bot itself.
bool Tracing() {
    static const bool on = std::getenv("ZQ_BOT_TRACE") != nullptr;
    return on;
}

int32_t DecideAction(const PlayerRecord* p) {
    int32_t ex, ey;
    StepEnd(p, &ex, &ey);
    const Decision& last = memory.decision;
    if (ex == last.ex && ey == last.ey && Pass() < last.expires) return last.action;
    const bool ahead = mode == Mode::Simulate;
    const int32_t action = ahead ? GreedyAction(p, ex, ey) : ChooseAction(p, ex, ey);
    if (Tracing() && !ahead) {
        std::fprintf(stderr, "pass %lld stage %d at %d,%d left %d: action %d (time %d)\n",
                     static_cast<long long>(Pass()), Game().stage, ex / Game().chipWidth,
                     ey / Game().chipHeight, Game().collectiblesLeft, action, Game().stageTime);
    }
    memory.decision = DecisionFor(ex, ey, action);
    return action;
}

// Button 1 in pulses, so that every pulse is a fresh press.
uint32_t PulseButton1() {
    return Pass() % 8 < 4 ? Game().buttonMasks[Button1] : 0;
}

// What a player would hold in this pass of `scene`.
uint32_t PadFor(const std::string& scene) {
    if (scene == "PlayRun") {
        const PlayerRecord* p = PlayerOf(Game().player);
        if (Game().paused == Paused) return PulseButton1();
        if (p && p->state == Playing && Game().map && Game().chipWidth > 0 &&
            Game().chipHeight > 0) {
            return MaskFor(DecideAction(p));
        }
        return 0;
    }
    if (scene == "TitleRun" || scene == "StageClearRun" || scene == "GameOverRun" ||
        scene == "EndingRun") {
        return PulseButton1();
    }
    return 0;
}

void Stop() {
    outcome.finished = true;
    Loop().quitRequested = 1;
}

// Whether the run has reached what it set out to reach.
bool RunComplete(const std::string& scene) {
    if (scene == "EndingRun" && outcome.endingPass < 0) outcome.endingPass = Pass();
    if (settings.stage == 0) {
        if (scene == "EndingRun") memory.seenEnding = true;
        if (memory.seenEnding && scene == "TitleRun") ++memory.titlePassesAfterEnding;
        // A second on the title, so the run is seen to end where it began.
        return memory.titlePassesAfterEnding >= 60;
    }
    if (scene == "EndingRun") return true;
    return scene == "StageIntroRun" && Game().stage != settings.stage;
}

}  // namespace

void BotInstall(const BotSettings& s, Session& played) {
    settings = s;
    session = &played;
}

void BotBeforePass() {
    if (mode == Mode::Simulate) {
        // The decision's own pass holds the step being tried; later ones play on greedily.
        const int32_t first = firstAction;
        firstAction = -1;
        Hold(first >= 0 ? MaskFor(first) : PadFor(SceneName()));
        return;
    }
    const std::string scene = SceneName();
    if (RunComplete(scene)) {
        Stop();
        Hold(0);
        return;
    }
    if (settings.passLimit > 0 && Pass() >= settings.passLimit) {
        GiveUp("gave up after " + std::to_string(Pass()) + " passes in " + scene + " on stage " +
               std::to_string(Game().stage));
        Hold(0);
        return;
    }
    Hold(PadFor(scene));
}

void BotAfterPass() {
    if (mode != Mode::Play) return;
    outcome.hashes.push_back(GameStateHash());
    outcome.passes = Pass();
    if (Game().lives < memory.lastLives) ++outcome.livesLost;
    memory.lastLives = Game().lives;
}

const BotOutcome& BotResult() {
    return outcome;
}
