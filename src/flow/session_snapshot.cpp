/*
 * Copies a running session into a SessionSnapshot and writes one back into it. The task slots in
 * use are copied with their indices. The loop, input, game state, scene choices, save and platform
 * play state are copied as values, and the map and the three actor lists as their contents. A
 * restore keeps the session's own map and list objects and fills them again, so the addresses the
 * tasks hold stay the same.
 */
#include "flow/session_snapshot.h"

#include <cstring>

#include "actors/actor_list.h"
#include "world/stage_map.h"

namespace {

// The order enemies, collectibles, bonusItems is the index order of snapshot.lists when taking and
// when restoring.
std::array<ActorList*, 3> ListsOf(const GameState& game) {
    return {game.enemies, game.collectibles, game.bonusItems};
}

}  // namespace

base::Result<SessionSnapshot> TakeSnapshot(Session& session) {
    // Made current first so that SavePlayState reads this session's context; the session stays
    // current even when the snapshot is refused.
    UseSession(&session);
    if (session.core.loop.sceneTask == nullptr || session.core.loop.passesRun < 1) {
        return base::Fail("a snapshot is taken only while the game runs, after its first pass");
    }
    SessionSnapshot snapshot;
    snapshot.of = &session;
    for (int32_t i = 0; i < TaskPoolSize; ++i) {
        if (session.core.tasks[i].inUse) snapshot.tasks.emplace_back(i, session.core.tasks[i]);
    }
    snapshot.loop = session.core.loop;
    snapshot.input = session.core.input;
    snapshot.game = session.game;
    snapshot.scenes = session.scenes;
    snapshot.save = session.host.save;
    snapshot.play = plat::SavePlayState();
    snapshot.map = CopyStageMap(session.game.map);
    const auto lists = ListsOf(session.game);
    for (size_t i = 0; i < lists.size(); ++i) snapshot.lists[i] = ActorListActors(lists[i]);
    return snapshot;
}

base::Result<void> RestoreSnapshot(Session& session, const SessionSnapshot& snapshot) {
    // Compared by address.
    if (snapshot.of != &session) {
        return base::Fail("a snapshot goes back only into the session it was taken from");
    }
    // A null scene task means the run has ended.
    if (session.core.loop.sceneTask == nullptr) {
        return base::Fail("the session has ended; a snapshot goes back only into a running one");
    }
    UseSession(&session);
    // A free slot is never read between passes (a task made there starts afresh), so the slots a
    // snapshot does not hold are only marked free.
    for (Task& slot : session.core.tasks) slot.inUse = 0;
    for (const auto& [index, task] : snapshot.tasks) session.core.tasks[index] = task;
    session.core.loop = snapshot.loop;
    session.core.input = snapshot.input;
    // The map and the lists stay the session's own objects and take the snapshot's contents.
    const auto lists = ListsOf(session.game);
    // The copy gets the session's current map and list pointers before it is assigned, so the
    // snapshot's stored pointers are never put back.
    GameState game = snapshot.game;
    game.map = session.game.map;
    game.enemies = lists[0];
    game.collectibles = lists[1];
    game.bonusItems = lists[2];
    session.game = game;
    PutBackStageMap(snapshot.map);
    for (size_t i = 0; i < lists.size(); ++i) ActorListRebuild(lists[i], snapshot.lists[i]);
    session.scenes = snapshot.scenes;
    session.host.save = snapshot.save;
    plat::RestorePlayState(snapshot.play);
    return base::Ok();
}

size_t SnapshotBytes(const SessionSnapshot& snapshot) {
    // Counts the record itself, the tasks in use, one byte per map tile, one pointer per listed
    // actor and each recorded input step.
    size_t bytes = sizeof snapshot + snapshot.tasks.size() * sizeof(snapshot.tasks[0]);
    if (snapshot.map) bytes += snapshot.map->tiles.size();
    for (const auto& list : snapshot.lists) bytes += list.size() * sizeof(Task*);
    for (const auto& step : snapshot.play.recorded.steps) bytes += sizeof step;
    return bytes;
}
