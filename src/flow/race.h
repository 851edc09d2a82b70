// Racing a recorded run: while the player plays, the run's ghost plays its own game beside the
// player's, as a second session with the rules alone. The two are aligned by stage: when the
// player starts stage N, the ghost is taken to its own start of stage N and plays on from there,
// deaths and continues included, until it leaves that stage. At each clear the gap in time to
// the ghost's clear of the same stage is shown, and at the end of the game the totals.
//
// The ghost never touches the player's game: it plays in a session of its own, reads only the
// player's scene, stage, score and camera, and draws on top of the player's picture after the
// game has drawn it. A raced run's hash trace is the unraced run's.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/replay.h"
#include "base/result.h"
#include "core/frame_loop.h"
#include "flow/race_phase.h"
#include "flow/session.h"
#include "flow/stage_scenes.h"
#include "flow/watched_run.h"
#include "host/ghost_look.h"

// How long a clear's gap stays on the screen.
constexpr int64_t RaceGapShownPasses = 3000 / FrameMilliseconds;

struct RaceStart {
    const plat::Replay* ghostReplay = nullptr;  // the run raced
    std::string ghostName;                      // shown in the corner
    std::string dataFolder;                     // where the ghost's game reads its data
    int32_t stage = 1;  // the stage every new game begins at, as the player's
    GhostLook look;
};

// Where the ghost's own game reached each stage: the pass it started the stage and the pass it
// showed the stage's clear, -1 for never.
struct GhostStage {
    int64_t startPass = -1;
    int64_t clearPass = -1;
};

// The ghost's player as its game stands at the aligned pass.
struct GhostPose {
    bool onMap = false;  // its stage is in play and its player is on the map
    int32_t x = 0;       // map pixels, as the player's actor keeps them
    int32_t y = 0;
    int32_t animIndex = 0;
    int32_t frame = 0;
};

struct Race {
    std::unique_ptr<Session> ghost;
    RunControl ghostControl;  // the ghost session's loop holds its address
    WatchedRun ghostRun;
    std::string ghostName;
    std::array<GhostStage, LastStage + 1> ghostStages{};  // by stage number; [0] unused
    int32_t ghostFinalScore = 0;
    GhostLook look;

    // The race as the player's game goes.
    StageStarts playerStarts;
    int32_t stage = 0;            // the stage being raced; 0 before the first
    int64_t playerStartPass = 0;  // the player's pass that started it
    bool ghostPlaying = false;    // the ghost is still in that stage, played pass by pass
    bool ghostHasStage = false;   // the ghost's game reached that stage at all
    bool clearNoted = false;      // the player's clear of it has been timed
    GhostPose pose;
    int32_t ghostScore = 0;
    // Per stage, the player's time to the clear minus the ghost's, in passes, once both cleared.
    std::array<int64_t, LastStage + 1> gapPasses{};
    std::array<bool, LastStage + 1> gapKnown{};
    std::string banner;  // a clear's gap, shown until bannerUntilPass
    int64_t bannerUntilPass = 0;
};

// The ghost's game made and played through once with the rules alone, which finds where it
// starts and clears each stage and keeps the snapshots it is later taken back to. Refused, with
// the reason, for a run of other rules. The thread's current session is as it was.
base::Result<std::unique_ptr<Race>> StartRace(const RaceStart& start);

// Before each of the player's passes: the ghost's pass aligned with it.
void RaceBeforePass(Race* race);
// After each of the player's passes (the player's session current): a stage started, cleared or
// a game ended.
void RaceAfterPass(Race* race);
// The ghost shown or hidden (G); the race itself goes on either way.
void ToggleGhost(Race* race);
// Ends the ghost's game and releases what it loaded; the thread's current session is as it was.
void EndRace(Race* race);

// A time in passes as the player reads a gap: "-3.2 s" ahead, "+1.4 s" behind.
std::string GapText(int64_t passes);
