#include "core/state_dump.h"

#include <vector>

#include "core/frame_loop.h"
#include "core/task_names.h"
#include "host/game_files.h"
#include "host/save_data.h"
#include "platform/platform.h"

namespace {

std::vector<int> soundTable;
std::vector<void (*)(nlohmann::json&)> writers;

int SoundIdOf(int handle) {
    for (size_t i = 0; i < soundTable.size(); ++i) {
        if (soundTable[i] == handle) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

void StateDumpSetSoundTable(const int* handles, int count) {
    soundTable.assign(handles, handles + count);
}

void StateDumpAddWriter(void (*writer)(nlohmann::json& dump)) {
    writers.push_back(writer);
}

nlohmann::json StateDumpBuild() {
    nlohmann::json dump;
    dump["frames"] = frameLoop.passesRun;
    dump["fpsValue"] = frameLoop.fpsValue;
    dump["scene"] = frameLoop.sceneTask ? TaskProcName(frameLoop.sceneTask->proc) : "none";
    dump["saveData"] = {{"furthestStage", saveData.furthestStage},
                        {"hiscore", saveData.hiscore},
                        {"fullScreen", saveData.fullScreen},
                        {"screenSize", saveData.screenSize},
                        {"showFps", saveData.showFps}};
    dump["saveDataFile"] = SaveDataPath;
    dump["dataFolder"] = DataFolderInUse();
    nlohmann::json sounds = nlohmann::json::array();
    for (const plat::SoundEvent& event : plat::SoundEvents()) {
        nlohmann::json entry = {{"frame", event.frame},
                                {"sound", SoundIdOf(event.sound)},
                                {"event", event.play ? "play" : "stop"}};
        if (event.play) entry["type"] = event.playType;
        sounds.push_back(std::move(entry));
    }
    dump["sounds"] = std::move(sounds);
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
