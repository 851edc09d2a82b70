// The state dump: one JSON object describing the game as it stood after the last pass of the
// main loop. Each layer above adds its own fields.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/result.h"

// The sound handles by SoundId, so sounds are reported by their id.
void StateDumpSetSoundTable(const int* handles, int count);
// A writer that adds fields to the dump.
void StateDumpAddWriter(void (*writer)(nlohmann::json& dump));

nlohmann::json StateDumpBuild();
// The dump as the file holds it: valid UTF-8 JSON whatever the game's data held.
std::string StateDumpText();
// The dump written to a file (or "-" for standard output) as platform.h's WriteTextOutput does;
// the reason when it cannot be.
base::Result<void> StateDumpWrite(const std::string& path);
