// A snapshot: a session as it stood between two passes, as a value. Put back into its session and
// played on, it gives exactly the hash trace the session gave from that pass (the page seeks from
// the nearest one, the bot looks ahead from one and comes back).
//
// A snapshot goes back into the session it was taken from, and only that one: the game's tasks
// link to each other, and to the players' boxes, by address inside the session's task pool, so the
// pool is copied byte for byte and is valid only where it was. What the session points to outside
// its record (the stage map, the three actor lists) is held by value and put back into the
// session's own. What the session loaded at its first pass (pictures, sounds, animation sets) is
// not part of a snapshot: it does not change while a game runs, so snapshots are taken from the
// end of the first pass on, while the session runs.
//
// Its size: the tasks in use (about 1 KiB each), the game's records, the map's tiles, the
// generator's 5 KiB and the recorded input if the session records (SnapshotBytes).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "flow/session.h"
#include "platform/play_state.h"
#include "world/stage_map_copy.h"

struct SessionSnapshot {
    const Session* of = nullptr;  // the session it was taken from, the only one it goes back into
    std::vector<std::pair<int32_t, Task>> tasks;  // the slots in use, by index
    FrameLoop loop{};
    InputState input{};
    GameState game{};
    SceneChoices scenes;
    SaveData save{};
    plat::PlayState play;
    std::optional<StageMapCopy> map;
    // The actors of Game().enemies, collectibles and bonusItems, head to tail.
    std::array<std::vector<Task*>, 3> lists;
};

// The session as it stands now, between passes. It must be running, past its first pass; it is
// current afterwards (its platform's play state is read through the current context).
base::Result<SessionSnapshot> TakeSnapshot(Session& session);

// Puts the snapshot back into the session it was taken from, which must still be running; the
// session is current afterwards. Refused, with the session unchanged, for another session.
base::Result<void> RestoreSnapshot(Session& session, const SessionSnapshot& snapshot);

// What the snapshot holds, in bytes.
size_t SnapshotBytes(const SessionSnapshot& snapshot);
