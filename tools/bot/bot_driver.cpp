// A step is taken when the game, run ahead from this very pass in a forked copy of the process,
// shows the player alive `horizon` passes later; otherwise waiting and the other directions are
// run ahead side by side and the best survivor is taken. A fork copies every byte of the game (task
// pool, lists, map, generator), so the look-ahead is exact and costs no save-state code.
#include "bot_driver.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "actors/player.h"
#include "base/replay.h"
#include "bot_plan.h"
#include "bot_route.h"
#include "core/frame_loop.h"
#include "core/task_names.h"
#include "flow/game_state_hash.h"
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

// What a look-ahead found, written by the forked copy into memory shared with the bot.
struct SimResult {
    int32_t died;
    int32_t deathPass;  // passes survived
    int32_t cleared;
    int32_t collectiblesLeft;
    int32_t distance;
};

BotSettings settings;
BotOutcome outcome;
Mode mode = Mode::Play;
Decision decision;
SimResult* shared = nullptr;
int32_t simSlot = 0;
int32_t simPasses = 0;
int32_t lastLives = -1;
bool seenEnding = false;
int64_t titlePassesAfterEnding = 0;

std::mt19937 tieBreaker(7);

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
// tile, hold back from a next tile an enemy is about to reach. This is what the look-ahead copies
// play after their first step, so it should be the cautious play a person would fall back on.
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

[[noreturn]] void Report(int32_t died, int32_t cleared, const PlayerRecord* p) {
    SimResult& r = shared[simSlot];
    r.died = died;
    r.cleared = cleared;
    r.deathPass = simPasses;
    r.collectiblesLeft = Game().collectiblesLeft;
    r.distance = p && !died ? DistanceLeft(p) : 9999;
    _exit(0);
}

// Runs each candidate ahead in its own copy. Returns the candidate's index in that copy, and -1
// in the bot once every copy has reported.
int32_t RunAhead(const int32_t* candidates, int32_t count, int32_t ex, int32_t ey) {
    std::fflush(nullptr);
    pid_t children[MaxCandidates];
    for (int32_t i = 0; i < count; ++i) {
        shared[i] = SimResult{1, 0, 0, 0, 9999};
        const pid_t pid = fork();
        if (pid == 0) {
            mode = Mode::Simulate;
            simSlot = i;
            simPasses = 0;
            decision = {ex, ey, candidates[i],
                        Pass() + (candidates[i] == ActionWait ? WaitPasses : HoldPasses)};
            return i;
        }
        children[i] = pid;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (children[i] > 0) waitpid(children[i], nullptr, 0);
    }
    return -1;
}

bool Better(const SimResult& a, const SimResult& b) {
    if (a.cleared != b.cleared) return a.cleared > b.cleared;
    if (a.died != b.died) return a.died < b.died;
    if (a.died) return a.deathPass > b.deathPass;
    if (a.collectiblesLeft != b.collectiblesLeft) return a.collectiblesLeft < b.collectiblesLeft;
    return a.distance < b.distance;
}

