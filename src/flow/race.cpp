/*
 * Races a replay's ghost in its own rules-only session beside the player's game. StartRace checks
 * the replay's rules version, builds the ghost session and plays the whole replay once through
 * ScanGhost, recording the pass on which each stage starts and clears. After that, RaceBeforePass
 * advances the ghost one pass and records its pose. RaceAfterPass reads the player's phase; it
 * seeks the ghost to its own start when the player starts a stage, and times the player's clear
 * against the ghost's. Every step that touches the ghost runs under a SessionScope, so the
 * player's session is current again afterwards. The Race record is the only state these steps
 * share.
 */
#include "flow/race.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "actors/anim_set.h"
#include "actors/player.h"
#include "base/rules_version.h"
#include "state/game_state.h"

namespace {

// The ghost's game, current: where its player is and what it has scored.
void TakeGhostPose(Race* race) {
    // This runs with the ghost session current, so Game() and the phase are the ghost's. The score
    // is taken even when the ghost is off the map.
    const RacePhase phase = CurrentRacePhase();
    const PlayerRecord* player = PlayerOf(Game().player);
    race->ghostScore = Game().score;
    race->pose.onMap = phase.scene == RaceScene::Play && phase.stage == race->stage &&
                       player != nullptr && Game().animSets != nullptr;
    if (!race->pose.onMap) return;
    race->pose.x = player->actor.x;
    race->pose.y = player->actor.y;
    // The pose copies the first animation set's current animation and frame, the values DrawGhost
    // later feeds back to AnimDraw.
    race->pose.animIndex = Game().animSets[0].animIndex;
    race->pose.frame = Game().animSets[0].frame;
}

// Whether the ghost, current, is still in the stage being raced.
bool GhostStillOnStage(const Race& race) {
    const RacePhase phase = CurrentRacePhase();
    if (phase.stage != race.stage) return false;
    return phase.scene == RaceScene::Intro || phase.scene == RaceScene::Play ||
           phase.scene == RaceScene::Elsewhere;  // a game over that may continue the stage
}

// The whole ghost run once, out of sight: its stages' starts and clears in the game the run is
// (a kept run holds its session's earlier games too), and its snapshots.
void ScanGhost(Race* race, int game) {
    // The scan keeps its own StageStarts, so the player's stage tracking is left untouched.
    StageStarts starts;
    int gamesStarted = 0;
    int32_t current = 0;
    while (PlayWatchedPasses(&race->ghostRun, 1)) {
        const RacePhase phase = CurrentRacePhase();
        const int64_t pass = WatchedPass(race->ghostRun);
        // This is read before StageStartedBy updates lastStage. A start seen while lastStage is 0
        // is a new game, so with game 2, every pass of the first game is skipped.
        const bool fromTitle = starts.lastStage == 0;
        const int32_t started = StageStartedBy(&starts, phase);
        if (started != 0 && fromTitle) ++gamesStarted;
        if (gamesStarted != game) continue;
        // Only the first start of each stage is kept. Numbers outside 1 to LastStage are dropped,
        // which keeps the array index in range.
        if (started >= 1 && started <= LastStage && race->ghostStages[started].startPass < 0) {
            race->ghostStages[started].startPass = pass;
            current = started;
        }
        // A clear counts only for the stage this game last started, and only the first such clear
        // is kept.
        if (phase.scene == RaceScene::Cleared && phase.stage == current && current != 0 &&
            race->ghostStages[current].clearPass < 0) {
            race->ghostStages[current].clearPass = pass;
        }
        // This is overwritten on each pass of the chosen game, so it ends as that game's score on
        // its last pass.
        race->ghostFinalScore = Game().score;
    }
}

// The player has started `stage`: the ghost goes to its own start of it.
void AlignGhost(Race* race, int32_t stage) {
    race->stage = stage;
    // The start pass is taken from the player's loop, since the player's session is current here.
    race->playerStartPass = Loop().passesRun;
    race->clearNoted = false;
    race->pose.onMap = false;
    const GhostStage& ghostStage = race->ghostStages[stage];
    race->ghostHasStage = ghostStage.startPass >= 0;
    race->ghostPlaying = race->ghostHasStage;
    if (!race->ghostHasStage) return;
    SessionScope scope(*race->ghost);
    SeekWatchedRun(&race->ghostRun, ghostStage.startPass);
    // The pose is taken right after the seek, so the ghost appears at its stage start on the pass
    // the player starts.
    TakeGhostPose(race);
}

// The player has cleared the stage being raced: the gap to the ghost's clear of it.
void NoteClear(Race* race) {
    race->clearNoted = true;
    const GhostStage& ghostStage = race->ghostStages[race->stage];
    // The banner time is set even when the ghost never cleared the stage, so that message shows
    // for the same span.
    race->bannerUntilPass = Loop().passesRun + RaceGapShownPasses;
    if (!race->ghostHasStage || ghostStage.clearPass < 0) {
        race->banner = race->ghostName + " did not clear it";
        return;
    }
    // Both spans are counted from each side's own start pass. If the player takes 600 passes and
    // the ghost 650, the gap is -50, meaning the player is ahead.
    const int64_t mine = Loop().passesRun - race->playerStartPass;
    const int64_t theirs = ghostStage.clearPass - ghostStage.startPass;
    race->gapPasses[race->stage] = mine - theirs;
    race->gapKnown[race->stage] = true;
    race->banner = GapText(mine - theirs);
}

}  // namespace

