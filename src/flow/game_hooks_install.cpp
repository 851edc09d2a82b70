#include "flow/game_hooks_install.h"

#include "core/game_hooks.h"
#include "core/task_names.h"
#include "flow/game_state_dump.h"
#include "flow/glyph_text.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"

namespace {

void RegisterSceneNames() {
    const struct {
        TaskProc proc;
        const char* name;
    } scenes[] = {
        {SceneBoot, "SceneBoot"},
        {SceneRoute, "SceneRoute"},
        {TitleEnter, "TitleEnter"},
        {TitleRun, "TitleRun"},
        {TitleLeave, "TitleLeave"},
        {StageIntroEnter, "StageIntroEnter"},
        {StageIntroRun, "StageIntroRun"},
        {StageIntroLeave, "StageIntroLeave"},
        {PlayRun, "PlayRun"},
        {StageClearEnter, "StageClearEnter"},
        {StageClearRun, "StageClearRun"},
        {StageClearLeave, "StageClearLeave"},
        {GameOverEnter, "GameOverEnter"},
        {GameOverRun, "GameOverRun"},
        {GameOverLeave, "GameOverLeave"},
        {EndingEnter, "EndingEnter"},
        {EndingRun, "EndingRun"},
        {EndingLeave, "EndingLeave"},
    };
    for (const auto& scene : scenes) TaskProcNameRegister(scene.proc, scene.name);
}

}  // namespace

void InstallGameHooks() {
    gameHooks.loadStartUpAssets = LoadGlyphSheets;
    gameHooks.sceneBoot = SceneBoot;
    gameHooks.gameReset = GameReset;
    gameHooks.titleEnter = TitleEnter;
    gameHooks.runEnd = GameRunEnd;
    gameHooks.teardown = GameTeardown;
    gameHooks.drawText = DrawGlyphText;
    gameHooks.drawNumber = DrawGlyphNumber;
    RegisterSceneNames();
    GameStateDumpInstall();
}
