// The stage loader on arbitrary bytes: the map is refused or loaded, and a loaded map's actors
// then run a few frames, all without a read or write outside a buffer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "core/frame_loop.h"
#include "core/task.h"
#include "flow/glyph_text.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

void RootIdle(Task*) {}

bool SetUpOnce() {
    char pattern[] = "/tmp/zq-fuzz-stage-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    std::system("mkdir -p map_t");
    plat::SelectBackend(plat::Backend::Headless);
    if (plat::InitPlatform() != 0) std::abort();
    plat::SetDrawableImageCreation(1);
    Loop().surface = plat::MakeOffscreenSurface(320, 240, 0);
    plat::SetDrawableImageCreation(0);
    LoadGlyphSheets();
    TaskPoolInit(RootIdle);
    Loop().sceneTask = TaskCreate(SceneBoot, TaskPriority::Scene);
    SceneBoot(Loop().sceneTask);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    FILE* f = std::fopen("map_t/area01.fmf", "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Game().stage = 1;
    Game().paused = NotPaused;
    if (StageReset(StageResetKind::StartAfresh)) {
        Loop().sceneTask->proc = PlayRun;
        for (int i = 0; i < 40; ++i) {
            plat::SetDrawTarget(Loop().surface);
            TaskRingRun();
        }
    }
    StageReset(StageResetKind::RemoveOnly);
    return 0;
}
