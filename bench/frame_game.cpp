#include "frame_game.h"

#include <memory>

#include "actors/actor_list.h"
#include "actors/player.h"
#include "base/replay.h"
#include "core/frame_loop.h"
#include "core/task.h"
#include "flow/scene.h"
#include "flow/session.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"
#include "platform/input_map.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace framebench {

namespace {

constexpr int kSetupPassLimit = 3000;  // title, intro and wipes take a few hundred passes
constexpr uint32_t kButton1 = 0x10;

// The game's own loop, kept in play: F2, which no input of ours holds, would end the run rather
// than return to the title.
const RunControl benchRun{.onF2 = F2Action::EndRun};
std::unique_ptr<Session> game;  // the game being measured

// Input for the next passes: the pad bits for `count` passes, nothing after them.
void HoldPad(int count, uint32_t pad) {
    plat::Replay replay;
    replay.steps.push_back({static_cast<uint32_t>(count), pad, false, false});
    plat::PlayReplay(replay);
}

template <typename Done>
bool PassUntil(Done done) {
    HoldPad(0, 0);
    for (int i = 0; i < kSetupPassLimit && !done(); ++i) {
        if (!ProgramPass()) return false;
    }
    return done();
}

bool InPlay() {
    return Loop().sceneTask && Loop().sceneTask->proc == PlayRun && Game().transition == nullptr &&
           PlayerAlive();
}

}  // namespace

bool RunPasses(int count, uint32_t pad) {
    HoldPad(count, pad);
    for (int i = 0; i < count; ++i) {
        if (!ProgramPass()) return false;
    }
    return true;
}

bool StartGame(int stage) {
    SessionStart start;
    start.seed = kSeed;
    start.stage = stage;
    start.backend = plat::Backend::Headless;
    game = NewSession(start);
    UseSession(game.get());
    if (!ProgramStart(benchRun)) return false;
    // Button 1 on the title once its fade-in is over starts the game.
    return PassUntil([] {
               return Loop().sceneTask && Loop().sceneTask->proc == TitleRun &&
                      Game().transition == nullptr;
           }) &&
           RunPasses(1, kButton1) && PassUntil(InPlay);
}

void EndGame() {
    ProgramEnd();
    game.reset();
}

bool RestartPlay() {
    const bool loaded = StageReset(StageResetKind::StartAfresh);
    Loop().sceneTask->proc = PlayRun;
    plat::SeedRandom(kSeed);
    return loaded && PassUntil(InPlay);
}

bool PlayerAlive() {
    const PlayerRecord* player = PlayerOf(Game().player);
    return player && player->state == Playing;
}

int ActorCount() {
    int count = (Game().player ? 1 : 0) + (Game().goal ? 1 : 0);
    for (const ActorList* list : {Game().enemies, Game().collectibles, Game().bonusItems}) {
        if (list) count += list->count;
    }
    return count;
}

uint64_t SurfaceHash() {
    const uint32_t* pixels = plat::ImagePixels(Loop().surface);
    uint64_t hash = 14695981039346656037u;
    for (int i = 0; pixels && i < SurfaceWidth * SurfaceHeight; ++i) {
        hash = (hash ^ pixels[i]) * 1099511628211u;
    }
    return hash;
}

}  // namespace framebench