std::string GapText(int64_t passes) {
    // This rounds to the nearest tenth of a second. Were a pass 20 ms, 50 passes gives (1000 + 50)
    // / 100 = 10 tenths, shown as "-1.0 s". A gap of exactly 0 gets '-'.
    const int64_t tenths = (std::llabs(passes) * FrameMilliseconds + 50) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%c%" PRId64 ".%" PRId64 " s", passes <= 0 ? '-' : '+',
                  tenths / 10, tenths % 10);
    return text;
}

base::Result<std::unique_ptr<Race>> StartRace(const RaceStart& start) {
    const plat::Replay& replay = *start.ghostReplay;
    // A replay under other rules is refused before any session is made.
    if (replay.rules != base::RulesVersion) {
        char why[96];
        std::snprintf(why, sizeof why, "was recorded under rules %d; this game plays rules %d",
                      replay.rules, base::RulesVersion);
        return base::Fail(why);
    }
    auto race = std::make_unique<Race>();
    race->ghostName = start.ghostName;
    race->look = start.look;
    SessionStart ghostStart;
    // The ghost game takes the replay's seed, stage and starting save, so it replays the recorded
    // run.
    ghostStart.seed = replay.seed;
    ghostStart.dataFolder = start.dataFolder;
    ghostStart.stage = start.stage;
    ghostStart.backend = plat::Backend::RulesOnly;
    ghostStart.save = SaveKeeping::Memory;
    if (replay.hasStartingSave) {
        ghostStart.startingSave = StartingSave{replay.startFurthestStage, replay.startHiscore};
    }
    ghostStart.replay = &replay;
    race->ghost = NewSession(ghostStart);
    race->ghostRun.session = race->ghost.get();
    // The watched run is bound to the ghost session and ends at the replay's pass count.
    race->ghostRun.endPass = plat::ReplayPasses(replay);
    // The scope keeps the ghost session current through ProgramStart and the scan, and restores
    // the caller's session on every return, including the failure.
    SessionScope scope(*race->ghost);
    // The race lives on the heap behind a unique_ptr, so ghostControl keeps its address when the
    // pointer is returned.
    if (!ProgramStart(race->ghostControl)) return base::Fail("cannot start its game");
    ScanGhost(race.get(), replay.game);
    return race;
}

void RaceBeforePass(Race* race) {
    // Once the ghost has left the stage or its replay has ended, it stays still until AlignGhost
    // takes it to another stage.
    if (!race->ghostPlaying) return;
    SessionScope scope(*race->ghost);
    // The pose is still taken on the pass the ghost stops. The overlay hides the ghost anyway once
    // ghostPlaying is false.
    if (!PlayWatchedPasses(&race->ghostRun, 1) || !GhostStillOnStage(*race)) {
        race->ghostPlaying = false;
    }
    TakeGhostPose(race);
}

void RaceAfterPass(Race* race) {
    const RacePhase phase = CurrentRacePhase();
    const int32_t started = StageStartedBy(&race->playerStarts, phase);
    if (started >= 1 && started <= LastStage) AlignGhost(race, started);
    // A clear counts only once per stage and never before any stage has been raced.
    if (phase.scene == RaceScene::Cleared && phase.stage == race->stage && !race->clearNoted &&
        race->stage != 0) {
        NoteClear(race);
    }
}

void ToggleGhost(Race* race) {
    // This only changes whether the ghost is drawn; it is still played and timed.
    race->look.shown = !race->look.shown;
}

void EndRace(Race* race) {
    // This does nothing for a race that was never made or has no ghost session.
    if (race == nullptr || race->ghost == nullptr) return;
    SessionScope scope(*race->ghost);
    EndSession(*race->ghost);
}
