/*
 * Fills the current session's hook table with the flow layer's procedures, so the frame loop can
 * boot, reset, end and tear down the game and draw its frames-per-second text. The hooks are
 * written again on every call, once per session. The scene names and the dump writer belong to the
 * process, so they are registered only once, under std::call_once.
 */
#include "flow/game_hooks_install.h"

#include <mutex>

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
    Hooks().loadStartUpAssets = LoadGlyphSheets;
    Hooks().sceneBoot = SceneBoot;
    Hooks().gameReset = GameReset;
    Hooks().titleEnter = TitleEnter;
    Hooks().runEnd = GameRunEnd;
    Hooks().teardown = GameTeardown;
    Hooks().drawText = DrawGlyphText;
    Hooks().drawNumber = DrawGlyphNumber;
    // The names and the dump's writer are the process's, shared by every session: registered
    // once, before any session reads them.
    static std::once_flag registered;
    // A second caller that arrives during the first registration waits until that registration
    // finishes, so it never sees a half-filled name list or writer list.
    std::call_once(registered, [] {
        RegisterSceneNames();
        GameStateDumpInstall();
    });
}
