/*
 * Builds the state dump as one JSON object from the loop's counters, the save data in use and the
 * platform's log of sound events, then lets each registered writer add its own fields. Sounds are
 * reported by their index in the current session's sound table, set by StateDumpSetSoundTable; a
 * handle not in that table is reported as -1. The writer list is one process-wide vector, while
 * the sound table belongs to the running session's core. StateDumpText serialises the dump, and
 * StateDumpWrite passes that text to the platform.
 */
#include "core/state_dump.h"

#include <vector>

#include "core/core_session.h"
#include "core/frame_loop.h"
#include "core/task_names.h"
#include "host/game_files.h"
#include "host/save_data.h"
#include "platform/platform.h"

namespace {

// Nothing here checks for duplicates, so a writer added twice runs twice.
std::vector<void (*)(nlohmann::json&)> writers;

// Linear search that returns the first matching index: with table {7, 9}, handle 9 gives 1 and
// handle 5 gives -1.
int SoundIdOf(int handle) {
    for (size_t i = 0; i < currentCore->soundTable.size(); ++i) {
        if (currentCore->soundTable[i] == handle) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Replaces any earlier table with a copy of count handles; with count 0 every sound reports -1.
void StateDumpSetSoundTable(const int* handles, int count) {
    currentCore->soundTable.assign(handles, handles + count);
}

void StateDumpAddWriter(void (*writer)(nlohmann::json& dump)) {
    writers.push_back(writer);
}

nlohmann::json StateDumpBuild() {
    nlohmann::json dump;
    dump["frames"] = Loop().passesRun;
    dump["fpsValue"] = Loop().fpsValue;
    // "unknown" when the scene task's current procedure was never registered by name.
    dump["scene"] = Loop().sceneTask ? TaskProcName(Loop().sceneTask->proc) : "none";
    dump["saveData"] = {{"furthestStage", SaveInUse().furthestStage},
                        {"hiscore", SaveInUse().hiscore},
                        {"fullScreen", SaveInUse().fullScreen},
                        {"screenSize", SaveInUse().screenSize},
                        {"showFps", SaveInUse().showFps}};
    dump["saveDataFile"] = SaveDataPath;
    dump["dataFolder"] = DataFolderInUse();
    nlohmann::json sounds = nlohmann::json::array();
    for (const plat::SoundEvent& event : plat::SoundEvents()) {
        nlohmann::json entry = {{"frame", event.frame},
                                {"sound", SoundIdOf(event.sound)},
                                {"event", event.play ? "play" : "stop"}};
        // Only play events carry a type; stop events have frame, sound and event alone.
        if (event.play) entry["type"] = event.playType;
        sounds.push_back(std::move(entry));
    }
    dump["sounds"] = std::move(sounds);
    // Writers run last, in the order they were added, so a writer that sets a key already written
    // replaces its value.
    for (auto writer : writers) writer(dump);
    return dump;
}

std::string StateDumpText() {
    // Writers escape the text they take from outside data; should one not, its bad bytes become
    // U+FFFD here rather than an exception that would end the program.
    return StateDumpBuild().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

base::Result<void> StateDumpWrite(const std::string& path) {
    return plat::WriteTextOutput(path, StateDumpText());
}