int32_t ChooseAction(const PlayerRecord* p, int32_t ex, int32_t ey) {
    const int32_t planned = GreedyAction(p, ex, ey);
    if (RunAhead(&planned, 1, ex, ey) >= 0) return planned;
    if (!shared[0].died) return planned;

    ++outcome.lookaheads;
    if (OnTile(ex, ey)) MarkDanger(ex, ey, planned);
    SimResult best = shared[0];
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
    const int32_t mine = RunAhead(candidates, count, ex, ey);
    if (mine >= 0) return candidates[mine];
    // Equally good ways are chosen among by chance (the bot's own generator, not the game's),
    // so that a bot turned back at the same place every time does not turn back the same way.
    int32_t ties = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (Better(shared[i], best)) {
            best = shared[i];
            bestAction = candidates[i];
            ties = 1;
        } else if (!Better(best, shared[i]) && !best.died && tieBreaker() % ++ties == 0) {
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
    if (ex == decision.ex && ey == decision.ey && Pass() < decision.expires) return decision.action;
    const bool copy = mode == Mode::Simulate;
    const int32_t action = copy ? GreedyAction(p, ex, ey) : ChooseAction(p, ex, ey);
    // A look-ahead copy comes back from ChooseAction with its candidate already held.
    if (!copy && mode == Mode::Simulate) return action;
    if (Tracing() && !copy) {
        std::fprintf(stderr, "pass %lld stage %d at %d,%d left %d: action %d (time %d)\n",
                     static_cast<long long>(Pass()), Game().stage, ex / Game().chipWidth,
                     ey / Game().chipHeight, Game().collectiblesLeft, action, Game().stageTime);
    }
    decision = {ex, ey, action, Pass() + (action == ActionWait ? WaitPasses : HoldPasses)};
    return action;
}

// Button 1 in pulses, so that every pulse is a fresh press.
uint32_t PulseButton1() {
    return Pass() % 8 < 4 ? Game().buttonMasks[Button1] : 0;
}

void CheckCopy() {
    ++simPasses;
    const PlayerRecord* p = PlayerOf(Game().player);
    if (p == nullptr || p->state == Dying) Report(1, 0, p);
    if (p->state == Clearing) Report(0, 1, p);
    if (simPasses >= settings.horizon) Report(0, 0, p);
}

void Stop() {
    outcome.finished = true;
    Loop().quitRequested = 1;
}

// Whether the run has reached what it set out to reach.
bool RunComplete(const std::string& scene) {
    if (scene == "EndingRun" && outcome.endingPass < 0) outcome.endingPass = Pass();
    if (settings.stage == 0) {
        if (scene == "EndingRun") seenEnding = true;
        if (seenEnding && scene == "TitleRun") ++titlePassesAfterEnding;
        // A second on the title, so the run is seen to end where it began.
        return titlePassesAfterEnding >= 60;
    }
    if (scene == "EndingRun") return true;
    return scene == "StageIntroRun" && Game().stage != settings.stage;
}

}  // namespace

void BotInstall(const BotSettings& s) {
    settings = s;
    void* memory = mmap(nullptr, sizeof(SimResult) * MaxCandidates, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    shared = memory == MAP_FAILED ? nullptr : static_cast<SimResult*>(memory);
}

void BotBeforePass() {
    if (mode == Mode::Simulate) {
        CheckCopy();
    } else if (shared == nullptr) {
        outcome.failure = "no memory to share with the look-ahead copies";
        Loop().quitRequested = 1;
        return;
    }
    const std::string scene = SceneName();
    if (mode == Mode::Play) {
        if (RunComplete(scene)) {
            Stop();
            Hold(0);
            return;
        }
        if (settings.passLimit > 0 && Pass() >= settings.passLimit) {
            outcome.failure = "gave up after " + std::to_string(Pass()) + " passes in " + scene +
                              " on stage " + std::to_string(Game().stage);
            Loop().quitRequested = 1;
            Hold(0);
            return;
        }
    }

    uint32_t mask = 0;
    if (scene == "PlayRun") {
        const PlayerRecord* p = PlayerOf(Game().player);
        if (Game().paused == Paused) {
            mask = PulseButton1();
        } else if (p && p->state == Playing && Game().map && Game().chipWidth > 0 &&
                   Game().chipHeight > 0) {
            mask = MaskFor(DecideAction(p));
        }
    } else if (scene == "TitleRun" || scene == "StageClearRun" || scene == "GameOverRun" ||
               scene == "EndingRun") {
        mask = PulseButton1();
    }
    Hold(mask);
}

void BotAfterPass() {
    if (mode != Mode::Play) return;
    outcome.hashes.push_back(GameStateHash());
    outcome.passes = Pass();
    if (Game().lives < lastLives) ++outcome.livesLost;
    lastLives = Game().lives;
}

const BotOutcome& BotResult() {
    return outcome;
}
