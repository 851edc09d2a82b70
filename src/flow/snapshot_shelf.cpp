/*
 * Keeps snapshots taken after passes 1, 1000, 2000 and so on, and finds the one to seek from.
 * ShelveIfDue adds a snapshot only when the pass count equals the next due pass, so a pass that is
 * missed is never filled in later.
 */
#include "flow/snapshot_shelf.h"

#include <algorithm>
#include <utility>

int64_t ShelfPass(size_t index) {
    // Index 0 gives max(1, 0) = 1; index 3 gives 3000.
    return std::max<int64_t>(1, static_cast<int64_t>(index) * SnapshotSpacing);
}

void ShelveIfDue(SnapshotShelf* shelf, Session& session) {
    if (session.core.loop.passesRun != ShelfPass(shelf->snapshots.size())) return;
    base::Result<SessionSnapshot> snapshot = TakeSnapshot(session);
    // A refused snapshot is dropped, and the shelf keeps waiting for the same pass.
    if (snapshot) shelf->snapshots.push_back(std::move(*snapshot));
}

bool ShelfReaches(const SnapshotShelf& shelf, int64_t pass) {
    // With 3 snapshots the next one is due at pass 3000, so every pass below 3000 is covered.
    return ShelfPass(shelf.snapshots.size()) > pass;
}

const SessionSnapshot* SnapshotAtOrBefore(const SnapshotShelf& shelf, int64_t pass) {
    if (shelf.snapshots.empty() || pass < ShelfPass(0)) return nullptr;
    const size_t index =
        std::min(static_cast<size_t>(pass / SnapshotSpacing), shelf.snapshots.size() - 1);
    return &shelf.snapshots[index];
}

size_t ShelfBytes(const SnapshotShelf& shelf) {
    size_t bytes = 0;
    for (const SessionSnapshot& snapshot : shelf.snapshots) bytes += SnapshotBytes(snapshot);
    return bytes;
}
