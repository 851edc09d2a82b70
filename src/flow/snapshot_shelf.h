// Snapshots of one session kept at a steady spacing, so that any pass of a run is a short play
// from the nearest one: a watched run seeks through them. A snapshot of a recorded run is at most
// ~85 KB, so a whole game of 110,000 passes keeps about 9 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flow/session_snapshot.h"

// A snapshot every this many passes (16 s of play): a seek plays at most this many passes with
// the rules alone, a few milliseconds.
constexpr int64_t SnapshotSpacing = 1000;

struct SnapshotShelf {
    // snapshots[i] as the session stood after ShelfPass(i) passes.
    std::vector<SessionSnapshot> snapshots;
};

// The pass of the i-th snapshot: the first is taken after the first pass (none can be before
// it), the others every SnapshotSpacing passes.
int64_t ShelfPass(size_t index);

// After a pass of `session` (current): its next snapshot, when the session has reached its pass.
void ShelveIfDue(SnapshotShelf* shelf, Session& session);

// Whether the shelf holds every snapshot up to `pass`.
bool ShelfReaches(const SnapshotShelf& shelf, int64_t pass);

// The last snapshot taken at or before `pass`; nullptr when there is none.
const SessionSnapshot* SnapshotAtOrBefore(const SnapshotShelf& shelf, int64_t pass);

// The bytes of all its snapshots.
size_t ShelfBytes(const SnapshotShelf& shelf);
